// The page's channels in the real window: links leave through the desktop's opener, every start-up
// call is answered, and a command that is not built yet shows its failure text where the user looks.
#include <gtest/gtest.h>

#include <iostream>
#include <thread>

#include "commands/channels.h"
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
  std::unique_ptr<testkit::WebDriverSession> page;

  void SetUp() override {
    auto session = testkit::WebDriverSession::start_launcher(sandbox);
    ASSERT_TRUE(session.ok()) << session.error();
    page = std::move(*session);
    ASSERT_TRUE(page->wait_for_element("#view-home").ok());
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
  // The page's start-up steps run their calls within the first seconds; give the slow ones time.
  std::this_thread::sleep_for(8s);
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

TEST_F(PageChannelsWindow, SignInShowsTheFailureTextOfACommandStillToCome) {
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
  std::string expected(ipc_handlers::kNotAvailableYet);
  auto shown = page->wait_for("document.getElementById('auth-error').textContent === " + Json(expected).dump(), 20s);
  EXPECT_TRUE(shown.ok()) << shown.error();
}

}  // namespace
