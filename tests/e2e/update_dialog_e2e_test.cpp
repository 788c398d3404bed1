// The update dialog in the real window: the automatic check finds a newer version on the (fake) web
// site, and a download that turns out not to be a program is reported and changes nothing.
#include <gtest/gtest.h>

#include <iostream>

#include "common/network_config.h"
#include "fakes/fake_server.h"
#include "support/test_support.h"
#include "support/webdriver.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(UpdateDialogWindow, AvailableUpdateIsShownAndABrokenDownloadReported) {
  testkit::TempDir dir;
  testkit::LauncherSandbox sandbox{dir.path()};
  fakes::FakeServer site;
  site.on_get("/launcher/download/update.json",
              fakes::Reply::json({{"version", "2.9.1"}, {"url", "ZarnoSetup"}, {"changeLog", "Yeni harita ve hızlı açılış"}}));
  site.on_get("/launcher/download/ZarnoSetup", fakes::Reply::bytes("<html>bakım</html>"));
  fakes::UrlRewrite rewrite;  // the launcher inherits it through the driver
  rewrite.add(std::string(network_config::web_origin()), site);

  auto session = testkit::WebDriverSession::start_launcher(sandbox);
  ASSERT_TRUE(session.ok()) << session.error();
  auto& page = **session;
  auto shown = page.wait_for(
      "document.getElementById('update-overlay').style.display !== 'none' && "
      "document.getElementById('update-version-text').textContent",
      40s);
  ASSERT_TRUE(shown.ok()) << shown.error();
  EXPECT_EQ(*shown, "v2.7.3 → v2.9.1");
  auto notes = page.execute("return document.getElementById('update-changelog-text').textContent;");
  ASSERT_TRUE(notes.ok());
  EXPECT_EQ(*notes, "Yeni harita ve hızlı açılış");

  // On a first start the sign-in dialog lies above it (closing that ends the launcher), so the page's own
  // button is pressed from a script.
  auto pressed = page.execute("document.getElementById('update-now-btn').click(); return true;");
  ASSERT_TRUE(pressed.ok()) << pressed.error();
  testkit::wait_until([&] { return site.count("/launcher/download/ZarnoSetup") > 0; });
  EXPECT_EQ(site.count("/launcher/download/ZarnoSetup"), 1u);
  // The download is refused: the buttons come back and the launcher keeps running.
  auto back = page.wait_for(
      "document.getElementById('update-actions').style.display === 'flex' && "
      "document.getElementById('update-progress-wrap').style.display === 'none'",
      30s);
  EXPECT_TRUE(back.ok()) << back.error();
  if (HasFailure()) {
    (void)page.save_screenshot(testkit::binary_dir() / "e2e-failures" / "UpdateDialog.png");
    if (fs::exists(sandbox.debug_log())) std::cout << testkit::read_file(sandbox.debug_log());
  }
}

}  // namespace
