// The launcher's main window: frameless, hidden until the page is ready, centred on its monitor.
#pragma once

#include <memory>
#include <optional>

#include "common/result.h"
#include "platform/window.h"

namespace main_window {

inline constexpr int kWidth = 1280;
inline constexpr int kHeight = 720;

struct Rect {
  long long x = 0, y = 0, width = 0, height = 0;
};

struct Point {
  long long x = 0, y = 0;
};

platform::WindowSpec spec(std::optional<image::Rgba> icon);

// In physical pixels: where a kWidth x kHeight logical window goes on a monitor of this scale.
Point centred_origin(const Rect& monitor, double scale);

// Builds the hidden window and centres it on its monitor.
Result<std::unique_ptr<platform::Window>> build(std::optional<image::Rgba> icon);

}  // namespace main_window
