// The setup window: its state, the seven screens, hit-testing and clicks, the flows on a worker
// thread and the progress animation. The window itself (X11) sits behind WindowHost.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "canvas.h"
#include "payload.h"
#include "setup_types.h"

namespace setup_ui {

namespace fs = std::filesystem;

inline constexpr std::string_view kVersion = "2.7.3";
inline constexpr std::string_view kWindowTitle = "Zarno Launcher Kurulumu";
inline constexpr int kTimerMilliseconds = 28;

enum class SetupScreen : std::uint8_t {
  Welcome = 0,
  Installing = 1,
  InstallDone = 2,
  UninstallConfirm = 3,
  Uninstalling = 4,
  Uninstalled = 5,
  Error = 6,
};

enum class HitId : std::uint8_t {
  NoControl = 0,
  DragArea = 1,
  MinimizeButton = 2,
  CloseButton = 3,
  BrowseButton = 4,
  DesktopShortcutBox = 5,
  StartMenuShortcutBox = 6,
  LaunchAfterInstallBox = 7,
  PrimaryButton = 8,
  SecondaryButton = 9,
};

// Worker to window: the worker pushes, the window takes everything waiting.
struct EventChannel {
  std::mutex lock;
  std::deque<installer::WorkerEvent> queue;
};

struct SetupWindowState {
  std::shared_ptr<EventChannel> events;  // present while a flow runs
  canvas::Canvas canvas;
  fs::path install_dir;
  std::string progress_text;
  std::string error_text;
  std::string size_label;  // the installation's size, "~11 MB"
  std::optional<installer::InstallSummary> summary;
  unsigned step = 0;
  float shown_percent = 0;
  bool existing_install = false;
  bool webview_present = false;
  bool desktop_shortcut = true;
  bool start_menu_shortcut = true;
  bool launch_after_install = true;
  bool picking_folder = false;  // the folder chooser is open: the screen waits for its answer
  SetupScreen screen = SetupScreen::Welcome;
  SetupScreen back_screen = SetupScreen::Welcome;
  HitId hover = HitId::NoControl;
  std::uint8_t target_percent = 0;
  installer::Payload payload;
};

// What the screens ask of the window and the system.
class WindowHost {
 public:
  virtual ~WindowHost() = default;
  virtual void repaint() = 0;
  virtual void minimise() = 0;
  // Lets the window manager move the window while the button is held.
  virtual void begin_drag() = 0;
  virtual void close() = 0;
  virtual void start_timer() = 0;
  virtual void stop_timer() = 0;
  // A function any thread may call to wake the window so that it drains the channel.
  virtual std::function<void()> waker() = 0;
  // Runs a flow's thread body away from the window's thread.
  virtual void run_worker(std::function<void()> body) = 0;
  // Opens the folder chooser without holding up the window; the answer (nothing when cancelled)
  // comes to chosen later, on the window's thread.
  virtual void pick_folder(const fs::path& current, std::function<void(std::optional<fs::path>)> chosen) = 0;
  virtual bool has_existing_install(const fs::path& folder) = 0;
  virtual void launch(const fs::path& folder) = 0;
};

// Logical point to control; every bound inclusive, first match wins.
HitId hit_test(SetupScreen screen, float x, float y);
// The close button and the window manager's close are refused while a flow runs.
// While the folder chooser is open only moving and minimising the window work.
bool may_close(const SetupWindowState& state);
void handle_click(SetupWindowState& state, HitId hit, WindowHost& host);
// Returns true when the hover changed (the window repaints then).
bool handle_mouse_move(SetupWindowState& state, float x, float y);
void start_install(SetupWindowState& state, WindowHost& host);
void start_uninstall(SetupWindowState& state, WindowHost& host);
// Applies every waiting event in order; after a finish event the channel is dropped and the
// timer stopped.
void drain_worker_events(SetupWindowState& state, WindowHost& host);
// One timer tick of the progress animation: a quarter of the way to the target.
void animation_step(SetupWindowState& state, WindowHost& host);

// --- Screens

// One complete frame of the current screen, texts included.
canvas::PaintFrame paint_screen(const SetupWindowState& state);
void draw_footer_buttons(canvas::PaintFrame& frame, HitId hover, std::string_view note, std::string_view secondary,
                         std::string_view primary, bool danger);
void draw_checkbox_row(canvas::PaintFrame& frame, float x, float y, float w, float h, bool checked,
                       std::string_view label, bool hovered);
// At most max characters: the first min(max / 3, 10), "..." and the end.
std::string shorten_path(const fs::path& path, std::size_t max);
// The shown percent as the number on screen: rounded, 0 to 100.
int percent_number(float shown_percent);

}  // namespace setup_ui
