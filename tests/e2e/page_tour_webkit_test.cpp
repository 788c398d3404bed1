// The page tour in the real launcher window (WebKitGTK through WebKitWebDriver): one PNG per main
// screen in build/ui-tour-webkit/, for a reviewer to see what users see.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <thread>

#include "common/image.h"
#include "fakes/fake_server.h"
#include "support/test_support.h"
#include "support/webdriver.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const Json kAccepted = {{"zarno-eula-accepted", "true"}};
const Json kSignedIn = {
    {"zarno-eula-accepted", "true"},
    {"zarno-session", R"({"username":"Deniz","token":"tok","credits":"250","isOffline":false})"},
    {"zarno-saved-accounts",
     R"([{"username":"Deniz","token":"tok","credits":"250","isOffline":false},)"
     R"({"username":"KaanYildiz","token":"t2","credits":"0","isOffline":false}])"},
};

// What the social channels would answer, handed to the page's own renderers (the tour's launcher
// has no database behind its local API).
const std::string kFriendRows =
    "zarno.openDrawer('friends-drawer');"
    "zarno.renderFriendsState({ friends: ["
    "  { username: 'Şule', status: 'online', role: 'VIP', unreadCount: 2, activity: 'server', serverName: 'Survival' },"
    "  { username: 'Ceren', status: 'online', activity: 'game' }, { username: 'ali', status: 'away' },"
    "  { username: 'Zeynep', status: 'offline', lastSeen: new Date(Date.now() - 35 * 60000).toISOString() } ],"
    "  requests: [{ id: 7, fromUsername: 'Mert' }],"
    "  pendingInvites: [{ id: 3, fromUsername: 'Ceren', serverName: 'Survival' }] }, 'Deniz');";
// (once the drawer's own first load has found the room empty)
const std::string kShoutboxRows =
    "zarno.toggleShoutbox();"
    "(function fill() {"
    "  if (zarno.shoutboxState.signature === null) return setTimeout(fill, 100);"
    "  document.getElementById('shoutbox-empty').style.display = 'none';"
    "  zarno.setHtml(document.getElementById('shoutbox-drawer-body'), ["
    "    { id: 1, username: 'Şule', message: 'Akşam etkinliğine kim geliyor?' },"
    "    { id: 2, username: 'Ceren', message: 'Ben varım!' }, { id: 3, username: 'Deniz', message: 'Ben de.' } ]"
    "    .map((m) => zarno.shoutboxRowHtml(zarno.shoutboxFields(m), 'Deniz')));"
    "})();";
const std::string kChatOverServers =
    "document.getElementById('servers-hub-toggle-btn').click();"
    "zarno.openChat('Şule', 'online', 'VIP');"
    "zarno.setHtml(document.getElementById('chat-drawer-body'), ["
    "  { id: 1, sender: 'Şule', text: 'Survival sunucusuna gel, baskın var!', is_read: true },"
    "  { id: 2, sender: 'Deniz', text: 'Geliyorum, iki dakika.', is_read: false } ]"
    "  .map((m) => zarno.chatBubbleHtml(m, 'Deniz')));";

struct Screen {
  std::string name;
  Json storage;        // local storage the page starts with
  std::string act;     // script run once the page has started ("" for none)
  std::string shown;   // the element the screen is about, displayed once it is ready
  std::string press = {};  // an element then pressed as a user would ("" for none)
};

const std::vector<Screen> kScreens = {
    {"sign-in", kAccepted, "", "#auth-overlay"},
    {"home", kSignedIn, "", "#view-home"},
    {"versions", kSignedIn, "document.querySelector('.nav-tab[data-tab=\"versions\"]').click();", "#view-versions"},
    {"version-spotlight", kSignedIn,
     "document.querySelector('.nav-tab[data-tab=\"versions\"]').click();"
     "document.querySelector('.ver-card[data-version*=\"inst_ab12cd34\"]').click();",
     "#ver-stage-delete-btn"},
    {"mods", kSignedIn,
     "zarno.openModManagerModal({ id: '1.21.4', type: 'Sodium', name: 'Sodium PvP', uuid: 'inst_tour0001' });",
     "#mods-manager-overlay"},
    {"settings", kSignedIn, "document.getElementById('nav-tab-settings').click();", "#view-settings"},
    {"social", kSignedIn, "document.getElementById('friends-toggle-btn').click();", "#friends-drawer"},
    {"account-popover", kSignedIn, "document.getElementById('account-dropdown-btn').click();",
     "#accounts-switcher-dropdown"},
    // (shown once the profile's answer has come: its figures fill the overview)
    {"profile", kSignedIn, "document.getElementById('survival-profile-toggle-btn').click();",
     "#view-profile #sp-overview-list .sp-list__row"},
    {"skin-library", kSignedIn, "zarno.openGalleryDrawer('skins');", "#gallery-panel-skins"},
    {"performance", kSignedIn, "document.getElementById('perf-header-pill').click();", "#perf-monitor-drawer"},
    {"shoutbox", kSignedIn, kShoutboxRows, "#shoutbox-drawer .shoutbox-msg"},
    {"friends-rows", kSignedIn, kFriendRows, "#friends-drawer .friend-item"},
    {"chat-over-servers", kSignedIn, kChatOverServers, "#chat-drawer"},
    {"block-confirm", kSignedIn, kFriendRows + "zarno.blockFriendAction('Deniz', 'Ceren');", "#confirm-overlay"},
    {"ram-select", kSignedIn,
     "document.getElementById('nav-tab-settings').click();"
     "document.querySelector('.zarno-set-item[data-settab=\"minecraft\"]').click();"
     "document.getElementById('ram-preset-select').scrollIntoView({ block: 'center' });",
     "#zarno-select-list", "#ram-preset-select"},
    // The window manager's answer to a maximise, as the launcher passes it on.
    {"maximized", kSignedIn, "window.__zarnoEmit('window-maximized', true);", "#maximize-btn.is-maximized"},
};

// Pictures that finished loading without a picture (a broken-image glyph) or are laid out at no size.
// A picture may look so for a moment (a lazy one not started, a failure whose stand-in is on its way),
// so only what stays so for five seconds counts.
const char* kBrokenPictures =
    "const done = arguments[arguments.length - 1];"
    "const started = Date.now();"
    "const collapsed = (img) => img.getClientRects().length > 0 && img.offsetWidth === 0;"
    "const broken = () => [...document.images].filter((img) => img.getAttribute('src'))"
    "  .filter((img) => (img.complete && img.naturalWidth === 0) || collapsed(img)).map((img) => img.src);"
    "(function check() {"
    "  const found = broken();"
    "  if (found.length && Date.now() - started < 5000) return setTimeout(check, 100);"
    "  done(found);"
    "})();";

// A skin of one colour, as the avatar service would send it to the sign-in preview.
struct SkinColour {
  std::string name;  // the player whose skin it is
  std::uint8_t red, green, blue;
};
const std::vector<SkinColour> kPreviewSkins = {{"Kirmizi", 220, 20, 20}, {"Mavi", 20, 20, 220}, {"Kirmizi", 220, 20, 20}};

std::string one_colour_skin(const SkinColour& colour) {
  image::Rgba skin{64, 64, {}};
  for (int i = 0; i < skin.width * skin.height; ++i) {
    skin.pixels.insert(skin.pixels.end(), {colour.red, colour.green, colour.blue, 255});
  }
  return *image::encode_png(skin);
}

// Pixels of a screenshot's box (CSS pixels) whose hue is that of the skin (shading keeps it), and
// those of the other preview skins: a figure left from the last name shows in the second count.
struct Hues {
  int own = 0;
  int others = 0;
  int box = 0;
};

bool has_hue(const std::uint8_t* px, const SkinColour& colour) {
  auto strong = [](int channel, int a, int b) { return channel > 60 && channel > 3 * a && channel > 3 * b; };
  if (colour.red > colour.blue) return strong(px[0], px[1], px[2]);
  return strong(px[2], px[0], px[1]);
}

Hues count_hues(const image::Rgba& shot, const Json& box, const SkinColour& colour) {
  const double scale = shot.width / box["viewport"].get<double>();
  const int left = static_cast<int>(box["x"].get<double>() * scale), top = static_cast<int>(box["y"].get<double>() * scale);
  const int right = std::min(shot.width, static_cast<int>((box["x"].get<double>() + box["width"].get<double>()) * scale));
  const int bottom = std::min(shot.height, static_cast<int>((box["y"].get<double>() + box["height"].get<double>()) * scale));
  Hues hues;
  for (int y = std::max(0, top); y < bottom; ++y) {
    for (int x = std::max(0, left); x < right; ++x) {
      const std::uint8_t* px = &shot.pixels[(static_cast<std::size_t>(y) * shot.width + x) * 4];
      hues.box += 1;
      if (has_hue(px, colour)) hues.own += 1;
      for (const SkinColour& other : kPreviewSkins) {
        if (other.red != colour.red && has_hue(px, other)) hues.others += 1;
      }
    }
  }
  return hues;
}

struct PageTourWebKit : ::testing::Test {
  testkit::TempDir dir;
  testkit::LauncherSandbox sandbox{dir.path()};
  std::unique_ptr<testkit::WebDriverSession> page;
  fs::path out = testkit::binary_dir() / "ui-tour-webkit";

  void SetUp() override {
    fs::create_directories(out);
    // An instance of the user's own besides the network's pack: its spotlight shows every button.
    fs::create_directories(sandbox.home() / ".morvadi");
    testkit::write_file(sandbox.home() / ".morvadi" / "instances.json",
                        R"([{"id":"1.20.1","type":"OptiFine","name":"PvP Kurulumu","uuid":"inst_ab12cd34",)"
                        R"("banner":"assets/versions/11.png","desc":"OptiFine motoru ile güçlendirilmiş 1.20.1 )"
                        R"(sürümü; PvP için hafifletilmiş görüntü ayarları ve özel tuş atamaları."}])");
    auto session = testkit::WebDriverSession::start(offline_options());
    ASSERT_TRUE(session.ok()) << session.error();
    page = std::move(*session);
  }

  void TearDown() override {
    if (HasFailure()) std::cout << "debug log:\n" << testkit::read_file(sandbox.debug_log());
    page.reset();
  }

  // The launcher with every outside request refused, as on a machine without a network: web requests
  // go to a proxy port nobody listens on; the launcher's own addresses stay reachable.
  testkit::WebDriverOptions offline_options() const {
    testkit::WebDriverOptions options;
    options.binary = testkit::binary_dir() / "zarno-launcher";
    options.env = sandbox.environment();
    const std::string refused = "http://127.0.0.1:" + std::to_string(testkit::free_loopback_port());
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"}) options.env.emplace_back(name, refused);
    for (const char* name : {"no_proxy", "NO_PROXY"}) options.env.emplace_back(name, "127.0.0.1,localhost");
    // As WebKit draws on machines without a GPU (most virtual machines and CI), whatever this one has.
    options.env.emplace_back("ZARNO_ACCELERATED_COMPOSITING", "0");
    return options;
  }

  // Starts the page afresh with the given local storage and waits until the splash is gone.
  void restart(const Json& storage) {
    auto reload = page->execute(
        "localStorage.clear(); sessionStorage.clear();"
        "for (const [k, v] of Object.entries(arguments[0])) localStorage.setItem(k, v);"
        "window.__tourLeaving = true; location.reload();",
        Json::array({storage}));
    ASSERT_TRUE(reload.ok()) << reload.error();
    auto started = page->wait_for(
        "!window.__tourLeaving && document.readyState === 'complete' && !document.getElementById('splash-screen')",
        60s);
    ASSERT_TRUE(started.ok()) << started.error();
    ASSERT_TRUE(page->load_test_hook().ok());
  }

  // The sign-in preview stands still and draws once per change; each of those frames has to reach the
  // screen, so the figure of every typed name shows in that name's skin.
  void expect_preview_in_each_typed_skin() {
    fakes::FakeServer avatars;
    for (const SkinColour& colour : kPreviewSkins) {
      avatars.on_get("/skin/" + colour.name, fakes::Reply::bytes(one_colour_skin(colour), "image/png")
                                                 .with_header("Access-Control-Allow-Origin", "*"));
    }
    restart(kAccepted);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(page->execute("zarno.ZARNO_CONFIG.avatarBase = arguments[0];", Json::array({avatars.origin() + "/"})).ok());
    auto field = page->wait_for_element("#login-username");
    ASSERT_TRUE(field.ok()) << field.error();
    int shown = 0;
    for (const SkinColour& colour : kPreviewSkins) {
      SCOPED_TRACE(colour.name);
      ASSERT_TRUE(page->execute("window.__previewBefore = zarno.homeState.authViewer;"
                                "document.getElementById('login-username').value = '';").ok());
      ASSERT_TRUE(page->type(*field, colour.name).ok());
      auto loaded = page->wait_for(
          "zarno.homeState.authViewer !== window.__previewBefore && zarno.homeState.authViewer.playerObject.skin.visible");
      ASSERT_TRUE(loaded.ok()) << loaded.error();
      auto box = page->execute(
          "const r = document.getElementById('auth-skin-canvas').getBoundingClientRect();"
          "return { x: r.x, y: r.y, width: r.width, height: r.height, viewport: window.innerWidth };");
      ASSERT_TRUE(box.ok()) << box.error();
      const fs::path file = out / ("sign-in-preview-" + std::to_string(++shown) + ".png");
      ASSERT_TRUE(page->save_screenshot(file).ok());
      auto picture = image::decode_png(testkit::read_file(file));
      ASSERT_TRUE(picture.ok()) << picture.error();
      const Hues hues = count_hues(*picture, *box, colour);
      // The figure fills about a tenth of its box; its hue is all but alone there.
      EXPECT_GT(hues.own, hues.box / 30) << hues.own << " of " << hues.box;
      EXPECT_LE(hues.others * 10, hues.own) << hues.others << " of the other skins";
    }
  }
};

TEST_F(PageTourWebKit, ShowsEveryMainScreenWholeOfflineWithItsOwnIconFontViewerAndPictures) {
  auto home = page->wait_for_element("#view-home");
  ASSERT_TRUE(home.ok()) << home.error();
  for (const Screen& screen : kScreens) {
    SCOPED_TRACE(screen.name);
    restart(screen.storage);
    if (HasFatalFailure()) return;
    if (!screen.act.empty()) {
      auto acted = page->execute(screen.act);
      ASSERT_TRUE(acted.ok()) << acted.error();
    }
    if (!screen.press.empty()) {
      Status pressed = page->click(screen.press);
      ASSERT_TRUE(pressed.ok()) << screen.press << ": " << pressed.error();
    }
    auto shown = page->wait_for_element(screen.shown);
    ASSERT_TRUE(shown.ok()) << screen.shown << ": " << shown.error();

    // The launcher serves both libraries itself and WebKit accepts them under their integrity values.
    // (The face is asked for outright: a page that has not laid its icons out yet has no load pending,
    // so waiting for the set to be ready would not wait for it.)
    auto icons = page->execute_async(
        "const done = arguments[arguments.length - 1];"
        "const font = '900 16px \"Font Awesome 6 Free\"';"
        "document.fonts.load(font, '\\uf015')"
        "  .then((faces) => done(faces.length > 0 && document.fonts.check(font, '\\uf015')), () => done(false));");
    ASSERT_TRUE(icons.ok()) << icons.error();
    EXPECT_EQ(*icons, true);
    EXPECT_TRUE(page->wait_for("typeof window.skinview3d === 'object'", 20s).ok());

    // Every picture from the avatar service has a local stand-in.
    auto broken = page->execute_async(kBrokenPictures);
    ASSERT_TRUE(broken.ok()) << broken.error();
    EXPECT_EQ(*broken, Json::array());

    // CSS transitions run on real time.
    std::this_thread::sleep_for(800ms);
    const fs::path file = out / (screen.name + ".png");
    ASSERT_TRUE(page->save_screenshot(file).ok());
    EXPECT_TRUE(testkit::read_file(file).starts_with("\x89PNG"));
    std::cout << "tour: " << file.string() << "\n";
  }
  SCOPED_TRACE("sign-in preview");
  expect_preview_in_each_typed_skin();
}


}  // namespace
