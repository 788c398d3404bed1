// A borderless top-level window that shows a frame of BGRA pixels drawn by the program, for the
// setup program. One thread (the caller of run) owns it; only the waker may be used elsewhere.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace platform {

class PixelWindow {
 public:
  struct Handler {
    std::function<void(int x, int y)> mouse_move;    // device pixels inside the window
    std::function<void(int x, int y)> left_press;
    std::function<bool()> close_requested;           // the window manager's close; true lets it close
    std::function<void()> woken;                     // after the waker was called
    std::function<void()> tick;                      // the timer
    std::function<const std::vector<std::uint8_t>&()> frame;  // width x height BGRA pixels
  };

  // Nothing when no display can be reached.
  static std::unique_ptr<PixelWindow> connect();
  ~PixelWindow();
  PixelWindow(const PixelWindow&) = delete;
  PixelWindow& operator=(const PixelWindow&) = delete;

  // Device pixels per logical pixel from the display's Xft.dpi (96 is 1), kept within 1 to 3.
  float scale() const;
  // Centred on the screen, not resizable, without decorations.
  bool open(std::string_view title, std::string_view class_name, int width, int height);
  // The pictures task bars and window switchers show for the window: square RGBA images (not
  // premultiplied), several sizes of one icon.
  struct Icon {
    int size = 0;
    std::vector<std::uint8_t> rgba;
  };
  void set_icon(const std::vector<Icon>& sizes);
  // The window's id on the display, for dialogs that must stay above it.
  std::uintptr_t native_id() const;
  // Until close() is called from one of the handler's functions.
  void run(Handler& handler);

  void repaint();
  void minimise();
  // Hands the move to the window manager while the button that was last pressed is held.
  void begin_drag();
  void close();
  void set_hand_cursor(bool hand);
  void start_timer(int milliseconds);
  void stop_timer();
  // Thread-safe; harmless after the window is gone.
  std::function<void()> waker();

 private:
  struct Impl;
  explicit PixelWindow(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
