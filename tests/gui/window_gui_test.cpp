// The launcher's frameless window on a real display with a window manager: the page learns when the
// window is maximised and restored (its own maximise button turns into a restore button).
#include <gtest/gtest.h>

#include <vector>

#include "platform/gui.h"
#include "platform/process.h"
#include "platform/ui_loop.h"
#include "platform/window.h"

namespace {

using namespace std::chrono_literals;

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
