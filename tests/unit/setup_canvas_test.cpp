/*
 * Exercises the canvas painter: pixel blending, anti-aliased shapes, picture resampling, canvas
 * sizing, text layout and PNG output. Each test copies a canvas background into a PaintFrame and
 * draws on that copy, so the shared canvas is never touched. Frame pixels take four bytes each, in
 * blue, green, red, alpha order, row by row over the canvas width; the canvas is 580 by 440 at
 * scale 1. Shapes are painted at once, while texts are queued and drawn only by render_texts, so
 * queued text lands above shapes painted after it.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "canvas.h"
#include "common/image.h"
#include "support/test_support.h"

namespace {

using canvas::Canvas;
using canvas::hex;
using canvas::PaintFrame;
using canvas::TextAlign;

// A canvas without pictures: the plain navy fallback (red 10, green 15, blue 26).
const Canvas& plain_canvas() {
  // Built on first use and shared by every test that copies from it.
  static const Canvas c = Canvas::create(1, {});
  return c;
}

std::array<int, 3> rgb_at(const PaintFrame& frame, int x, int y) {
  // Blue comes first, so the channels are read in reverse. Pixel (3, 4) starts at byte (4 x 580 +
  // 3) x 4 = 9292.
  const std::uint8_t* p = &frame.pixels[(static_cast<std::size_t>(y) * frame.canvas->width + x) * 4];
  return {p[2], p[1], p[0]};
}

constexpr std::array<int, 3> kNavy{10, 15, 26};

TEST(SetupCanvas, BlendingRuleAtSeveralOpacities) {
  struct Case {
    std::uint32_t opacity;
    std::array<int, 3> expected;
  };
  // Each channel moves from the background toward white by opacity/255 and is rounded to nearest.
  // Red 10 + 245 x 128/255 = 132.98 gives 133, and opacity 1 adds 0.96 to red, enough to round up
  // to 11.
  const Case cases[] = {
      {0, kNavy},
      {1, {11, 16, 27}},  // a = 0.0039 already blends
      {128, {133, 135, 141}},
      {255, {255, 255, 255}},
  };
  for (const Case& c : cases) {
    PaintFrame frame = canvas::copy_background(plain_canvas());
    canvas::blend_pixel(frame, 3, 4, hex(0xFFFFFF, c.opacity), 1);
    EXPECT_EQ(rgb_at(frame, 3, 4), c.expected) << "opacity " << c.opacity;
    // The alpha byte stays 255 at every opacity; 580 is the frame width at scale 1.
    EXPECT_EQ(frame.pixels[(4 * 580 + 3) * 4 + 3], 255);
  }
}

TEST(SetupCanvas, PixelsOutsideTheFrameAreSkippedWithoutWrapping) {
  PaintFrame frame = canvas::copy_background(plain_canvas());
  const std::vector<std::uint8_t> before = frame.pixels;
  // Off-frame coordinates are dropped, not wrapped: x = 580 on row 0 would otherwise land on the
  // first pixel of row 1.
  canvas::blend_pixel(frame, -1, 0, hex(0xFFFFFF), 1);
  canvas::blend_pixel(frame, 580, 0, hex(0xFFFFFF), 1);
  canvas::blend_pixel(frame, 0, 440, hex(0xFFFFFF), 1);
  EXPECT_EQ(frame.pixels, before);
  // A disc mostly off the top-left corner still covers the corner and nothing on the far edges.
  canvas::fill_circle(frame, 0, 0, 5, hex(0xFFFFFF));
  EXPECT_EQ(rgb_at(frame, 0, 0), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(rgb_at(frame, 579, 0), kNavy);
  EXPECT_EQ(rgb_at(frame, 0, 439), kNavy);
}

// Coverage of single pixels at the edges of shapes, read back from white drawn on black-ish navy:
// the red channel is 10 + 245 x coverage.
double coverage_at(const PaintFrame& frame, int x, int y) { return (rgb_at(frame, x, y)[0] - 10) / 245.0; }

TEST(SetupCanvas, ShapeEdgePixels) {
  struct Case {
    const char* name;
    void (*draw)(PaintFrame&);
    int x, y;
    double coverage;
  };
  // Rectangles are not anti-aliased: one spanning 2.5 to 4.5 fully covers pixels 2 to 4 and stops
  // before ceil(4.5) = 5. The disc of radius 4 reaches pixel (13, 9) at distance 3.54, giving
  // 0.96, but not (14, 10) at 4.53.
  const Case cases[] = {
      {"line middle", [](PaintFrame& f) { canvas::draw_line(f, 2, 5, 8, 5, 2, hex(0xFFFFFF)); }, 5, 5, 1},
      {"line just outside", [](PaintFrame& f) { canvas::draw_line(f, 2, 5, 8, 5, 2, hex(0xFFFFFF)); }, 5, 6, 0},
      {"line round end", [](PaintFrame& f) { canvas::draw_line(f, 2, 5, 8, 5, 2, hex(0xFFFFFF)); }, 8, 5,
       1.5 - std::hypot(0.5, 0.5)},
      {"dot of a zero-length line", [](PaintFrame& f) { canvas::draw_line(f, 5, 5, 5, 5, 2, hex(0xFFFFFF)); }, 4, 4,
       1.5 - std::hypot(0.5, 0.5)},
      {"disc edge", [](PaintFrame& f) { canvas::fill_circle(f, 10, 10, 4, hex(0xFFFFFF)); }, 13, 9,
       4.5 - std::hypot(3.5, 0.5)},
      {"disc outside", [](PaintFrame& f) { canvas::fill_circle(f, 10, 10, 4, hex(0xFFFFFF)); }, 14, 10, 0},
      {"rect has hard edges", [](PaintFrame& f) { canvas::fill_rect(f, 2.5f, 2.5f, 2, 2, hex(0xFFFFFF)); }, 2, 2, 1},
      {"rect ends at ceil", [](PaintFrame& f) { canvas::fill_rect(f, 2.5f, 2.5f, 2, 2, hex(0xFFFFFF)); }, 5, 4, 0},
      {"rounded corner cut", [](PaintFrame& f) { canvas::fill_rounded_rect(f, 0, 0, 20, 20, 8, hex(0xFFFFFF)); }, 0,
       0, 0},
      {"rounded side full", [](PaintFrame& f) { canvas::fill_rounded_rect(f, 0, 0, 20, 20, 8, hex(0xFFFFFF)); }, 0,
       10, 1},
      {"outline band inside the edge",
       [](PaintFrame& f) { canvas::stroke_rounded_rect(f, 0, 0, 20, 20, 4, 1, hex(0xFFFFFF)); }, 10, 0, 1},
      {"outline leaves the middle",
       [](PaintFrame& f) { canvas::stroke_rounded_rect(f, 0, 0, 20, 20, 4, 1, hex(0xFFFFFF)); }, 10, 2, 0},
  };
  for (const Case& c : cases) {
    PaintFrame frame = canvas::copy_background(plain_canvas());
    c.draw(frame);
    // The tolerance is one step of the red channel.
    EXPECT_NEAR(coverage_at(frame, c.x, c.y), c.coverage, 1.0 / 245) << c.name;
  }
}

TEST(SetupCanvas, CapsuleAndCircleFromLargeRadii) {
  PaintFrame capsule = canvas::copy_background(plain_canvas());
  // A radius of 50 on a 40 by 10 rectangle is cut to 5, half the short side, which makes a
  // capsule. A 20 by 20 rectangle with radius 10 must match the disc pixel for pixel.
  canvas::fill_rounded_rect(capsule, 10, 10, 40, 10, 50, hex(0xFFFFFF));
  PaintFrame circle = canvas::copy_background(plain_canvas());
  canvas::fill_rounded_rect(circle, 10, 10, 20, 20, 10, hex(0xFFFFFF));
  PaintFrame disc = canvas::copy_background(plain_canvas());
  canvas::fill_circle(disc, 20, 20, 10, hex(0xFFFFFF));
  EXPECT_EQ(circle.pixels, disc.pixels);
  // The capsule's ends are half discs of radius 5.
  EXPECT_EQ(coverage_at(capsule, 10, 10), 0);
  EXPECT_EQ(coverage_at(capsule, 30, 10), 1);
}

TEST(SetupCanvas, GradientRunsLeftToRight) {
  PaintFrame frame = canvas::copy_background(plain_canvas());
  // Colour is picked at each pixel centre. x = 0 sits 0.5/100 of the way along, so red is 255 x
  // 0.995 = 253.7, rounded to 254, and blue 1.3, rounded to 1.
  canvas::fill_rounded_rect_gradient(frame, 0, 0, 100, 10, 0, hex(0xFF0000), hex(0x0000FF));
  EXPECT_EQ(rgb_at(frame, 0, 5), (std::array<int, 3>{254, 0, 1}));
  EXPECT_EQ(rgb_at(frame, 99, 5), (std::array<int, 3>{1, 0, 254}));
}

TEST(SetupCanvas, BorderCornerTakesTopThenSideColour) {
  PaintFrame frame = canvas::copy_background(plain_canvas());
  canvas::draw_border(frame);
  PaintFrame expected = canvas::copy_background(plain_canvas());
  // Replaying two blends on the corner pixel, top colour first, gives the border's result, so the
  // corner is painted twice in that order. The interior at (5, 5) is untouched.
  canvas::blend_pixel(expected, 0, 0, hex(0x38BDF8, 38), 1);
  canvas::blend_pixel(expected, 0, 0, hex(0x94A3B8, 30), 1);
  EXPECT_EQ(rgb_at(frame, 0, 0), rgb_at(expected, 0, 0));
  EXPECT_NE(rgb_at(frame, 0, 0), kNavy);
  EXPECT_EQ(rgb_at(frame, 5, 5), kNavy);
}

TEST(SetupCanvas, CheckerResampledWithBothFilters) {
  // A 2 by 2 checker, black at top left and bottom right.
  const image::Rgba checker{2, 2, {0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255}};
  // Triangle: each new pixel mixes its two nearest source pixels 3:1.
  const image::Rgba linear = image::resize_triangle(checker, 4, 4);
  // Column 1 samples the source at 0.25: 0.75 x 0 + 0.25 x 255 = 63.75, rounded to 64. Column 0
  // falls before the first centre and is clamped to black.
  const int expected_row0[] = {0, 64, 191, 255};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(linear.pixels[x * 4], expected_row0[x]) << x;
  EXPECT_EQ(linear.pixels[(4 + 1) * 4], 96);  // 0.75 x 63.75 + 0.25 x 191.25
  // Lanczos: the corners keep their colours and black and white stay mirror images.
  const image::Rgba sharp = image::resize_lanczos3(checker, 4, 4);
  EXPECT_EQ(sharp.pixels[0], 0);
  EXPECT_EQ(sharp.pixels[3 * 4], 255);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_NEAR(sharp.pixels[(y * 4 + x) * 4], 255 - sharp.pixels[(y * 4 + 3 - x) * 4], 1) << x << "," << y;
  // Shrunk to one pixel the checker is mid grey.
  EXPECT_EQ(image::resize_lanczos3(checker, 1, 1).pixels[0], 128);
  // The average 127.5 rounds up to 128 with this filter as well.
  EXPECT_EQ(image::resize_triangle(checker, 1, 1).pixels[0], 128);
}

// The scale is clamped to 1..3, so 0.5 gives the scale-1 sizes and 5 those of scale 3. Sizes are
// rounded: the large logo at 1.25 is 58 x 1.25 = 72.5, which becomes 73.
TEST(SetupCanvas, SizesFollowTheClampedScale) {
  const std::string background = testkit::read_file(std::filesystem::path(ZARNO_SOURCE_DIR) / "ui/bg.png");
  const std::string logo = testkit::read_file(std::filesystem::path(ZARNO_SOURCE_DIR) / "ui/logo.png");
  struct Case {
    float scale;
    int width, height;
    unsigned small, large;
  };
  const Case cases[] = {{1, 580, 440, 28, 58}, {1.25f, 725, 550, 35, 73}, {3, 1740, 1320, 84, 174},
                        {0.5f, 580, 440, 28, 58}, {5, 1740, 1320, 84, 174}};
  for (const Case& c : cases) {
    const Canvas made = Canvas::create(c.scale, {background, logo});
    EXPECT_EQ(made.width, c.width) << c.scale;
    EXPECT_EQ(made.height, c.height) << c.scale;
    EXPECT_EQ(made.logo_small.width, c.small) << c.scale;
    EXPECT_EQ(made.logo_large.height, c.large) << c.scale;
    EXPECT_EQ(made.pixels.size(), static_cast<std::size_t>(c.width) * c.height * 4);
  }
}

TEST(SetupCanvas, UndecodablePicturesLeaveAPlainWindowAndNoLogos) {
  // Neither picture decodes, which leaves the plain navy canvas, and drawing the absent logos
  // changes nothing.
  const Canvas c = Canvas::create(1, {"not a png", "nor this"});
  PaintFrame frame = canvas::copy_background(c);
  canvas::draw_logo(frame, 20, 10);
  canvas::draw_logo_centered(frame, 290, 86);
  for (int y : {0, 100, 439})
    for (int x : {0, 290, 579}) EXPECT_EQ(rgb_at(frame, x, y), kNavy);
}

TEST(SetupCanvas, LogoIsBlendedByItsAlpha) {
  // An empty background string leaves the navy fallback, so every changed pixel comes from the
  // logo; all of them must lie in the 28-pixel square at (20, 10).
  const Canvas c = Canvas::create(1, {"", testkit::read_file(std::filesystem::path(ZARNO_SOURCE_DIR) / "ui/logo.png")});
  PaintFrame frame = canvas::copy_background(c);
  canvas::draw_logo(frame, 20, 10);
  int changed = 0;
  for (int y = 0; y < 440; ++y)
    for (int x = 0; x < 580; ++x) {
      if (rgb_at(frame, x, y) == kNavy) continue;
      ++changed;
      EXPECT_TRUE(x >= 20 && x < 48 && y >= 10 && y < 38) << x << "," << y;
    }
  EXPECT_GT(changed, 0);
}

// --- Text

struct FixedText {
  const char* text;
  // Width of the rectangle the text must fit.
  float width;
  float size;
  int weight;
};

// Each text must measure within its width and lay out as one unbroken line, so wording that grows
// past its rectangle fails here.
TEST(SetupCanvasText, FixedTextsFitTheirRectangles) {
  const FixedText texts[] = {
      {"ZARNO NETWORK", 220, 13, 700},
      {"Zarno Launcher Güncelleme", 520, 21, 700},
      {"Mevcut kurulum bulundu — v2.7.3 sürümüne güncellenecek", 520, 12, 400},
      {"v2.7.3   •   ~69 MB", 162, 10.5f, 600},
      {"✓  WebView2 Runtime hazır", 186, 10.5f, 600},
      {"!  WebView2 otomatik kurulacak", 186, 10.5f, 600},
      {"Mevcut kurulum klasörü algılandı", 276, 9.5f, 600},
      {"Kurulum tamamlandığında Zarno Launcher'ı başlat", 354, 11, 400},
      {"%APPDATA%\\.morvadi verileriniz korunur", 266, 9.8f, 400},
      {"GÜNCELLE & KUR  →", 154, 11.5f, 700},
      {"BAŞLAT VE BİTİR  →", 154, 11.5f, 700},
      {"KALDIRMAYI BAŞLAT", 154, 11.5f, 700},
      {"Kurulum devam ederken lütfen bekleyin — dosyalar kopyalanıyor...", 524, 10.5f, 400},
      {"Masaüstü ve Başlat Menüsü kısayolları eklendi", 350, 10.5f, 400},
      {"Kısayol oluşturulmadı (kurulum kaydı yazıldı)", 350, 10.5f, 400},
      {"• Uygulamalar menüsü girdileri, kurulum kaydı ve zarno:// protokolü temizlenir.", 472, 11, 400},
      {"Zarno Launcher Kaldırılsın mı?", 520, 20, 700},
      {"Launcher çekirdeği ve simgesi çıkarılıyor", 445, 11, 600},
  };
  for (const FixedText& t : texts) {
    const float measured = canvas::measure_text(t.text, t.size, t.weight);
    EXPECT_GT(measured, 0) << t.text;
    EXPECT_LE(measured, t.width) << t.text;
    const canvas::TextItem item{t.text, 0, 0, t.width, 30, t.size, t.weight, 0, TextAlign::Left};
    const canvas::TextLayout layout = canvas::layout_text(item, 1);
    ASSERT_EQ(layout.lines.size(), 1u);
    EXPECT_EQ(layout.lines[0].text, t.text);
  }
}

// In all three alignments, an overlong single line is cut and ends in "..." so that it fits 120
// pixels. The right edge may pass x + width by at most half a pixel.
TEST(SetupCanvasText, TooLongSingleLineEndsInEllipsisInsideItsRectangle) {
  for (TextAlign align : {TextAlign::Left, TextAlign::Center, TextAlign::Right}) {
    const canvas::TextItem item{"Zarno Launcher Kurulumu & Güncelleme", 10, 0, 120, 20, 13, 700, 0, align};
    const canvas::TextLayout layout = canvas::layout_text(item, 1);
    ASSERT_EQ(layout.lines.size(), 1u);
    const canvas::TextLine& line = layout.lines[0];
    EXPECT_TRUE(line.text.ends_with("...")) << line.text;
    EXPECT_TRUE(line.text.starts_with("Zarno Launcher")) << line.text;
    EXPECT_LE(line.width, 120);
    EXPECT_GE(line.x, 10);
    EXPECT_LE(line.x + line.width, 130.5f);
  }
}

// The 120-letter path cannot fit in 472 pixels, so it is split between characters. The newline
// forces a break, and blanks at breaks are dropped, which the comparison undoes by removing every
// blank from both sides.
TEST(SetupCanvasText, WrappingBreaksWordsLinesAndLongPaths) {
  const std::string path = "/home/kullanici/" + std::string(120, 'x') + "/zarno-launcher";
  const std::string message = "Dosya silinemedi (" + path + "): izin yok\nikinci satir";
  const canvas::TextItem item{message, 54, 198, 472, 114, 11.5f, 400, 0, TextAlign::WrapLeft};
  const canvas::TextLayout layout = canvas::layout_text(item, 1);
  ASSERT_GE(layout.lines.size(), 3u);
  std::string joined;
  for (const canvas::TextLine& line : layout.lines) {
    EXPECT_LE(line.width, 472) << line.text;
    joined += line.text;
  }
  // Nothing is lost: the long path is split between characters, the blanks at breaks dropped.
  std::string without_breaks = message;
  std::erase(without_breaks, '\n');
  std::string joined_no_blanks = joined, expected_no_blanks = without_breaks;
  std::erase(joined_no_blanks, ' ');
  std::erase(expected_no_blanks, ' ');
  EXPECT_EQ(joined_no_blanks, expected_no_blanks);
  EXPECT_EQ(layout.lines.back().text, "ikinci satir");
  // The parenthesised path does not fit after "silinemedi", so it starts a new line instead of
  // being split there.
  EXPECT_EQ(layout.lines[0].text, "Dosya silinemedi");
}

TEST(SetupCanvasText, TextIsDrawnAboveShapesAndClippedToItsRectangle) {
  PaintFrame frame = canvas::copy_background(plain_canvas());
  const std::string many_lines = "bir iki üç dört beş altı yedi sekiz dokuz on on bir on iki on üç on dört";
  // Text is queued first, the black rectangle is painted over the area, and only then does
  // render_texts draw the text. White therefore shows above the black, and nowhere outside 10..70
  // by 10..30.
  canvas::push_text_aligned(frame, many_lines, 10, 10, 60, 20, 12, false, hex(0xFFFFFF), TextAlign::WrapLeft);
  canvas::fill_rect(frame, 0, 0, 100, 100, hex(0x000000));
  canvas::render_texts(frame);
  int white_inside = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      const bool inside = x >= 10 && x < 70 && y >= 10 && y < 30;
      if (!inside) {
        EXPECT_EQ(rgb_at(frame, x, y), (std::array<int, 3>{0, 0, 0})) << x << "," << y;
      } else if (rgb_at(frame, x, y)[0] > 128) {
        ++white_inside;
      }
    }
  EXPECT_GT(white_inside, 20);
}

TEST(SetupCanvas, FrameWrittenAsPngReadsBack) {
  PaintFrame frame = canvas::copy_background(plain_canvas());
  canvas::fill_circle(frame, 100, 100, 40, hex(0x38BDF8, 200));
  canvas::push_text(frame, "Gözat...", 454, 239, 84, 32, 11, hex(0xE2E8F0), TextAlign::Center);
  canvas::render_texts(frame);
  // to_rgba reorders the frame into red-first bytes, and the PNG round trip must return the same
  // bytes and size.
  const image::Rgba picture = canvas::to_rgba(frame);
  EXPECT_EQ(picture.pixels[0], 10);  // red first in RGBA
  EXPECT_EQ(picture.pixels[2], 26);
  Result<std::string> png = image::encode_png(picture);
  ASSERT_TRUE(png) << png.error();
  Result<image::Rgba> back = image::decode_png(*png);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 580);
  EXPECT_EQ(back->height, 440);
  EXPECT_EQ(back->pixels, picture.pixels);
}

}  // namespace
