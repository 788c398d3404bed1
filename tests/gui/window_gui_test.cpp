// The launcher's frameless window on a real display: as main_window builds it, and with a window
// manager, the page learns when the window is maximised and restored (its own maximise button turns
// into a restore button).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_window.h"
#include "common/image.h"
#include "platform/gui.h"
#include "platform/process.h"
#include "platform/ui_loop.h"
#include "platform/window.h"
#include "support/test_support.h"

namespace {

using namespace std::chrono_literals;

using testkit::tool_output;

// The X id of the shown window of this title, else empty.
std::string shown_window(const std::string& title) {
  const std::string out = tool_output({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
  return out.substr(0, out.find('\n'));
}

// The window's colour in its middle as the X server shows it, as "r,g,b".
std::string centre_colour(const std::string& window) {
  Result<image::Rgba> picture = image::decode_png(tool_output({"import", "-window", window, "png:-"}));
  if (!picture || picture->width == 0) return "no picture";
  const std::size_t at = (static_cast<std::size_t>(picture->height / 2) * picture->width + picture->width / 2) * 4;
  return std::to_string(picture->pixels[at]) + "," + std::to_string(picture->pixels[at + 1]) + "," +
         std::to_string(picture->pixels[at + 2]);
}

// One "name: value" line of a tool's report.
std::string line_with(const std::string& report, const std::string& name) {
  const std::size_t at = report.find(name);
  if (at == std::string::npos) return {};
  return report.substr(at, report.find('\n', at) - at);
}

TEST(MainWindow, IsBuiltFramelessHiddenDarkAndCentredOnItsMonitor) {
  ASSERT_TRUE(platform::init_gui().ok());
  auto window = main_window::build(std::nullopt);
  ASSERT_TRUE(window.ok()) << window.error();
  platform::process_pending_ui_events();
  EXPECT_FALSE((*window)->state().visible);
  EXPECT_EQ(shown_window("Zarno Launcher"), "") << "shown before the page is ready";

  (*window)->show();
  std::string id;
  ASSERT_TRUE(platform::run_ui_loop_until([&] { return !(id = shown_window("Zarno Launcher")).empty(); }, 10s));
  // Frameless: the window manager is asked for no decorations at all.
  EXPECT_EQ(line_with(tool_output({"xprop", "-id", id, "_MOTIF_WM_HINTS"}), "_MOTIF_WM_HINTS"),
            "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x2, 0x0, 0x0, 0x0, 0x0");
  const std::string hints = tool_output({"xprop", "-id", id, "WM_NORMAL_HINTS"});
  EXPECT_NE(hints.find("program specified minimum size: 1024 by 620"), std::string::npos) << hints;

  const platform::MonitorArea monitor = (*window)->monitor();
  ASSERT_EQ(monitor.scale, 1.0) << "the display under test has no scaling";
  const std::string placed = tool_output({"xwininfo", "-id", id});
  EXPECT_EQ(line_with(placed, "Absolute upper-left X:"),
            "Absolute upper-left X:  " + std::to_string(monitor.x + (monitor.width - 1280) / 2));
  EXPECT_EQ(line_with(placed, "Absolute upper-left Y:"),
            "Absolute upper-left Y:  " + std::to_string(monitor.y + (monitor.height - 720) / 2));
  EXPECT_EQ(line_with(placed, "Width:"), "Width: 1280");
  EXPECT_EQ(line_with(placed, "Height:"), "Height: 720");

  // Dark before any page draws in it. A picture takes longer than the loop's tick, which would keep the
  // redraw (of lower priority) waiting: what is pending is handled before each picture.
  std::string colour;
  EXPECT_TRUE(platform::run_ui_loop_until(
      [&] {
        platform::process_pending_ui_events();
        return (colour = centre_colour(id)) == "11,14,20";
      },
      10s))
      << colour;
}

TEST(MainWindow, ReportsBeingMaximisedAndRestored) {
  ASSERT_TRUE(platform::init_gui().ok());
  // Maximising is the window manager's work; without one the request goes unanswered.
  platform::SpawnOptions manager;
  manager.argv = {"openbox", "--sm-disable"};
  auto openbox = platform::spawn(manager);
  ASSERT_TRUE(openbox.ok()) << openbox.error();

  platform::WindowSpec spec;
  spec.title = "Zarno maximise";
  spec.width = 480;
  spec.height = 320;
  auto window = platform::create_window(spec);
  ASSERT_TRUE(window.ok()) << window.error();
  std::vector<bool> reported;
  (*window)->on_maximize_change([&](bool maximized) { reported.push_back(maximized); });
  (*window)->show();

  // Asked again until the window manager has taken the window over.
  bool maximized = false;
  for (int attempt = 0; attempt < 10 && !maximized; ++attempt) {
    (*window)->toggle_maximize();
    maximized = platform::run_ui_loop_until([&] { return !reported.empty() && reported.back(); }, 1s);
  }
  EXPECT_TRUE(maximized);
  EXPECT_TRUE((*window)->state().maximized);

  (*window)->toggle_maximize();
  EXPECT_TRUE(platform::run_ui_loop_until([&] { return !reported.back(); }, 10s));
  EXPECT_EQ(reported, (std::vector<bool>{true, false}));

  window->reset();
  (*openbox)->kill();
  (*openbox)->wait();
}

}  // namespace
