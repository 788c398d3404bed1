// A small undecorated, always-on-top window without a task-bar button that shows painted frames
// and can be dragged anywhere. Created and destroyed on the UI thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/image.h"
#include "common/result.h"

namespace platform {

struct SplashWindowSpec {
  std::string title;
  int width = 0;  // in the window system's units (pixels divided by the scale factor)
  int height = 0;
  int scale_factor = 1;  // screen pixels per unit; frames are painted in screen pixels
  std::chrono::milliseconds frame_interval{33};
  // Paints frame n (n counts timer ticks from 0).
  std::function<image::Rgba(std::uint32_t frame)> paint;
};

class SplashWindow {
 public:
  virtual ~SplashWindow() = default;  // destroys the window
};

// The screen's pixels per inch, the scale factor included (96 when unknown).
double screen_dpi();
// Screen pixels per window-system unit of the primary monitor (1 when unknown).
int screen_scale_factor();

// Centred on the primary screen.
Result<std::unique_ptr<SplashWindow>> create_splash_window(SplashWindowSpec spec);

}  // namespace platform
