/*
 * Builds the launcher's frameless dark window from a fixed spec and centres it on the monitor it
 * opens on. build converts the monitor area to physical pixels, centred_origin computes the origin
 * there, and build divides the result back by the scale for move_to.
 */
#include "app/main_window.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace main_window {

namespace {

// Truncates toward zero and clamps to the 32-bit range, so that huge scaled sizes stay
// representable. For example, 1e12 becomes 2147483647.
long long saturated_int(double value) {
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  return static_cast<long long>(std::clamp(std::trunc(value), lo, hi));
}

}  // namespace

platform::WindowSpec spec(std::optional<image::Rgba> icon) {
  platform::WindowSpec s;
  s.title = "Zarno Launcher";
  s.width = kWidth;
  s.height = kHeight;
  s.min_width = 1024;
  s.min_height = 620;
  s.resizable = true;
  s.decorated = false;
  s.dark_theme = true;
  s.background = platform::Rgb{11, 14, 20};
  s.icon = std::move(icon);
  return s;
}

Point centred_origin(const Rect& monitor, double scale) {
  long long w = saturated_int(kWidth * scale);
  long long h = saturated_int(kHeight * scale);
  // Example: a 1920 x 1080 monitor at scale 1 gives (320, 180). At scale 1.5 the window is 1920 x
  // 1080, so both offsets are 0. A window larger than its monitor is pinned to the monitor's
  // corner, never placed at a negative offset.
  return Point{monitor.x + std::max(0LL, (monitor.width - w) / 2), monitor.y + std::max(0LL, (monitor.height - h) / 2)};
}

Result<std::unique_ptr<platform::Window>> build(std::optional<image::Rgba> icon) {
  auto window = platform::create_window(spec(std::move(icon)));
  if (!window) return window;
  // The window layer works in logical pixels; the placement rule is stated in physical ones.
  platform::MonitorArea area = (*window)->monitor();
  // An unknown or non-positive scale is treated as 1.
  double s = area.scale > 0 ? area.scale : 1.0;
  Rect physical{saturated_int(area.x * s), saturated_int(area.y * s), saturated_int(area.width * s),
                saturated_int(area.height * s)};
  Point origin = centred_origin(physical, s);
  (*window)->move_to(static_cast<int>(origin.x / s), static_cast<int>(origin.y / s));
  return window;
}

}  // namespace main_window
