/*
 * Checks that main_window::centred_origin centres a window on its monitor in physical pixels,
 * truncating odd halves and clamping offsets that would go negative to zero.
 */
#include <gtest/gtest.h>

#include "app/main_window.h"

namespace {

TEST(MainWindow, CentresOnItsMonitorInPhysicalPixels) {
  struct Case {
    main_window::Rect monitor;
    double scale;
    long long x, y;
  };
  // Every row fits a 1280 by 720 window scaled by the factor: (1920 - 1280) / 2 = 320, and on the
  // monitor at x = 1920 the offset 640 gives 2560.
  const Case cases[] = {
      {{0, 0, 1920, 1080}, 1.0, 320, 180},
      {{0, 0, 1920, 1080}, 1.5, 0, 0},          // 1920 x 1080 physical: the offsets clamp to 0
      {{1920, -200, 2560, 1440}, 1.0, 2560, 160},
      {{0, 0, 1280, 720}, 2.0, 0, 0},
      {{0, 0, 0, 0}, 1.0, 0, 0},               // unreadable monitor
      {{0, 0, 1921, 1081}, 1.0, 320, 180},     // halves truncate
  };
  for (const auto& c : cases) {
    auto origin = main_window::centred_origin(c.monitor, c.scale);
    EXPECT_EQ(origin.x, c.x) << c.monitor.width << "@" << c.scale;
    EXPECT_EQ(origin.y, c.y) << c.monitor.height << "@" << c.scale;
  }
}

}  // namespace
