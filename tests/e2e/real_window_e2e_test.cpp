// The real launcher with its real page, driven through WebKitWebDriver as a user would.
#include <gtest/gtest.h>

#include <iostream>

#include "support/test_support.h"
#include "support/webdriver.h"

namespace {

using namespace std::chrono_literals;

// Each test gets its own temporary sandbox and a launcher started in it through WebDriver; an
// assertion failing in SetUp stops the test before its body runs.
struct RealWindow : ::testing::Test {
  testkit::TempDir dir;
  testkit::LauncherSandbox sandbox{dir.path()};
  std::unique_ptr<testkit::WebDriverSession> page;

  void SetUp() override {
    auto session = testkit::WebDriverSession::start_launcher(sandbox);
    ASSERT_TRUE(session.ok()) << session.error();
    page = std::move(*session);
  }

  void TearDown() override {
    if (HasFailure()) {
      // The page is checked first because SetUp may fail before it is assigned; the screenshot's
      // status is discarded so a dead session cannot hide the log that follows.
      if (page) (void)page->save_screenshot(testkit::binary_dir() / "e2e-failures" / (test_name() + ".png"));
      std::cout << "debug log:\n" << testkit::read_file(sandbox.debug_log());
    }
    page.reset();
  }

  static std::string test_name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }
};

TEST_F(RealWindow, OpensOnTheHomeScreenWithTheBridgeInPlace) {
  auto home = page->wait_for_element("#view-home");
  ASSERT_TRUE(home.ok()) << home.error();
  auto bridge = page->execute("return typeof window.electronAPI;");
  ASSERT_TRUE(bridge.ok()) << bridge.error();
  EXPECT_EQ(*bridge, "object");
  auto shot = page->screenshot();
  ASSERT_TRUE(shot.ok()) << shot.error();
  // Only the PNG signature is checked, proving the window produced an image at all.
  EXPECT_TRUE(shot->starts_with("\x89PNG"));
}

}  // namespace
