// Launches of the stand-in game through the page's "launch-game" channel, end to end: the real pipeline,
// downloads from the fake game-file hosts, the real JDK, and recording stand-ins for the page, the
// window and the presence queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "commands/app_backend.h"
#include "common/json.h"
#include "core/config.h"
#include "core/config_play_stats.h"
#include "core/debug_log.h"
#include "fakes/account_fakes.h"
#include "fakes/fabric_meta.h"
#include "fakes/fake_server.h"
#include "fakes/game_files_fake.h"
#include "fakes/modrinth_fake.h"
#include "launch/game_process.h"
#include "launch/launch_pipeline.h"
#include "database/database.h"
#include "support/standin_versions.h"
#include "support/test_db.h"
#include "support/test_support.h"
#include "support/zip_builder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Upper bound on every wait on the recorder, which covers downloads and a real JDK starting the
// game.
constexpr auto kLaunchWait = 180s;
constexpr const char* kGameVersion = "1.20.1";
constexpr const char* kFabricLoader = "0.16.10";

// One emitted event name with its payload, kept in arrival order.
struct Event {
  std::string name;
  Json payload;
};

// Everything the launch tells the page, the window and the presence queue.
class Recorder {
 public:
  // Each hook appends under the mutex and then wakes waiters, so wait_for rechecks its predicate
  // after every change.
  void emit(const std::string& name, const Json& payload) {
    std::lock_guard lock(mutex_);
    events_.push_back({name, payload});
    changed_.notify_all();
  }
  void window(WindowAction action) {
    std::lock_guard lock(mutex_);
    windows_.push_back(action);
    changed_.notify_all();
  }
  void presence(const RpcCmd& cmd) {
    std::lock_guard lock(mutex_);
    // A missing username or state is recorded as "-", so absent fields can still be compared.
    presence_.emplace_back(cmd.username.value_or("-"), cmd.state.value_or("-"));
    changed_.notify_all();
  }

  // Waits until pred holds (false when it never did); pred runs under the lock and uses the unlocked
  // queries below.
  template <class Pred>
  bool wait_for(Pred pred) {
    std::unique_lock lock(mutex_);
    // Returns the predicate's last value. false means the limit passed without it ever holding.
    return changed_.wait_for(lock, kLaunchWait, [&] { return pred(*this); });
  }
  std::size_t count(const std::string& name) const {
    return std::count_if(events_.begin(), events_.end(), [&](const Event& e) { return e.name == name; });
  }
  // Matches only game-log events whose text equals the given line exactly.
  bool has_line(const std::string& text) const {
    return std::any_of(events_.begin(), events_.end(),
                       [&](const Event& e) { return e.name == "game-log" && e.payload["text"] == text; });
  }
  bool closed() const { return count("launch-closed") > 0; }
  std::size_t presence_count() const { return presence_.size(); }
  // Counts status updates whose payload equals text. For example, two launches that both start
  // give 2 for "OYUN BAŞLATILDI".
  std::size_t count_status(const std::string& text) const {
    return std::count_if(events_.begin(), events_.end(),
                         [&](const Event& e) { return e.name == "launch-status-update" && e.payload == text; });
  }

  // Snapshots, taken under the lock.
  std::vector<Event> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<WindowAction> windows() const {
    std::lock_guard lock(mutex_);
    return windows_;
  }
  std::vector<std::pair<std::string, std::string>> presence() const {
    std::lock_guard lock(mutex_);
    return presence_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
  std::vector<WindowAction> windows_;
  std::vector<std::pair<std::string, std::string>> presence_;
};

// Status texts in order. Each status payload must be a string, or get<> throws.
std::vector<std::string> statuses(const std::vector<Event>& events) {
  std::vector<std::string> out;
  for (const Event& e : events) {
    if (e.name == "launch-status-update") out.push_back(e.payload.get<std::string>());
  }
  return out;
}

// Event names with repeats in a row folded into one.
std::vector<std::string> event_shape(const std::vector<Event>& events) {
  std::vector<std::string> out;
  for (const Event& e : events) {
    // Example: status, status, progress, progress, status becomes status, progress, status.
    if (out.empty() || out.back() != e.name) out.push_back(e.name);
  }
  return out;
}

// The stand-in's report lines that begin with tag, without it.
std::vector<std::string> tagged(const std::vector<Event>& events, const std::string& tag) {
  std::vector<std::string> out;
  for (const Event& e : events) {
    if (e.name != "game-log") continue;
    const std::string text = e.payload["text"].get<std::string>();
    // rfind at position 0 is a prefix test. The tag "ARG" matches "ARG --username" but not "JVMARG
    // -Xmx1024M".
    if (text.rfind(tag + " ", 0) == 0) out.push_back(text.substr(tag.size() + 1));
  }
  return out;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

class LaunchPipeline : public ::testing::Test {
 protected:
  // The backend's presence, page and window hooks all feed the recorder. backend_ is declared
  // last, so the recorder and the fakes exist before it and outlive it.
  LaunchPipeline()
      : backend_{DiscordRpcHandle::start_with_sink([this](const RpcCmd& cmd) { recorder_.presence(cmd); }),
                 [this](const std::string& name, const Json& payload) { recorder_.emit(name, payload); },
                 [this](WindowAction action) { recorder_.window(action); }, make_running_game_slot()} {
    // Game-file hosts go to files_, and Fabric's primary and mirror origins to their fakes. The
    // Java download and release hosts go to the 404 fake, so no launch can fetch a JDK from them.
    testkit::route_game_files(rewrite_, files_);
    rewrite_.add(std::string(fakes::FabricMeta::kPrimaryOrigin), fabric_.primary)
        .add(std::string(fakes::FabricMeta::kMirrorOrigin), fabric_.mirror)
        .add("https://api.adoptium.net", dead_)
        .add("https://github.com", dead_);
  }

  // Kills any game still running and restores the Java search roots, so the next test starts
  // clean.
  ~LaunchPipeline() override {
    launch_pipeline::kill_running_game(backend_.game);
    launch_pipeline::set_java_system_roots_for_tests(std::nullopt);
  }

  // Publishes the game version in the manifest: the stand-in as client jar, one library, one asset.
  void publish_version(const std::vector<std::string>& extra_jvm = {}, std::optional<int> java_major = 17,
                       bool serve_library = true, const std::string& id = kGameVersion) {
    // The manifest lists only this version. extra_jvm reaches the JVM command line, which the game
    // reports back as JVMARG lines.
    files_.serve_manifest(Json::array({testkit::serve_standin_version(
        files_, {.id = id, .jvm_args = extra_jvm, .java_major = java_major, .serve_library = serve_library})}));
  }

  // The Fabric meta service offers one loader whose profile starts the stand-in.
  void publish_fabric(const std::string& game_version = kGameVersion) {
    // One stable loader for the game version. Its profile's main class is switched to
    // standin.Game, and a marker game argument shows when the profile was used.
    fabric_.serve_loaders(false, game_version, {{kFabricLoader, true}});
    Json profile = fakes::FabricMeta::profile(game_version, kFabricLoader);
    profile["mainClass"] = "standin.Game";
    profile["arguments"]["game"] = Json::array({"--fabric-marker"});
    fabric_.primary.on_get(fabric_.profile_path(false, game_version, kFabricLoader), fakes::Reply::json(profile));
    // The loader jar is a tiny zip served at the Maven URL for this loader version.
    const fs::path loader_zip = dir_ / "loader.jar";
    testkit::write_zip(loader_zip, {{"fabric.txt", "loader"}});
    files_.serve("https://maven.fabricmc.net/net/fabricmc/fabric-loader/0.16.10/fabric-loader-0.16.10.jar",
                 testkit::read_file(loader_zip));
  }

  // The request the page sends on Play.
  Json page_request(const std::string& version) const {
    // ram is in gigabytes, so 1 becomes -Xmx1024M. javaPath is the test JDK 17, and the auth URL
    // points at the 404 fake.
    return {{"username", "Steve"},
            {"token", "tok-123"},
            {"ram", 1},
            {"version", version},
            {"versionName", "Deneme Sürümü"},
            {"quickPlayServer", nullptr},
            {"resolution", "854x480"},
            {"fullscreen", false},
            {"javaPath", testkit::jdk17_java().string()},
            {"closeOnLaunch", true},
            {"discordRpc", true},
            {"devConsole", false},
            {"autoLogin", true},
            {"ostrelUrl", dead_.origin()},
            {"skin", ""},
            {"customSkin", ""},
            {"extraMods", {{"voicechat", true}, {"replay", false}, {"minimap", true}, {"litematica", false}}}};
  }

  // The same entry the page uses: a "launch-game" message to the backend.
  void launch(const Json& request) { backend_.handle_send("launch-game", request); }

  bool wait_closed() {
    return recorder_.wait_for([](const Recorder& r) { return r.closed(); });
  }

  // Reads the running-game slot under its own mutex; empty means no process is held.
  bool slot_empty() const {
    std::lock_guard lock(backend_.game->mutex);
    return !backend_.game->game;
  }

  // A failed launch: the error on the status line and in the console, the window shown, "launch-closed" null.
  void expect_failure_sequence(const std::string& error_start) {
    ASSERT_TRUE(wait_closed());
    const std::vector<Event> events = recorder_.events();
    // A failure must end with exactly these three events, in this order.
    ASSERT_GE(events.size(), 3u);
    const Event& status = events[events.size() - 3];
    const Event& line = events[events.size() - 2];
    const Event& closed = events.back();
    EXPECT_EQ(status.name, "launch-status-update");
    const std::string error = status.payload.get<std::string>();
    EXPECT_TRUE(error.starts_with("HATA: " + error_start)) << error;
    EXPECT_EQ(line.name, "game-log");
    EXPECT_EQ(line.payload, (Json{{"type", "error"}, {"text", "[Zarno Launcher] " + error}}));
    EXPECT_EQ(closed.name, "launch-closed");
    EXPECT_TRUE(closed.payload.is_null());
    // Show alone, with no Hide before it.
    EXPECT_EQ(recorder_.windows(), std::vector<WindowAction>{WindowAction::Show});
    EXPECT_TRUE(slot_empty());
    // A failed launch records no play session.
    EXPECT_EQ(config::load_play_stats().sessions_count, 0u);
    // substr(6) drops the 6-byte "HATA: " prefix, which the debug log entry does not carry.
    EXPECT_NE(testkit::read_file(debug_log::path()).find("[Launch Error] " + error.substr(6)), std::string::npos);
  }

  fs::path root() const { return home_.data_root(); }

  testkit::ScopedHome home_;
  testkit::TempDir dir_;
  fakes::GameFilesFake files_;
  fakes::FabricMeta fabric_;
  fakes::FakeServer dead_;  // every request answers 404
  fakes::UrlRewrite rewrite_;  // last: one rewrite file for every fake
  Recorder recorder_;
  commands::AppBackend backend_;
};

TEST_F(LaunchPipeline, PlainLaunchRunsTheStandInGameAndReportsEveryStep) {
  publish_version({"-Dstandin.exit=0"});
  // The version string has spaces and a suffix. It still resolves to game version 1.20.1, while
  // the instance folder comes from the string as sent.
  launch(page_request(" 1.20.1-Vanilla-a1b2 "));
  ASSERT_TRUE(wait_closed());
  // Presence is waited for apart from launch-closed: both the set entry and the reset entry must
  // arrive.
  ASSERT_TRUE(recorder_.wait_for([](const Recorder& r) { return r.presence_count() >= 2; }));
  const std::vector<Event> events = recorder_.events();

  EXPECT_EQ(statuses(events),
            (std::vector<std::string>{"Sürüm dosyaları hazırlanıyor...", "Java kontrol ediliyor...",
                                      "Dosyalar doğrulanıyor ve indiriliyor...", "Zarno Edition başlatılıyor...",
                                      "OYUN BAŞLATILDI"}));
  EXPECT_EQ(event_shape(events), (std::vector<std::string>{"launch-status-update", "launch-progress",
                                                           "launch-status-update", "game-log", "launch-closed"}));
  // Finds the last progress event; throwing fails the test if there was none.
  const Json& last_progress = [&]() -> const Json& {
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
      if (it->name == "launch-progress") return it->payload;
    }
    throw std::logic_error("no progress");
  }();
  EXPECT_EQ(last_progress["type"], "assets");
  // The final asset progress has task equal to total, which means complete.
  EXPECT_EQ(last_progress["task"], last_progress["total"]);
  // The close payload is the game's exit code, 0 here from -Dstandin.exit=0.
  EXPECT_EQ(events.back().payload, 0);

  // The command line as the stand-in saw it.
  const fs::path instance = config::instance_dir(" 1.20.1-Vanilla-a1b2 ");
  const auto args = tagged(events, "ARG");
  const std::vector<std::string> expected_args = {"--username", "Steve",    "--version", kGameVersion,
                                                  "--gameDir",  instance.string(), "--accessToken", "tok-123",
                                                  "--width",    "854",      "--height",  "480"};
  EXPECT_EQ(args, expected_args);
  const auto jvm = tagged(events, "JVMARG");
  for (const char* flag : {"-Xmx1024M", "-XX:+UseG1GC", "-XX:G1HeapRegionSize=32M", "-XX:+UseStringDeduplication",
                           "-Dminecraft.launcher.brand=zarno-launcher", "-Dstandin.exit=0"}) {
    EXPECT_TRUE(contains(jvm, flag)) << flag;
  }
  // Only edition launches carry the pack lock flag.
  EXPECT_FALSE(contains(jvm, "-Dzarno.pack.locked=true"));
  // Both the last stdout line and the last stderr line reach the console, and stderr lines are
  // prefixed "[ERR]".
  EXPECT_TRUE(recorder_.has_line("LAST LINE"));
  EXPECT_TRUE(recorder_.has_line("[ERR] last error line"));

  // Window hidden while the game ran, presence set and reset, slot empty again.
  EXPECT_EQ(recorder_.windows(), (std::vector<WindowAction>{WindowAction::Hide, WindowAction::Show}));
  EXPECT_EQ(recorder_.presence(), (std::vector<std::pair<std::string, std::string>>{
                                      {"Steve", "Zarno Network - v1.20.1"}, {"Steve", "Menüye Döndü"}}));
  EXPECT_TRUE(slot_empty());

  // Files: the game's own files, the window options, the saved account and one play session.
  EXPECT_TRUE(fs::is_regular_file(root() / "versions" / kGameVersion / "1.20.1.jar"));
  EXPECT_TRUE(fs::is_regular_file(root() / "libraries" / "com/example/alpha/1.0/alpha-1.0.jar"));
  EXPECT_TRUE(fs::is_regular_file(instance / "logs" / "latest.log"));
  const std::string options = testkit::read_file(instance / "options.txt");
  EXPECT_NE(options.find("fullscreen:false"), std::string::npos) << options;
  const std::string accounts = testkit::read_file(root() / "saved-accounts.json");
  EXPECT_NE(accounts.find("\"Steve\""), std::string::npos) << accounts;
  const config::PlayStats stats = config::load_play_stats();
  EXPECT_EQ(stats.sessions_count, 1u);
  EXPECT_EQ(stats.last_played_version, "Deneme Sürümü");
  ASSERT_EQ(stats.recent_sessions.size(), 1u);
  EXPECT_EQ(stats.recent_sessions[0].version_name, "Deneme Sürümü");
}

TEST_F(LaunchPipeline, FabricLaunchPreparesTheLoaderProfileAndStartsThroughIt) {
  publish_version({"-Dstandin.exit=3"});
  publish_fabric();
  Json request = page_request("1.20.1-Sodium-x9");
  // With closeOnLaunch and presence off, no window or presence events are expected.
  request["closeOnLaunch"] = false;
  request["discordRpc"] = false;
  request["quickPlayServer"] = "10.0.0.5:25566";
  launch(request);
  ASSERT_TRUE(wait_closed());
  const std::vector<Event> events = recorder_.events();
  EXPECT_EQ(statuses(events),
            (std::vector<std::string>{"Sürüm dosyaları hazırlanıyor...", "Fabric profili hazırlanıyor...",
                                      "Java kontrol ediliyor...", "Dosyalar doğrulanıyor ve indiriliyor...",
                                      "Zarno Edition başlatılıyor...", "OYUN BAŞLATILDI"}));
  // Exit code 3 from -Dstandin.exit=3 comes back as the close payload.
  EXPECT_EQ(events.back().payload, 3);
  EXPECT_TRUE(fs::is_regular_file(root() / "versions" / "fabric-loader-0.16.10-1.20.1" /
                                  "fabric-loader-0.16.10-1.20.1.json"));
  EXPECT_TRUE(fs::is_regular_file(root() / "libraries/net/fabricmc/fabric-loader/0.16.10/fabric-loader-0.16.10.jar"));
  const auto args = tagged(events, "ARG");
  EXPECT_TRUE(contains(args, "--fabric-marker"));
  // Every quick-play argument that game_process builds for this address and version must appear.
  for (const std::string& arg : game_process::quick_play_arguments("10.0.0.5:25566", kGameVersion)) {
    EXPECT_TRUE(contains(args, arg)) << arg;
  }
  // Fabric's profile id arrives as the --version value.
  EXPECT_TRUE(contains(tagged(events, "ARG"), "fabric-loader-0.16.10-1.20.1"));  // --version
  EXPECT_TRUE(recorder_.windows().empty());
  EXPECT_TRUE(recorder_.presence().empty());
}

TEST_F(LaunchPipeline, DownloadFailureEmitsTheFailureSequence) {
  // The library is not served, so its download fails during file verification.
  publish_version({}, 17, /*serve_library=*/false);
  Json request = page_request("1.20.1-Vanilla");
  request["closeOnLaunch"] = false;
  launch(request);
  expect_failure_sequence("");
  EXPECT_TRUE(contains(statuses(recorder_.events()), "Dosyalar doğrulanıyor ve indiriliyor..."));
}

TEST_F(LaunchPipeline, JavaFailureEmitsTheFailureSequence) {
  // The version asks for Java 99. With no system roots, no PATH, no JAVA_HOME and an empty
  // javaPath, no matching Java can be found.
  publish_version({}, 99);
  launch_pipeline::set_java_system_roots_for_tests(std::vector<fs::path>{});
  testkit::ScopedEnv path("PATH", std::nullopt);
  testkit::ScopedEnv java_home("JAVA_HOME", std::nullopt);
  Json request = page_request("1.20.1-Vanilla");
  request["javaPath"] = "";
  launch(request);
  expect_failure_sequence("Sistemde uygun Java");
  // end()[-2] is the last status before the error status.
  EXPECT_EQ(statuses(recorder_.events()).end()[-2], "Java kontrol ediliyor...");
}

TEST_F(LaunchPipeline, StartFailureEmitsTheFailureSequence) {
  // No Java major is required, and the given path is a plain file that cannot be run, so the
  // failure comes at process start.
  publish_version({}, std::nullopt);
  const fs::path not_a_program = dir_ / "java";
  testkit::write_file(not_a_program, "not a program");  // a file, but not executable
  Json request = page_request("1.20.1-Vanilla");
  request["javaPath"] = not_a_program.string();
  launch(request);
  expect_failure_sequence("");
  EXPECT_EQ(statuses(recorder_.events()).end()[-2], "Zarno Edition başlatılıyor...");
}

TEST_F(LaunchPipeline, KillGameStopsTheRunningGameAndASecondLaunchIsRefusedMeanwhile) {
  // The game sleeps 600000 ms, long enough to be killed while it is still running.
  publish_version({"-Dstandin.sleep=600000"});
  launch(page_request("1.20.1-Vanilla"));
  // Waiting for either event means an early exit does not hang until the limit; the next line then
  // fails the test.
  ASSERT_TRUE(recorder_.wait_for([](const Recorder& r) { return r.has_line("SLEEPING") || r.closed(); }));
  ASSERT_FALSE(recorder_.closed());
  EXPECT_FALSE(slot_empty());

  launch(page_request("1.20.1-Vanilla"));  // the page's Play button again, or a web launch request
  // The refusal is emitted during handle_send, so the events are read at once without waiting.
  const std::vector<Event> refused = recorder_.events();
  ASSERT_GE(refused.size(), 2u);
  EXPECT_EQ(refused.end()[-2].name, "launch-status-update");
  EXPECT_TRUE(refused.end()[-2].payload.get<std::string>().starts_with("HATA: Oyun zaten")) << refused.end()[-2].payload;
  EXPECT_EQ(refused.back().payload["type"], "error");
  EXPECT_FALSE(slot_empty());

  backend_.handle_send("kill-game", nullptr);
  ASSERT_TRUE(wait_closed());
  const std::vector<Event> events = recorder_.events();
  // Only one close event, even after the refused second launch.
  EXPECT_EQ(recorder_.count("launch-closed"), 1u);
  EXPECT_TRUE(events.back().payload.is_null());
  EXPECT_TRUE(slot_empty());
  // Hidden once and shown once; the refused launch changed neither.
  EXPECT_EQ(recorder_.windows(), (std::vector<WindowAction>{WindowAction::Hide, WindowAction::Show}));

  // Once the first launch has ended, the next one is accepted.
  launch(page_request("1.20.1-Vanilla"));
  // Waits for the second start, or for a second close if that launch failed early.
  ASSERT_TRUE(recorder_.wait_for(
      [](const Recorder& r) { return r.count_status("OYUN BAŞLATILDI") == 2 || r.count("launch-closed") == 2; }));
  backend_.handle_send("kill-game", nullptr);
  ASSERT_TRUE(recorder_.wait_for([](const Recorder& r) { return r.count("launch-closed") == 2; }));
  EXPECT_EQ(recorder_.count_status("OYUN BAŞLATILDI"), 2u);
}

// Gives an empty string when the variable is unset, so ScopedEnv always gets a value.
std::string env_or_empty(const char* name) { return std::getenv(name) ? std::getenv(name) : ""; }

// The network's sealed edition of a year-numbered version: the edition profile, the client pack in the core
// folder, the launch ticket from the authentication service, the pack-active row in the network database
// (the private MariaDB) and the skin row written by the thread nobody waits for.
TEST_F(LaunchPipeline, EditionLaunchUsesTheCoreFolderTicketAndNetworkDatabase) {
  // A throwaway database serves as the network database. The pack-active table must exist
  // beforehand, while the skins table appears only after the launch.
  testkit::ScopedDatabase db;
  db.run("CREATE TABLE zarno_pack_active (username VARCHAR(64))");
  // The network database settings copy host, port, credentials and CA from the DB_ variables; only
  // the database name differs.
  testkit::ScopedEnv host{"ZARNO_NW_DB_HOST", env_or_empty("DB_HOST")};
  testkit::ScopedEnv port{"ZARNO_NW_DB_PORT", env_or_empty("DB_PORT")};
  testkit::ScopedEnv user{"ZARNO_NW_DB_USER", env_or_empty("DB_USER")};
  testkit::ScopedEnv password{"ZARNO_NW_DB_PASSWORD", env_or_empty("DB_PASSWORD")};
  testkit::ScopedEnv name{"ZARNO_NW_DB_NAME", db.name()};
  testkit::ScopedEnv ca{"ZARNO_NW_DB_SSL_CA", env_or_empty("DB_SSL_CA")};
  // Requests to this origin are routed by the rewrite to the fake auth service.
  const std::string auth_origin = "http://auth.zarno.test:8080";
  fakes::FakeAuthService auth(rewrite_, auth_origin);
  fakes::FakeMojang mojang(rewrite_);
  // The skin name in the request resolves to this player's texture value and signature.
  mojang.add_player("Notch", "069a79f444e94726a5befca90e38aaf5", "skin-value", "skin-signature");
  fakes::ModrinthFake modrinth;  // publishes nothing: the optional mods are left out
  modrinth.route(rewrite_);
  // The client pack is read from this local zip through ZARNO_LOCAL_PACK.
  const fs::path local_pack = dir_ / "pack.zip";
  testkit::write_zip(local_pack, {{"pack.mcmeta", "{}"}});
  testkit::ScopedEnv pack_env{"ZARNO_LOCAL_PACK", local_pack.string()};

  // Manifest and loader profile both use '26.1', matching the year-numbered request.
  publish_version({}, 17, true, "26.1");
  publish_fabric("26.1");
  Json request = page_request("26.1-Sodium-zarno-pack-default");
  // Without versionName, the play stats fall back to a pack name, checked below.
  request.erase("versionName");
  request["ostrelUrl"] = auth_origin + "/";
  // The surrounding spaces in the skin name are trimmed before lookup.
  request["skin"] = " Notch ";
  launch(request);
  ASSERT_TRUE(wait_closed());
  const std::vector<Event> events = recorder_.events();
  EXPECT_EQ(events.back().payload, 0);

  const std::vector<std::string> status = statuses(events);
  // Only the first three edition steps and the last four shared steps are checked; anything
  // between them is free.
  ASSERT_GE(status.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(status.begin(), status.begin() + 3),
            (std::vector<std::string>{"Sürüm dosyaları hazırlanıyor...",
                                      "Zarno Edition özel sürüm profili hazırlanıyor...",
                                      "Zarno Edition çekirdeği ve koruma modülleri doğrulanıyor..."}));
  EXPECT_EQ(std::vector<std::string>(status.end() - 4, status.end()),
            (std::vector<std::string>{"Java kontrol ediliyor...", "Dosyalar doğrulanıyor ve indiriliyor...",
                                      "Zarno Edition başlatılıyor...", "OYUN BAŞLATILDI"}));

  const fs::path core = root() / "zarno-core" / "26.1";
  const auto jvm = tagged(events, "JVMARG");
  for (const std::string& flag :
       {std::string("-Dzarno.pack.locked=true"), std::string("-Dzarno.auth.edition=zarno-26.1"),
        "-Dzarno.ostrel.url=" + auth_origin + "/", std::string("-Dzarno.auth.ticket=tkt-123.abc_DEF"),
        "-Dfabric.modsFolder=" + core.string(),
        "-Dzarno.internalPackPath=" + (root() / "zarno-cache" / "morvadi_pack.bin").string()}) {
    EXPECT_TRUE(contains(jvm, flag)) << flag;
  }
  // These two flags must be separate arguments, not one joined string.
  EXPECT_FALSE(contains(jvm, "-Djava.net.preferIPv4Stack=true -Dminecraft.launcher.brand=zarno-launcher"));
  EXPECT_TRUE(contains(tagged(events, "ARG"), "zarno-26.1"));  // --version
  EXPECT_TRUE(fs::is_regular_file(core / "zarno-core-26.2-1.0.0.jar"));

  // Exactly one ticket request, carrying the player name and the edition id.
  const auto tickets = auth.server.requests_to("/api/launch-ticket");
  ASSERT_EQ(tickets.size(), 1u);
  EXPECT_EQ(tickets[0].json()["username"], "Steve");
  EXPECT_EQ(tickets[0].json()["edition"], "zarno-26.1");

  EXPECT_EQ(config::load_play_stats().last_played_version, "Zarno Pack");
  // A separate pool on the same database reads back what the launch wrote.
  auto pool = database::build_mysql_pool(db.settings());
  ASSERT_TRUE(pool.ok()) << pool.error();
  auto rows = [&](const std::string& sql) {
    auto result = (*pool)->get()->query(sql);
    EXPECT_TRUE(result.ok()) << result.error();
    std::vector<std::string> out;
    // Each row's first column as text, with NULL as "NULL".
    for (const auto& row : result->rows) out.push_back(row.text(0, "NULL"));
    return out;
  };
  // The player name is stored lower-cased.
  EXPECT_EQ(rows("SELECT username FROM zarno_pack_active"), std::vector<std::string>{"steve"});
  std::vector<std::string> skins;
  // The skin row is written in the background, so the test polls until the table exists and holds
  // a row, up to the same limit.
  testkit::wait_until(
      [&] {
        const auto tables = rows(
            "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = DATABASE() AND table_name = "
            "'zarno_user_skins'");
        if (tables == std::vector<std::string>{"1"}) {
          skins = rows("SELECT CONCAT(username, ' ', texture_value) FROM zarno_user_skins");
        }
        return !skins.empty();
      },
      kLaunchWait);
  // The lower-cased player name with the texture value from the skin lookup.
  EXPECT_EQ(skins, std::vector<std::string>{"steve skin-value"});
}

}  // namespace
