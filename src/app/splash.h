// The splash: a small card with a glow, the logo, an animated progress bar and a status line,
// shown while the page loads. The renderer is pure; the window lives on the UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/image.h"
#include "platform/text.h"

namespace splash {

struct Layout {
  double scale = 1.0;
  int width = 0;  // screen pixels
  int height = 0;
  // The window's size in the window system's units: with a scale factor of 2 a unit is two
  // pixels, so the window is half the painted size there (rounded up, so the card is whole).
  int window_width = 0;
  int window_height = 0;
};

// scale = dpi / 96 clamped to 1 ... 2.25 (96 when the dpi is unknown); size 420 x 276 scaled. The
// dpi counts screen pixels, so it already includes the scale factor.
Layout layout_for_dpi(double dpi, int scale_factor = 1);

// The glow card with the logo resized into it (Lanczos-3); rendered once.
image::Rgba render_backdrop(const Layout& layout, const std::optional<image::Rgba>& logo);

const char* status_text(std::uint32_t frame);
// The bar's filled share at a frame: 20 % at 0, 94 % from frame 55 on.
double progress_at(std::uint32_t frame);

// Frame f: the backdrop with the bar, the title and the status line drawn by draw_text.
image::Rgba render_frame(const image::Rgba& backdrop, const Layout& layout, std::uint32_t frame,
                         const platform::TextDrawer& draw_text);

// Closes the splash window at most once, from any thread; dropping the handle closes it too.
class SplashHandle {
 public:
  SplashHandle() = default;
  SplashHandle(SplashHandle&&) = default;
  SplashHandle& operator=(SplashHandle&&) noexcept;
  SplashHandle(const SplashHandle&) = delete;
  SplashHandle& operator=(const SplashHandle&) = delete;
  ~SplashHandle();

  void close();
  bool closed() const;

  struct State;

 private:
  friend SplashHandle spawn_splash();
  std::shared_ptr<State> state_;
};

// Shows the splash (UI thread, after the display is open). Without a window it still returns a handle.
SplashHandle spawn_splash();

}  // namespace splash
