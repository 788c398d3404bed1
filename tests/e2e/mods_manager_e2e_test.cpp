// The page's mods manager in the real window installs a mod from Modrinth (the fake) into an instance.
#include <gtest/gtest.h>

#include <iostream>

#include "fakes/modrinth_fake.h"
#include "support/launcher_page.h"
#include "support/raw_zip.h"
#include "support/test_support.h"
#include "support/webdriver.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A signed-in user: the sign-in overlay no longer covers the page.
constexpr const char* kSignedInManager = R"js(
  localStorage.setItem('zarno-session', JSON.stringify({ username: 'Ali', token: 't0k', isOffline: false }));
  zarno.restoreStoredSession();
  zarno.openModManagerModal({ id: '1.21.4', type: 'Fabric', name: 'E2E Fabric', uuid: 'inst_e2e' });
  return true;)js";

// The fake publishes a small jar under sodium. The launcher then starts under WebDriver, the EULA
// is accepted if asked, and the test hook is loaded before the page script runs.
TEST(ModsManagerWindow, InstallsAModFromModrinthAndShowsItInstalled) {
  fakes::UrlRewrite rewrite;
  fakes::ModrinthFake modrinth;
  // The fake is hooked into the rewrite, so the launcher's Modrinth requests reach it.
  modrinth.route(rewrite);
  const std::string jar = testkit::tiny_jar("sodium for the window");
  modrinth.publish("sodium", "1.21.4", "sodium-fabric-0.6.jar", jar);

  testkit::TempDir dir;
  testkit::LauncherSandbox sandbox{dir.path()};
  auto session = testkit::WebDriverSession::start_launcher(sandbox);
  ASSERT_TRUE(session.ok()) << session.error();
  auto& page = **session;
  auto home = page.wait_for_element("#view-home");
  ASSERT_TRUE(home.ok()) << home.error();
  auto eula = testkit::accept_eula_if_asked(page);
  ASSERT_TRUE(eula.ok()) << eula.error();
  ASSERT_TRUE(page.load_test_hook().ok());

  // The Modrinth sodium script runs first, then the sign-in and manager script. The fake's
  // download URL is passed as the script's argument.
  auto opened = page.execute(std::string(testkit::kPageModrinthSodium) + kSignedInManager,
                             Json::array({fakes::ModrinthFake::download_url("sodium", "sodium-fabric-0.6.jar")}));
  ASSERT_TRUE(opened.ok()) << opened.error();
  auto tab = page.click("[data-mods-tab=\"modrinth\"]", 20s);
  ASSERT_TRUE(tab.ok()) << tab.error();
  auto install = page.click("#mr-results [data-mr-install]", 20s);
  ASSERT_TRUE(install.ok()) << install.error();

  // All three must hold together: a count of 1, an entry for the jar in the installed list, and
  // the install tag on the search result naming the file.
  auto shown = page.wait_for(
      "document.getElementById('mods-installed-count').textContent === '1' && "
      "document.querySelector('#mods-installed-list [data-file=\"sodium-fabric-0.6.jar\"]') !== null && "
      "(document.querySelector('#mr-results .mr-tag--installed')?.textContent || '').includes('sodium-fabric-0.6.jar')",
      20s);
  EXPECT_TRUE(shown.ok()) << shown.error();
  // The instance folder is built from id, type and uuid: 1.21.4_Fabric_inst_e2e.
  const fs::path installed = sandbox.home() / ".morvadi" / "instances" / "1.21.4_Fabric_inst_e2e" / "mods" / "sodium-fabric-0.6.jar";
  ASSERT_TRUE(fs::exists(installed));
  EXPECT_EQ(testkit::read_file(installed), jar);
  // Exactly one download, so the install fetched the jar only once.
  EXPECT_EQ(modrinth.download_requests(), 1u);
  // On failure it saves a screenshot and prints the debug log, if one exists.
  if (HasFailure()) {
    (void)page.save_screenshot(testkit::binary_dir() / "e2e-failures" / "ModsManagerInstallsAMod.png");
    if (fs::exists(sandbox.debug_log())) std::cout << "debug log:\n" << testkit::read_file(sandbox.debug_log());
  }
}

}  // namespace
