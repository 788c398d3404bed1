// Top-level windows of the launcher (the main window and the splash).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/image.h"
#include "common/result.h"

namespace platform {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

struct WindowSpec {
  std::string title;
  int width = 0;  // logical pixels
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool resizable = true;
  bool decorated = false;
  bool keep_above = false;
  bool skip_taskbar = false;
  bool dark_theme = true;
  Rgb background;
  std::optional<image::Rgba> icon;
};

// A monitor in logical pixels and its scale (physical = logical x scale).
struct MonitorArea {
  int x = 0, y = 0, width = 0, height = 0;
  double scale = 1.0;
};

struct WindowState {
  bool visible = false;  // false while mapped unseen
  bool minimized = false;
  bool maximized = false;
  bool focused = false;
  int x = 0, y = 0, width = 0, height = 0;  // logical pixels
};

// Only the UI thread calls these.
class Window {
 public:
  virtual ~Window() = default;
  // Visible and focused; a minimised window stays minimised.
  virtual void show() = 0;
  // Mapped out of the user's sight (off-screen, and transparent where a compositor draws), so a web
  // view in it paints its first frame; show() and restore() bring it to where it was placed.
  virtual void map_unseen() = 0;
  // Un-minimised, visible and focused.
  virtual void restore() = 0;
  virtual void hide() = 0;
  virtual void minimize() = 0;
  virtual void toggle_maximize() = 0;
  // A native move as if the caption had been pressed, from the last pointer press in the window.
  virtual void start_drag() = 0;
  virtual void move_to(int x, int y) = 0;
  virtual MonitorArea monitor() const = 0;
  virtual WindowState state() const = 0;
  // Called when the user or the window manager asks the window to close; the window stays.
  virtual void on_close_request(std::function<void()> handler) = 0;
  // Called whenever the window becomes maximised (true) or leaves that state (false).
  virtual void on_maximize_change(std::function<void(bool maximized)> handler) = 0;
};

Result<std::unique_ptr<Window>> create_window(const WindowSpec& spec);

}  // namespace platform
