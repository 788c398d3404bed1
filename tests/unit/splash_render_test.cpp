/*
 * Checks the splash screen's drawing functions. layout_for_dpi sizes the picture from the DPI and
 * sizes the window from the picture and the scale factor. render_backdrop paints the glow, border
 * and optional logo once. render_frame starts each frame from that backdrop, adds the progress
 * bar, and hands each text to a callback. no_text skips text drawing, and a recording callback
 * captures what would be drawn.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/splash.h"

namespace {

// Returns the address of pixel (x, y) in a row-major RGBA buffer of four bytes per pixel; x and y
// must lie inside the picture. The index is widened to size_t before multiplying so large pictures
// do not overflow int.
const std::uint8_t* at(const image::Rgba& picture, int x, int y) {
  return &picture.pixels[(static_cast<std::size_t>(y) * picture.width + x) * 4];
}

void no_text(image::Rgba&, const platform::TextSpec&) {}

TEST(SplashRender, ScaleFollowsTheDpiWithinItsLimits) {
  struct Case {
    double dpi;
    double scale;
    int width, height;
  };
  // Scale is dpi / 96 with a floor of 1. For example, 240 dpi gives 2.25, so 420 × 2.25 = 945 and
  // 276 × 2.25 = 621. Both 72 and 0 stay at 1.
  const Case cases[] = {{96, 1.0, 420, 276}, {144, 1.5, 630, 414}, {240, 2.25, 945, 621},
                        {72, 1.0, 420, 276}, {0, 1.0, 420, 276},   {120, 1.25, 525, 345}};
  for (const auto& c : cases) {
    auto layout = splash::layout_for_dpi(c.dpi);
    EXPECT_DOUBLE_EQ(layout.scale, c.scale) << c.dpi;
    EXPECT_EQ(layout.width, c.width) << c.dpi;
    EXPECT_EQ(layout.height, c.height) << c.dpi;
  }
}

TEST(SplashRender, WindowSizeCountsTheScaleFactorOnce) {
  struct Case {
    double dpi;  // screen pixels per inch, the factor included
    int factor;
    int width, height, window_width, window_height;
  };
  // The window is the picture divided by the factor, rounded half up: 945 / 2 = 472.5 → 473 and
  // 621 / 2 = 310.5 → 311. A factor of 0 leaves the window at the picture size.
  const Case cases[] = {{96, 1, 420, 276, 420, 276},  {192, 2, 840, 552, 420, 276}, {144, 1, 630, 414, 630, 414},
                        {288, 2, 945, 621, 473, 311}, {288, 3, 945, 621, 315, 207}, {96, 0, 420, 276, 420, 276}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dpi << " dpi at factor " << c.factor);
    auto layout = splash::layout_for_dpi(c.dpi, c.factor);
    EXPECT_EQ(layout.width, c.width);
    EXPECT_EQ(layout.height, c.height);
    EXPECT_EQ(layout.window_width, c.window_width);
    EXPECT_EQ(layout.window_height, c.window_height);
  }
}

TEST(SplashRender, BackdropGlowsAroundItsCentreWithALighterBorder) {
  auto layout = splash::layout_for_dpi(96);
  auto backdrop = splash::render_backdrop(layout, std::nullopt);
  ASSERT_EQ(backdrop.pixels.size(), 420u * 276u * 4u);
  // Glow centre (210, 93.84): g close to 1, so blue about 72 + 22.
  const auto* centre = at(backdrop, 210, 94);
  EXPECT_EQ(centre[2], 93);
  EXPECT_EQ(centre[1], 47);
  EXPECT_EQ(centre[0], 27);
  EXPECT_EQ(centre[3], 255);
  // Near a corner the glow has faded: interior RGB(10, 15, 25); the border is lightened to RGB(18, 26, 42).
  const auto* inner = at(backdrop, 1, 274);
  const auto* border = at(backdrop, 0, 275);
  EXPECT_EQ((std::vector<int>{inner[0], inner[1], inner[2]}), (std::vector<int>{10, 15, 25}));
  EXPECT_EQ((std::vector<int>{border[0], border[1], border[2]}), (std::vector<int>{18, 26, 42}));
}

TEST(SplashRender, LogoIsResizedAndPlacedAboveTheTitle) {
  image::Rgba logo{4, 4, std::vector<std::uint8_t>(4 * 4 * 4, 0)};
  for (std::size_t i = 0; i < logo.pixels.size(); i += 4) {
    logo.pixels[i] = 255;  // opaque red
    logo.pixels[i + 3] = 255;
  }
  auto layout = splash::layout_for_dpi(96);
  auto with_logo = splash::render_backdrop(layout, logo);
  auto without = splash::render_backdrop(layout, std::nullopt);
  // 88 x 88 at ((420 - 88) / 2, 44) = (166, 44).
  EXPECT_EQ(at(with_logo, 210, 88)[0], 255);
  EXPECT_EQ(at(with_logo, 166, 44)[0], 255);
  EXPECT_EQ(at(with_logo, 253, 131)[0], 255);
  EXPECT_EQ(at(with_logo, 165, 88)[0], at(without, 165, 88)[0]);
  EXPECT_EQ(at(with_logo, 210, 132)[0], at(without, 210, 132)[0]);
}

TEST(SplashRender, BarFillsFromTwentyToNinetyFourPercent) {
  // Progress starts at 0.2, reaches 0.94 at frame 55 and stays there for later frames.
  EXPECT_DOUBLE_EQ(splash::progress_at(0), 0.2);
  EXPECT_DOUBLE_EQ(splash::progress_at(55), 0.94);
  EXPECT_DOUBLE_EQ(splash::progress_at(500), 0.94);
  auto layout = splash::layout_for_dpi(96);
  auto backdrop = splash::render_backdrop(layout, std::nullopt);
  // Bar: 232 x 6 at left 94, top 200; the middle row is not cut by the rounded ends.
  auto filled_columns = [&](std::uint32_t frame) {
    auto picture = splash::render_frame(backdrop, layout, frame, no_text);
    int count = 0;
    for (int i = 0; i < 232; ++i) {
      const auto* px = at(picture, 94 + i, 203);
      if (px[2] >= 235 && px[0] >= 37 && px[1] >= 99) ++count;  // the fill colour, perhaps highlighted
    }
    return count;
  };
  // F = 46.4 px at frame 0 and 218.08 px from frame 55 on; the last 1.5 px fade out, so columns up to
  // F - 1.5 are fully filled.
  EXPECT_EQ(filled_columns(0), 45);
  EXPECT_EQ(filled_columns(55), 217);
  EXPECT_EQ(filled_columns(90), 217);
  // The track past the fill is the backdrop lightened.
  auto frame0 = splash::render_frame(backdrop, layout, 0, no_text);
  const auto* track = at(frame0, 94 + 200, 203);
  const auto* under = at(backdrop, 94 + 200, 203);
  // The track blends the backdrop toward white: 28.05 is 0.11 × 255, and the result is truncated
  // to an integer.
  EXPECT_EQ(track[2], static_cast<int>(0.89 * under[2] + 28.05));
  // Outside the bar nothing changes.
  EXPECT_EQ(at(frame0, 93, 203)[2], at(backdrop, 93, 203)[2]);
  EXPECT_EQ(at(frame0, 200, 199)[2], at(backdrop, 200, 199)[2]);
}

TEST(SplashRender, StatusTextChangesAtFrames18And42) {
  std::vector<platform::TextSpec> drawn;
  auto record = [&](image::Rgba&, const platform::TextSpec& spec) { drawn.push_back(spec); };
  auto layout = splash::layout_for_dpi(144);
  auto backdrop = splash::render_backdrop(layout, std::nullopt);
  // Each frame draws two texts, title then status, so four frames give eight specs and the odd
  // indexes hold the status lines.
  for (std::uint32_t frame : {17u, 18u, 41u, 42u}) (void)splash::render_frame(backdrop, layout, frame, record);
  ASSERT_EQ(drawn.size(), 8u);
  EXPECT_EQ(drawn[0].text, "ZARNO CLIENT");
  EXPECT_EQ(drawn[0].weight, 700);
  EXPECT_EQ(drawn[0].pixel_height, 33);  // max(round(22 x 1.5), 16)
  // At 144 dpi the 1.5 scale applies to the bands too: 228 = 152 × 1.5 and 276 = 184 × 1.5.
  EXPECT_EQ(drawn[0].band_top, 228);
  EXPECT_EQ(drawn[0].band_bottom, 276);
  EXPECT_EQ(drawn[1].text, "Başlatılıyor...");
  EXPECT_EQ(drawn[1].pixel_height, 20);  // round(19.5)
  EXPECT_EQ(drawn[1].band_top, 336);
  EXPECT_EQ(drawn[1].band_bottom, 378);
  EXPECT_EQ(drawn[1].families, "Segoe UI, sans-serif");
  EXPECT_EQ(drawn[3].text, "Arayüz ve modüller yükleniyor...");
  EXPECT_EQ(drawn[5].text, "Arayüz ve modüller yükleniyor...");
  EXPECT_EQ(drawn[7].text, "Neredeyse hazır...");
}

}  // namespace
