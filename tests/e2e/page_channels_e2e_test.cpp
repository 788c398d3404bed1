// The page's channels in the real window: links leave through the desktop's opener, every start-up
// call is answered, and signing in against the network's web API shows the signed-in shell.
#include <gtest/gtest.h>

#include <iostream>

#include "fakes/web_api_fake.h"
#include "support/recording_program.h"
#include "support/test_support.h"
#include "support/webdriver.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct PageChannelsWindow : ::testing::Test {
  testkit::TempDir dir;
  testkit::LauncherSandbox sandbox{dir.path()};
  // Found first on PATH by the driver and so by the launcher it starts.
  testkit::RecordingProgram opener{"xdg-open"};
  // The launcher inherits the rewrite through the driver.
  fakes::UrlRewrite rewrite;
  fakes::WebApiFake web_api{rewrite};
  std::unique_ptr<testkit::WebDriverSession> page;

  void SetUp() override {
    // The site answers the update check at start, as the real one does: a failed check would set the
    // web back-off, and a sign-in during it asks the local store first (whose refusal stands).
    web_api.server.on_get("/launcher/download/update.json", fakes::Reply::json({{"version", "2.7.3"}}));
    auto session = testkit::WebDriverSession::start_launcher(sandbox);
    ASSERT_TRUE(session.ok()) << session.error();
    page = std::move(*session);
    auto home = page->wait_for_element("#view-home");
    ASSERT_TRUE(home.ok()) << home.error();
  }

  void TearDown() override {
    if (HasFailure()) {
      if (page) (void)page->save_screenshot(testkit::binary_dir() / "e2e-failures" / (test_name() + ".png"));
      std::cout << "debug log:\n" << debug_log();
    }
    page.reset();
  }

  std::string debug_log() const {
    return fs::exists(sandbox.debug_log()) ? testkit::read_file(sandbox.debug_log()) : std::string();
  }

  void click(const std::string& css) {
    auto clicked = page->click(css, 20s);
    ASSERT_TRUE(clicked.ok()) << css << ": " << clicked.error();
  }

  static std::string test_name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }
};

TEST_F(PageChannelsWindow, StartUpCallsAreAllAnswered) {
  // The page's start-up steps run their calls within the first seconds; the slow ones get 8 s.
  testkit::wait_until([&] { return debug_log().find("Unhandled") != std::string::npos; }, 8s);
  std::string log = debug_log();
  EXPECT_EQ(log.find("Unhandled invoke channel"), std::string::npos);
  EXPECT_EQ(log.find("Unhandled send channel"), std::string::npos);
}

TEST_F(PageChannelsWindow, AnOutsideLinkOpensThroughTheDesktopOpener) {
  auto added = page->execute(R"js(
    const link = document.createElement('a');
    link.id = 'outside-link';
    link.href = 'https://example.org/zarno?from=e2e';
    link.textContent = 'Dış bağlantı';
    link.style.cssText = 'position:fixed;left:8px;top:8px;z-index:2147483647;padding:12px;background:#fff;';
    document.body.appendChild(link);
    return true;)js");
  ASSERT_TRUE(added.ok()) << added.error();
  click("#outside-link");
  EXPECT_EQ(opener.calls(1), (std::vector<std::vector<std::string>>{{"https://example.org/zarno?from=e2e"}}));
  // The page stays where it was: the link did not navigate the window.
  auto address = page->execute("return window.location.href;");
  ASSERT_TRUE(address.ok());
  EXPECT_EQ(*address, "zarevuvo://localhost/index.html");
}

TEST_F(PageChannelsWindow, SigningInAtTheWebApiShowsTheSignedInShell) {
  web_api.add_account("Ali", "parola123", {{"role", "Kurucu"}, {"credits", "25.00"}});
  if (page->wait_for_element("#eula-overlay", 5s).ok()) {
    click("#eula-accept-checkbox");
    click("#eula-confirm-btn");
  }
  auto user = page->wait_for_element("#login-username", 20s);
  ASSERT_TRUE(user.ok()) << user.error();
  ASSERT_TRUE(page->type(*user, "Ali").ok());
  auto password = page->wait_for_element("#login-password");
  ASSERT_TRUE(password.ok()) << password.error();
  ASSERT_TRUE(page->type(*password, "parola123").ok());
  click("#do-login-btn");

  auto signed_in = page->wait_for(
      "getComputedStyle(document.getElementById('auth-overlay')).display === 'none' && "
      "document.getElementById('home-greeting-name').textContent === 'Ali'",
      20s);
  EXPECT_TRUE(signed_in.ok()) << signed_in.error();
  EXPECT_EQ(web_api.inputs("auth_login"), (std::vector<Json>{{{"username", "Ali"}, {"password", "parola123"}}}));
  auto session = page->execute("return JSON.parse(localStorage.getItem('zarno-session'));");
  ASSERT_TRUE(session.ok()) << session.error();
  EXPECT_EQ((*session)["username"], "Ali");
  EXPECT_EQ((*session)["credits"], "25.00");
}

}  // namespace
