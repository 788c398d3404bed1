// The native file chooser asked for from a worker thread, as the page's invoke workers do.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_dialog.h"
#include "platform/gui.h"
#include "platform/process.h"
#include "platform/ui_loop.h"
#include "support/test_support.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using testkit::tool_output;

// The chooser's window once it is shown, else empty.
std::string wait_for_window(const std::string& title_pattern, std::chrono::seconds timeout) {
  std::string out;
  testkit::wait_until(
      [&] {
        out = tool_output({"xdotool", "search", "--onlyvisible", "--name", title_pattern});
        return !out.empty();
      },
      timeout);
  return out.substr(0, out.find('\n'));
}

TEST(FileDialog, AWorkerWaitsForTheChooserWhileTheLoopKeepsRunningAndACancelChoosesNothing) {
  ASSERT_TRUE(platform::init_gui().ok());
  std::atomic<bool> answered = false;
  std::vector<fs::path> chosen = {"not answered"};
  std::thread worker([&] {
    chosen = platform::choose_files("Mod Dosyalarını Seç (.jar)", {"Minecraft Mods", {"*.jar"}});
    answered = true;
  });

  std::atomic<bool> loop_served_while_open = false;
  std::atomic<bool> window_seen = false;
  std::thread user([&] {
    const std::string window = wait_for_window("^Mod Dosyalar", 20s);
    if (window.empty()) return;
    window_seen = true;
    platform::post_to_ui_thread([&] { loop_served_while_open = !answered; });
    testkit::wait_until([&] { return loop_served_while_open.load(); }, 2s);
    // Keys sent to a window are ignored by GTK; a focused window gets them as typed.
    tool_output({"xdotool", "windowfocus", "--sync", window});
    tool_output({"xdotool", "key", "Escape"});
  });

  const bool done = platform::run_ui_loop_until([&] { return answered.load(); }, 30s);
  user.join();
  if (!done) {
    worker.detach();  // still waiting for a dialog nobody can close; the process ends with the test run
    FAIL() << "the chooser never answered (window seen: " << window_seen << ")";
  }
  worker.join();
  EXPECT_TRUE(window_seen);
  EXPECT_TRUE(loop_served_while_open);
  EXPECT_TRUE(chosen.empty());
}

}  // namespace
