#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/image.h"
#include "platform/process.h"
#include "support/test_support.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testkit::tool_output;
using testkit::wait_until;

std::string find_window() {
  const std::string out = tool_output({"xdotool", "search", "--onlyvisible", "--name", "^Zarno Launcher Kurulumu$"});
  return out.substr(0, out.find('\n'));
}

// The window's picture as the X server shows it.
image::Rgba screenshot(const std::string& window) {
  Result<image::Rgba> picture = image::decode_png(tool_output({"import", "-window", window, "png:-"}));
  return picture ? *picture : image::Rgba{};
}

std::array<int, 3> rgb_at(const image::Rgba& picture, int x, int y) {
  if (x >= picture.width || y >= picture.height) return {-1, -1, -1};
  const std::uint8_t* p = &picture.pixels[(static_cast<std::size_t>(y) * picture.width + x) * 4];
  return {p[0], p[1], p[2]};
}

constexpr std::array<int, 3> kBadgeGreen{0x10, 0xB9, 0x81};

void click(const std::string& window, int x, int y) {
  tool_output({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
}

// Where the stand-in launcher notes each start.
fs::path launch_log(const testkit::TempDir& home) { return home / "launches.log"; }

// The setup program for a user of its own (HOME in a temporary folder).
platform::SpawnOptions setup_for(const testkit::TempDir& home, std::vector<std::string> arguments = {}) {
  platform::SpawnOptions options;
  options.argv = {ZARNO_STANDIN_SETUP};
  options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
  options.env_set = {{"HOME", home.path().string()}, {"ZARNO_STANDIN_LOG", launch_log(home).string()}};
  options.env_unset = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CURRENT_DESKTOP"};
  return options;
}

TEST(SetupWindow, ClickOnInstallRunsTheFlowAndShowsTheFinishedScreen) {
  testkit::TempDir home;
  auto setup = platform::spawn(setup_for(home));
  ASSERT_TRUE(setup) << setup.error();
  std::string window;
  ASSERT_TRUE(wait_until([&] { return !(window = find_window()).empty(); }, 30s));

  // The welcome screen: its primary button, then the green badge of the finished screen.
  ASSERT_TRUE(wait_until([&] { return screenshot(window).width == 580; }, 10s));
  // Task bars and window switchers show the launcher's icon.
  const std::string icon = tool_output({"xprop", "-id", window, "_NET_WM_ICON"});
  EXPECT_NE(icon.find("Icon (64 x 64)"), std::string::npos) << icon.substr(0, 200);
  EXPECT_NE(rgb_at(screenshot(window), 290, 82), kBadgeGreen);
  click(window, 475, 398);
  EXPECT_TRUE(wait_until([&] { return rgb_at(screenshot(window), 290, 82) == kBadgeGreen; }, 30s));
  const fs::path folder = home.path() / ".local/share/Zarno Launcher";
  EXPECT_TRUE(fs::exists(folder / "zarno-launcher"));
  EXPECT_TRUE(fs::exists(folder / "uninstall"));

  // "Kapat" ends the program with 0 and starts nothing, although the launch box is ticked.
  click(window, 340, 398);
  std::optional<platform::ExitStatus> ended;
  EXPECT_TRUE(wait_until([&] { return (ended = (*setup)->try_wait()).has_value(); }, 20s));
  if (!ended) {
    (*setup)->kill();
    return;
  }
  EXPECT_EQ(ended->code, 0);
  // A launcher started on the way out would note itself within moments.
  EXPECT_FALSE(wait_until([&] { return fs::exists(launch_log(home)); }, 500ms)) << testkit::read_file(launch_log(home));
}

// The folder chooser opens beside the window, which keeps answering the mouse meanwhile; the folder
// chosen there is where the installation goes.
TEST(SetupWindow, BrowseOpensTheFolderChooserWhileTheWindowKeepsPainting) {
  testkit::TempDir home;
  fs::create_directories(home / "start");
  fs::create_directories(home / "picked");
  auto setup = platform::spawn(setup_for(home, {"/dir=" + (home / "start").string(), "/nolaunch"}));
  ASSERT_TRUE(setup) << setup.error();
  std::string window;
  ASSERT_TRUE(wait_until([&] { return !(window = find_window()).empty(); }, 30s));
  ASSERT_TRUE(wait_until([&] { return screenshot(window).width == 580; }, 10s));

  click(window, 496, 255);  // "Gözat..."
  std::string chooser;
  ASSERT_TRUE(wait_until([&] {
    const std::string out = tool_output({"xdotool", "search", "--onlyvisible", "--name", "Kurulum Klasoru Secin"});
    chooser = out.substr(0, out.find('\n'));
    return !chooser.empty();
  }, 30s));

  // Moved aside (the user may), the chooser uncovers the window, which draws itself again, and the
  // secondary button lights up under the mouse while the chooser is open.
  tool_output({"xdotool", "windowmove", "--sync", chooser, "1100", "0"});
  EXPECT_TRUE(wait_until([&] { return rgb_at(screenshot(window), 290, 82) != std::array<int, 3>{0, 0, 0}; }, 10s));
  const std::array<int, 3> plain = rgb_at(screenshot(window), 330, 386);
  tool_output({"xdotool", "mousemove", "--window", window, "330", "386"});
  EXPECT_TRUE(wait_until([&] { return rgb_at(screenshot(window), 330, 386) != plain; }, 10s))
      << "the window did not repaint while the chooser was open";

  // Typed into the chooser's location field; Return chooses the folder.
  tool_output({"xdotool", "windowfocus", "--sync", chooser});
  tool_output({"xdotool", "key", "--window", chooser, "ctrl+l"});
  tool_output({"xdotool", "type", "--delay", "20", (home / "picked").string() + "/"});
  tool_output({"xdotool", "key", "Return"});
  EXPECT_TRUE(wait_until([&] {
    return tool_output({"xdotool", "search", "--onlyvisible", "--name", "Kurulum Klasoru Secin"}).empty();
  }, 20s));

  click(window, 475, 398);
  EXPECT_TRUE(wait_until([&] { return rgb_at(screenshot(window), 290, 82) == kBadgeGreen; }, 30s));
  EXPECT_TRUE(fs::exists(home / "picked/zarno-launcher"));
  EXPECT_FALSE(fs::exists(home / "start/zarno-launcher"));
  click(window, 340, 398);
  std::optional<platform::ExitStatus> ended;
  EXPECT_TRUE(wait_until([&] { return (ended = (*setup)->try_wait()).has_value(); }, 20s));
  if (!ended) (*setup)->kill();
}

TEST(SetupWindow, CloseButtonIsRefusedWhileTheFlowRuns) {
  testkit::TempDir home;
  platform::SpawnOptions silent = setup_for(home, {"/S", "/nolaunch"});
  Result<platform::CapturedRun> installed = platform::run_captured(silent, 60s);
  ASSERT_TRUE(installed && installed->status.code == 0);
  // A running launcher holds the update in its first step for 2.5 s.
  platform::SpawnOptions launcher;
  launcher.argv = {(home.path() / ".local/share/Zarno Launcher/zarno-launcher").string()};
  launcher.env_set = {{"ZARNO_STANDIN_STAY_MS", "60000"}};
  auto running = platform::spawn(launcher);
  ASSERT_TRUE(running);

  auto setup = platform::spawn(setup_for(home, {"/nolaunch"}));
  ASSERT_TRUE(setup) << setup.error();
  std::string window;
  ASSERT_TRUE(wait_until([&] { return !(window = find_window()).empty(); }, 30s));
  ASSERT_TRUE(wait_until([&] { return screenshot(window).width == 580; }, 10s));
  click(window, 475, 398);
  click(window, 549, 25);
  EXPECT_FALSE(wait_until([&] { return (*setup)->try_wait().has_value(); }, 300ms)) << "the window closed during the flow";
  EXPECT_TRUE(wait_until([&] { return rgb_at(screenshot(window), 290, 82) == kBadgeGreen; }, 30s));
  click(window, 549, 25);  // now it closes
  std::optional<platform::ExitStatus> ended;
  EXPECT_TRUE(wait_until([&] { return (ended = (*setup)->try_wait()).has_value(); }, 20s));
  if (!ended) (*setup)->kill();
  (*running)->kill();
  (*running)->wait();
}

}  // namespace
