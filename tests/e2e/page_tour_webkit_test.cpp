// The page tour in the real launcher window (WebKitGTK through WebKitWebDriver): one PNG per main
// screen in build/ui-tour-webkit/, for a reviewer to see what users see.
#include <gtest/gtest.h>

#include <iostream>
#include <thread>

#include "support/test_support.h"
#include "support/webdriver.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const Json kAccepted = {{"zarno-eula-accepted", "true"}};
const Json kSignedIn = {
    {"zarno-eula-accepted", "true"},
    {"zarno-session", R"({"username":"Deniz","token":"tok","credits":"250","isOffline":false})"},
};

struct Screen {
  std::string name;
  Json storage;        // local storage the page starts with
  std::string act;     // script run once the page has started ("" for none)
  std::string shown;   // the element the screen is about, displayed once it is ready
};

const std::vector<Screen> kScreens = {
    {"sign-in", kAccepted, "", "#auth-overlay"},
    {"home", kSignedIn, "", "#view-home"},
    {"versions", kSignedIn, "document.querySelector('.nav-tab[data-tab=\"versions\"]').click();", "#view-versions"},
    {"mods", kSignedIn,
     "openModManagerModal({ id: '1.21.4', type: 'Sodium', name: 'Sodium PvP', uuid: 'inst_tour0001' });",
     "#mods-manager-overlay"},
    {"settings", kSignedIn, "document.getElementById('nav-tab-settings').click();", "#view-settings"},
    {"social", kSignedIn, "document.getElementById('friends-toggle-btn').click();", "#friends-drawer"},
};

struct PageTourWebKit : ::testing::Test {
  testkit::TempDir dir;
  testkit::LauncherSandbox sandbox{dir.path()};
  std::unique_ptr<testkit::WebDriverSession> page;
  fs::path out = testkit::binary_dir() / "ui-tour-webkit";

  void SetUp() override {
    fs::create_directories(out);
    auto session = testkit::WebDriverSession::start_launcher(sandbox);
    ASSERT_TRUE(session.ok()) << session.error();
    page = std::move(*session);
  }

  void TearDown() override {
    if (HasFailure()) std::cout << "debug log:\n" << testkit::read_file(sandbox.debug_log());
    page.reset();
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
  }
};

TEST_F(PageTourWebKit, ShowsEveryMainScreenWholeWithItsOwnIconFontAndViewer) {
  ASSERT_TRUE(page->wait_for_element("#view-home").ok());
  for (const Screen& screen : kScreens) {
    SCOPED_TRACE(screen.name);
    restart(screen.storage);
    if (HasFatalFailure()) return;
    if (!screen.act.empty()) {
      auto acted = page->execute(screen.act);
      ASSERT_TRUE(acted.ok()) << acted.error();
    }
    ASSERT_TRUE(page->wait_for_element(screen.shown).ok()) << screen.shown;

    // The launcher serves both libraries itself and WebKit accepts them under their integrity values.
    auto icons = page->execute_async(
        "const done = arguments[arguments.length - 1];"
        "document.fonts.ready.then(() => done(document.fonts.check('900 16px \"Font Awesome 6 Free\"', '\\uf015')));");
    ASSERT_TRUE(icons.ok()) << icons.error();
    EXPECT_EQ(*icons, true);
    EXPECT_TRUE(page->wait_for("typeof window.skinview3d === 'object'", 20s).ok());

    // CSS transitions run on real time.
    std::this_thread::sleep_for(800ms);
    const fs::path file = out / (screen.name + ".png");
    ASSERT_TRUE(page->save_screenshot(file).ok());
    EXPECT_TRUE(testkit::read_file(file).starts_with("\x89PNG"));
    std::cout << "tour: " << file.string() << "\n";
  }
}

}  // namespace
