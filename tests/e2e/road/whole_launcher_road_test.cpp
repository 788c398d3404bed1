// The whole launcher as a user meets it, in the real window: installed by the setup program, signed in,
// a profile played, killed and crashed, a mod installed, a link handed over, and uninstalled again. The
// outside services are loopback fakes reached through the URL rewrite; the local API runs on the private
// MariaDB. Each step is checked by what the page shows and leaves a screenshot in build/e2e-tour/.
#include <gtest/gtest.h>

#include <condition_variable>
#include <iostream>
#include <mutex>
#include <set>

#include "common/json.h"
#include "fakes/fake_server.h"
#include "fakes/game_files_fake.h"
#include "fakes/modrinth_fake.h"
#include "fakes/web_api_fake.h"
#include "platform/process.h"
#include "support/launcher_page.h"
#include "support/raw_zip.h"
#include "support/standin_versions.h"
#include "support/test_db.h"
#include "support/test_support.h"
#include "support/webdriver.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kStep = 60s;  // the longest any one step may take on a loaded machine

// Holds a fake's answer until the test has seen what the page shows meanwhile.
class Gate {
 public:
  ~Gate() { open(); }
  void wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return open_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

struct Account {
  std::string name;
  std::string password;
};

class WholeLauncherRoad : public ::testing::Test {
 protected:
  WholeLauncherRoad() {
    testkit::route_game_files(rewrite_, files_);
    rewrite_.add("https://api.adoptium.net", dead_).add("https://github.com", dead_);
    modrinth_.route(rewrite_);
    // The site answers the start-up update check, so no web back-off sends sign-ins elsewhere.
    web_api_.server.on_get("/launcher/download/update.json", fakes::Reply::json({{"version", "2.7.3"}}));
  }

  void TearDown() override {
    if (HasFailure()) {
      if (page_) (void)page_->save_screenshot(tour_ / "failure.png");
      if (fs::exists(first_.debug_log())) std::cout << "debug log:\n" << testkit::read_file(first_.debug_log());
    }
    page_.reset();
  }

  fs::path install_folder() const { return first_.home() / ".local/share/Zarno Launcher"; }
  fs::path data_root() const { return first_.home() / ".morvadi"; }

  // Every step builds on the ones before: after a fatal failure the page helpers do nothing, so the road
  // ends at once instead of timing out step by step.
  void click(testkit::WebDriverSession& page, const std::string& css) {
    if (HasFatalFailure()) return;
    Status clicked = page.click(css, kStep);
    ASSERT_TRUE(clicked.ok()) << css << ": " << clicked.error();
  }
  void type(testkit::WebDriverSession& page, const std::string& css, const std::string& text) {
    if (HasFatalFailure()) return;
    auto field = page.wait_for_element(css, kStep);
    ASSERT_TRUE(field.ok()) << css << ": " << field.error();
    ASSERT_TRUE(page.type(*field, text).ok()) << css;
  }
  void expect(testkit::WebDriverSession& page, const std::string& expression) {
    if (HasFatalFailure()) return;
    auto seen = page.wait_for(expression, kStep);
    ASSERT_TRUE(seen.ok()) << seen.error();
  }
  void run_script(testkit::WebDriverSession& page, const std::string& script, Json arguments = Json::array()) {
    if (HasFatalFailure()) return;
    auto ran = page.execute(script, std::move(arguments));
    ASSERT_TRUE(ran.ok()) << ran.error();
  }
  // Waits for running animations to end, then writes the page as it is shown.
  void screenshot(testkit::WebDriverSession& page, const std::string& name) {
    expect(page, "document.getAnimations().every((a) => a.playState !== 'running' || a.effect?.getTiming().iterations === Infinity)");
    Status saved = page.save_screenshot(tour_ / (name + ".png"));
    ASSERT_TRUE(saved.ok()) << name << ": " << saved.error();
    std::cout << "road: " << name << " at " << seconds_so_far() << " s" << std::endl;
  }
  long seconds_so_far() const {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started_).count();
  }

  platform::CapturedRun run(std::vector<std::string> argv) {
    platform::SpawnOptions options;
    options.argv = std::move(argv);
    options.env_set = first_.environment();
    auto result = platform::run_captured(options, kStep);
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error());
    return result.ok() ? *result : platform::CapturedRun{};
  }

  // The installed program in the sandbox's environment.
  std::unique_ptr<testkit::WebDriverSession> start_installed(const testkit::LauncherSandbox& sandbox,
                                                             const fs::path& program) {
    testkit::WebDriverOptions options;
    options.binary = program;
    options.env = sandbox.environment();
    auto session = testkit::WebDriverSession::start(options);
    EXPECT_TRUE(session.ok()) << session.error();
    return session.ok() ? std::move(*session) : nullptr;
  }

  // Registers the account from the sign-in card, then signs in with it.
  void register_and_sign_in(testkit::WebDriverSession& page, const Account& account) {
    click(page, "#auth-tab-register");
    type(page, "#register-username", account.name);
    type(page, "#register-email", account.name + "@zarno.example");
    type(page, "#register-password", account.password);
    type(page, "#register-password-confirm", account.password);
    click(page, "#do-register-btn");
    // Registered, the card returns to the sign-in form with the name filled in.
    expect(page, "getComputedStyle(document.getElementById('login-form')).display !== 'none' && "
                 "document.getElementById('login-username').value === " + Json(account.name).dump());
    type(page, "#login-password", account.password);
    click(page, "#do-login-btn");
    expect(page, "getComputedStyle(document.getElementById('auth-overlay')).display === 'none' && "
                 "document.getElementById('home-greeting-name').textContent === " + Json(account.name).dump());
  }

  // Adds a profile of the game version from the versions view's dialog; its card's full id.
  std::string add_profile(const std::string& version, const std::string& name, const std::string& engine = "Vanilla") {
    click(*page_, ".nav-tab[data-tab=\"versions\"]");
    click(*page_, "#btn-add-version-modal");
    type(*page_, "#add-version-search-input", version);
    click(*page_, ".add-ver-choice[data-id=\"" + version + "\"]");
    click(*page_, ".add-ver-engine-card[data-engine=\"" + engine + "\"]");
    type(*page_, "#new-version-name-input", name);
    click(*page_, "#btn-save-new-version");
    if (HasFatalFailure()) return "";
    const std::string card = "[...document.querySelectorAll('#versions-list-grid .ver-card')].find((c) => "
                             "c.querySelector('.ver-card__name').textContent === " + Json(name).dump() + ")";
    auto id = page_->wait_for("(" + card + ")?.dataset.version", kStep);
    EXPECT_TRUE(id.ok()) << id.error();
    return id.ok() ? id->get<std::string>() : "";
  }

  // Plays the profile from its card on the versions view.
  void play(const std::string& full_id) {
    click(*page_, ".nav-tab[data-tab=\"versions\"]");
    click(*page_, ".ver-card[data-version=\"" + full_id + "\"] .ver-card__play");
  }

  // Frames the video page as the launcher's page may, through the local API's address of it, and checks
  // from inside it (and from a blank frame inside it) that its scripts read nothing of the player's, even
  // by a synchronous request, which carries neither Origin nor Sec-Fetch headers to its own origin. The
  // page still reports to the launcher's page and obeys it, with a stand-in for the video service's script.
  void expect_video_page_script_kept_out(testkit::WebDriverSession& page) {
    const std::string api = "http://127.0.0.1:" + std::to_string(first_.api_port);
    run_script(page, R"js(
      window.roadVideoMessages = [];
      window.roadVideoListener = (event) => {
        const frame = document.getElementById('road-video-page');
        if (frame && event.source === frame.contentWindow) window.roadVideoMessages.push({ origin: event.origin, data: event.data });
      };
      window.addEventListener('message', window.roadVideoListener);
      const frame = document.createElement('iframe');
      frame.id = 'road-video-page';
      frame.src = arguments[0];
      document.body.prepend(frame);)js",
               Json::array({api + "/ytplayer?videoId=road"}));
    if (HasFatalFailure()) return;
    auto frame = page.find("#road-video-page");
    ASSERT_TRUE(frame.ok()) << frame.error();
    ASSERT_TRUE(page.switch_to_frame(*frame).ok());
    expect(page, "document.getElementById('player') !== null");
    auto asked = page.execute(R"js(
      const [api, name, friend] = arguments;
      const addresses = ['/health', '/api/friends/state?username=' + name,
                         '/api/friends/messages?username=' + name + '&friendUsername=' + friend];
      for (const path of addresses.slice()) addresses.push(api + path);
      const read = (Request, address) => {
        try {
          const request = new Request();
          request.open('GET', address, false);
          request.send();
          return { address, status: request.status, body: request.responseText };
        } catch (error) {
          return { address, status: 0, body: String(error) };
        }
      };
      const blank = document.createElement('iframe');
      document.body.append(blank);
      const answers = addresses.map((address) => read(XMLHttpRequest, address))
        .concat(addresses.map((address) => read(blank.contentWindow.XMLHttpRequest, address)));
      blank.remove();
      return { origin: location.origin, answers };)js",
                              Json::array({api, ali_.name, veli_.name}));
    ASSERT_TRUE(asked.ok()) << asked.error();
    EXPECT_NE((*asked)["origin"], api);
    EXPECT_EQ((*asked)["answers"].size(), 12u);
    for (const Json& answer : (*asked)["answers"]) {
      const std::string body = answer["body"].get<std::string>();
      EXPECT_NE(answer["status"], 200) << answer.dump();
      for (const std::string& kept : {ali_.name, veli_.name, std::string("activeUsername")}) {
        EXPECT_EQ(body.find(kept), std::string::npos) << answer.dump();
      }
    }

    run_script(page, R"js(
      window.YT = { Player: function (elementId, options) {
        const self = this;
        window.roadPlayerCalls = [];
        for (const name of ['playVideo', 'pauseVideo', 'setVolume', 'loadVideoById']) {
          self[name] = (...values) => window.roadPlayerCalls.push([name, ...values]);
        }
        setTimeout(() => options.events.onReady({ target: self }), 0);
      } };
      window.onYouTubeIframeAPIReady();)js");
    ASSERT_TRUE(page.switch_to_top().ok());
    expect(page, "window.roadVideoMessages.some((m) => m.data && m.data.type === 'ready' && m.origin === " +
                     Json((*asked)["origin"]).dump() + ")");
    run_script(page, "document.getElementById('road-video-page').contentWindow.postMessage({ command: 'play' }, '*');");
    ASSERT_TRUE(page.switch_to_frame(*frame).ok());
    expect(page, "window.roadPlayerCalls.some((call) => call[0] === 'playVideo')");
    ASSERT_TRUE(page.switch_to_top().ok());
    run_script(page, "document.getElementById('road-video-page').remove();"
                     "window.removeEventListener('message', window.roadVideoListener);");
  }

  static constexpr const char* kConsoleText = "document.getElementById('live-terminal-container').textContent";
  static constexpr const char* kBadge = "document.getElementById('live-game-badge').textContent";

  testkit::TempDir dir_;
  // The port the window lets a frame of the local API come from.
  testkit::LauncherSandbox first_{dir_.path() / "first", 4545};
  testkit::LauncherSandbox second_{dir_.path() / "second"};
  testkit::ScopedDatabase db_;
  testkit::ScopedEnv db_name_{"DB_NAME", db_.name()};
  testkit::ScopedEnv db_ssl_{"DB_SSL", "false"};
  fakes::GameFilesFake files_;
  fakes::FakeServer dead_;  // every request answers 404
  fakes::ModrinthFake modrinth_;
  fakes::UrlRewrite rewrite_;  // one rewrite file for every fake, inherited by the launchers
  fakes::WebApiFake web_api_{rewrite_};
  Gate asset_gate_;  // after the fakes: opened before they stop
  const fs::path tour_ = testkit::binary_dir() / "e2e-tour";
  const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::unique_ptr<testkit::WebDriverSession> page_;
  const Account ali_{"RoadAli", "parola123"};
  const Account veli_{"RoadVeli", "sifre456"};
};

TEST_F(WholeLauncherRoad, FromSetupThroughPlayModsAndLinksToUninstall) {
  fs::remove_all(tour_);

  // 1. The setup program installs silently into the temporary HOME.
  const platform::CapturedRun installed = run({ZARNO_SETUP, "/S", "/nolaunch"});
  ASSERT_EQ(installed.status.code, 0) << installed.err;
  ASSERT_TRUE(fs::is_regular_file(install_folder() / "zarno-launcher"));
  ASSERT_TRUE(fs::is_regular_file(first_.home() / ".local/share/applications/zarno-url-handler.desktop"));

  // 2. The installed launcher starts and shows its licence, then the sign-in card.
  page_ = start_installed(first_, install_folder() / "zarno-launcher");
  ASSERT_TRUE(page_);
  expect(*page_, "getComputedStyle(document.getElementById('eula-overlay')).display !== 'none'");
  ASSERT_NO_FATAL_FAILURE(screenshot(*page_, "01-installed-launcher-licence"));
  ASSERT_TRUE(testkit::accept_eula_if_asked(*page_).ok());
  expect(*page_, "getComputedStyle(document.getElementById('eula-overlay')).display === 'none' && "
                 "document.getElementById('login-username').getClientRects().length > 0");
  ASSERT_NO_FATAL_FAILURE(screenshot(*page_, "02-sign-in"));

  // 3. Registration and sign-in from the page: the web API (the fake) takes the account, the local store
  // on the private MariaDB keeps a copy for the social routes.
  ASSERT_NO_FATAL_FAILURE(register_and_sign_in(*page_, ali_));
  EXPECT_EQ(web_api_.calls("auth_register"), 1u);
  ASSERT_NO_FATAL_FAILURE(screenshot(*page_, "03-signed-in"));

  // 4. A profile of the stand-in game is added and played: download progress, then the game's lines.
  Json sleeping = testkit::serve_standin_version(files_, {.id = "1.20.1", .jvm_args = {"-Dstandin.sleep=600000"}});
  Json crashing = testkit::serve_standin_version(
      files_,
      {.id = "1.20.2", .jvm_args = {"-Dstandin.crash=true", "-Dstandin.logLine=java.lang.OutOfMemoryError: Java heap space"}});
  files_.serve_manifest(Json::array({sleeping, crashing}));
  const std::string asset_url = files_.asset_url(files_.add_asset("sound bytes"));
  files_.serve(asset_url, "sound bytes").handler = [this](const fakes::RecordedRequest&) {
    asset_gate_.wait();
    return fakes::Reply::bytes("sound bytes");
  };
  const std::string profile = add_profile("1.20.1", "Yol Profili");
  ASSERT_FALSE(profile.empty());
  ASSERT_NO_FATAL_FAILURE(screenshot(*page_, "04-profile-added"));
  ASSERT_NO_FATAL_FAILURE(play(profile));
  expect(*page_, "document.querySelector('#play-btn .play-label').textContent.startsWith('İNDİRİLİYOR %')");
  // The progress shows on the home view (the console took the screen when Play started).
  click(*page_, "#live-back-home-btn");
  expect(*page_, "document.getElementById('home-launch-progress').classList.contains('is-visible') && "
                 "document.getElementById('launch-status').textContent.startsWith('İNDİRİLİYOR %')");
  ASSERT_NO_FATAL_FAILURE(screenshot(*page_, "05-download-progress"));
  asset_gate_.open();
  expect(*page_, std::string(kConsoleText) + ".includes('SLEEPING')");
  // The console has no tab of its own: shown again as Play shows it, without clearing it.
  run_script(*page_, R"js(
    document.querySelectorAll('.tab-view').forEach((v) => { v.classList.remove('active'); v.style.display = 'none'; });
    const view = document.getElementById('view-game-running');
    view.classList.add('active');
    view.style.display = 'flex';)js");
  expect(*page_, std::string(kBadge) + " === 'Çalışıyor' && " + kConsoleText + ".includes('ARG --username') && " +
                     kConsoleText + ".includes(" + Json("ARG " + ali_.name).dump() + ")");
  ASSERT_NO_FATAL_FAILURE(screenshot(*page_, "06-game-console"));

  // 5. The console's stop button kills the game.
  click(*page_, "#live-btn-kill-game");
  expect(*page_, std::string(kBadge) + " === 'Durduruldu' && !document.getElementById('play-btn').disabled");
  ASSERT_NO_FATAL_FAILURE(screenshot(*page_, "07-game-killed"));

  // 6. A stand-in that crashes brings up the crash dialog with its diagnosis.
  const std::string crashing_profile = add_profile("1.20.2", "Çöken Profil");
  ASSERT_FALSE(crashing_profile.empty());
  ASSERT_NO_FATAL_FAILURE(play(crashing_profile));
  expect(*page_, "getComputedStyle(document.getElementById('crash-reporter-overlay')).display !== 'none' && "
                 "document.getElementById('crash-diag-title').textContent === 'Yetersiz Bellek (RAM) Hatası'");
  EXPECT_TRUE(page_->wait_for(std::string(kBadge) + " === 'Çöktü (1)'", kStep).ok());
  ASSERT_NO_FATAL_FAILURE(screenshot(*page_, "08-crash-dialog"));
  click(*page_, "#crash-close-btn");

  // 7. A mod from the Modrinth store (the fake) goes into a Fabric profile (a Vanilla one takes no mods).
  const std::string jar = testkit::tiny_jar("sodium on the road");
  modrinth_.publish("sodium", "1.20.1", "sodium-fabric-0.6.jar", jar);
  const std::string modded_profile = add_profile("1.20.1", "Modlu Profil", "Sodium");
  ASSERT_FALSE(modded_profile.empty());
  click(*page_, ".ver-card[data-version=\"" + modded_profile + "\"] .ver-card__name");
  run_script(*page_, testkit::kPageModrinthSodium,
             Json::array({fakes::ModrinthFake::download_url("sodium", "sodium-fabric-0.6.jar")}));
  click(*page_, "#ver-stage-mods-btn");
  click(*page_, "[data-mods-tab=\"modrinth\"]");
  click(*page_, "#mr-results [data-mr-install]");
  expect(*page_, "document.getElementById('mods-installed-count').textContent === '1' && "
                 "(document.querySelector('#mr-results .mr-tag--installed')?.textContent || '').includes('sodium-fabric-0.6.jar')");
  ASSERT_NO_FATAL_FAILURE(screenshot(*page_, "09-mod-installed"));
  std::set<fs::path> mods;
  for (const auto& entry : fs::recursive_directory_iterator(data_root() / "instances")) {
    if (entry.path().filename() == "sodium-fabric-0.6.jar") mods.insert(entry.path());
  }
  ASSERT_EQ(mods.size(), 1u);
  EXPECT_EQ(testkit::read_file(*mods.begin()), jar);
  click(*page_, "#mods-manager-close");

  // 8. A second account in a second launcher (its own HOME and local API port, the same database) adds the
  // first as a friend; they exchange a message and an invitation, and both windows show them.
  auto veli_page = start_installed(second_, install_folder() / "zarno-launcher");
  ASSERT_TRUE(veli_page);
  auto& veli = *veli_page;
  ASSERT_TRUE(testkit::accept_eula_if_asked(veli).ok());
  ASSERT_NO_FATAL_FAILURE(register_and_sign_in(veli, veli_));
  click(veli, "#friends-toggle-btn");
  click(veli, "#open-add-friend-btn");
  type(veli, "#add-friend-input", ali_.name);
  click(veli, "#add-friend-submit-btn");
  expect(veli, "getComputedStyle(document.getElementById('add-friend-overlay')).display === 'none'");

  auto& ali = *page_;
  click(ali, "#friends-toggle-btn");  // opening the drawer reloads the lists
  click(ali, ".friends-tab[data-tab=\"requests\"]");
  const std::string request = "#friend-requests-list .friend-request[data-friend=\"" + veli_.name + "\"]";
  auto request_row = ali.wait_for_element(request, kStep);
  ASSERT_TRUE(request_row.ok()) << request_row.error();
  ASSERT_NO_FATAL_FAILURE(screenshot(ali, "10-friend-request"));
  click(ali, request + " [data-respond=\"accept\"]");
  click(ali, ".friends-tab[data-tab=\"online\"]");
  const std::string friend_row = "#friends-drawer .friend-item[data-friend=\"" + veli_.name + "\"]";
  click(ali, friend_row);
  type(ali, "#chat-input", "Merhaba Veli, yolda misin?");
  click(ali, "#chat-send-btn");
  expect(ali, "document.getElementById('chat-drawer-body').textContent.includes('Merhaba Veli, yolda misin?')");

  // Veli's drawer, opened again, lists the new friend; the chat shows the message.
  click(veli, "#friends-toggle-btn");
  click(veli, "#friends-toggle-btn");
  click(veli, "#friends-drawer .friend-item[data-friend=\"" + ali_.name + "\"]");
  expect(veli, "document.getElementById('chat-drawer-body').textContent.includes('Merhaba Veli, yolda misin?')");
  click(veli, "#chat-invite-btn");
  click(veli, "#invite-send-btn");
  expect(veli, "document.querySelector('#chat-drawer-body .chat-invite-card') !== null");
  ASSERT_NO_FATAL_FAILURE(screenshot(veli, "11-second-window-chat-and-invitation"));
  // Ali's open chat shows the invitation card (read there, it raises no toast).
  expect(ali, "document.querySelector('#chat-drawer-body .chat-invite-card') !== null");
  ASSERT_NO_FATAL_FAILURE(screenshot(ali, "12-first-window-invitation"));
  veli_page.reset();

  // The local API's video page runs the video service's script in an origin of its own. Framed in Ali's
  // window, its scripts ask for Ali's friends and messages and get nothing; it still talks to the page.
  ASSERT_NO_FATAL_FAILURE(expect_video_page_script_kept_out(ali));

  // 9. A link given to a second start of the program reaches the running launcher and opens its view.
  const platform::CapturedRun handed = run({(install_folder() / "zarno-launcher").string(), "zarno://tab/settings"});
  EXPECT_EQ(handed.status.code, 0) << handed.err;
  expect(*page_, "getComputedStyle(document.getElementById('view-settings')).display !== 'none'");
  ASSERT_NO_FATAL_FAILURE(screenshot(*page_, "13-link-opened-settings"));

  // 10. The uninstaller removes the program and its desktop entries; the user's data stays.
  page_.reset();
  std::vector<std::string> uninstall;
  const Json record = json_io::parse_lenient(
      testkit::read_file(first_.home() / ".local/share/zarno-launcher-uninstall.json")).value_or(Json());
  for (const auto& argument : record["QuietUninstallString"]) uninstall.push_back(argument.get<std::string>());
  ASSERT_FALSE(uninstall.empty()) << record.dump();
  const platform::CapturedRun removed = run(uninstall);
  ASSERT_EQ(removed.status.code, 0) << removed.err;
  EXPECT_FALSE(fs::exists(install_folder()));
  EXPECT_FALSE(fs::exists(first_.home() / ".local/share/zarno-launcher-uninstall.json"));
  for (const char* entry : {"zarno-launcher.desktop", "zarno-launcher-uninstall.desktop", "zarno-url-handler.desktop"}) {
    EXPECT_FALSE(fs::exists(first_.home() / ".local/share/applications" / entry)) << entry;
  }
  std::cout << "road: uninstalled at " << seconds_so_far() << " s" << std::endl;
  // Outside the data root only the debug log and the emptied folders stay; the desktop settings file
  // the installation made goes with it.
  std::set<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(first_.home())) {
    const std::string relative = fs::relative(entry.path(), first_.home()).string();
    if (!relative.starts_with(".morvadi")) left.insert(relative);
  }
  EXPECT_EQ(left, (std::set<std::string>{"zarno-debug.log", ".config", ".local", ".local/share",
                                         ".local/share/applications"}));
  EXPECT_TRUE(fs::is_regular_file(*mods.begin()));
  EXPECT_TRUE(fs::is_directory(data_root() / "versions" / "1.20.1"));
}

}  // namespace
