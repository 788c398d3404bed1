// The setup window's software canvas: a BGRA frame of the window's size, anti-aliased shapes
// with one blending rule, the two logo sizes, and queued texts drawn above every shape.
// Arguments are logical pixels of the 580 x 440 design unless they say device.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/image.h"
#include "common/result.h"

namespace canvas {

// Red in the lowest byte, then green, blue, and opacity in the top byte.
using Colour = std::uint32_t;

// #RRGGBB with an opacity.
constexpr Colour hex(std::uint32_t rgb, std::uint32_t opacity = 255) {
  return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16) | (opacity << 24);
}

inline constexpr float kLogicalWidth = 580;
inline constexpr float kLogicalHeight = 440;

struct LogoImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // RGBA, not premultiplied
};

// The pictures the canvas is built from: PNG files.
struct Artwork {
  std::string_view background_png;
  std::string_view logo_png;
};

struct Canvas {
  std::vector<std::uint8_t> pixels;  // the prepared background, BGRA with alpha 255
  LogoImage logo_small;
  LogoImage logo_large;
  int width = 0;
  int height = 0;
  float scale = 1;

  static Canvas create(float scale, const Artwork& artwork);
};

enum class TextAlign : std::uint8_t { Left = 0, Center = 1, Right = 2, WrapLeft = 3, WrapCenter = 4 };

struct TextItem {
  std::string text;  // UTF-8
  float x = 0, y = 0, w = 0, h = 0;  // logical
  float size = 0;  // device pixels
  int weight = 400;
  Colour colour = 0;
  TextAlign align = TextAlign::Left;
};

struct PaintFrame {
  std::vector<std::uint8_t> pixels;  // BGRA
  std::vector<TextItem> texts;
  const Canvas* canvas = nullptr;
};

LogoImage load_logo(std::string_view logo_png, float size);
PaintFrame copy_background(const Canvas& canvas);

void blend_pixel(PaintFrame& frame, int x, int y, Colour colour, float coverage);
void fill_rect(PaintFrame& frame, float x, float y, float w, float h, Colour colour);
void fill_circle(PaintFrame& frame, float cx, float cy, float r, Colour colour);
void fill_rounded_rect(PaintFrame& frame, float x, float y, float w, float h, float radius, Colour colour);
void fill_rounded_rect_gradient(PaintFrame& frame, float x, float y, float w, float h, float radius, Colour left,
                                Colour right);
void stroke_rounded_rect(PaintFrame& frame, float x, float y, float w, float h, float radius, float thickness,
                         Colour colour);
void draw_line(PaintFrame& frame, float x1, float y1, float x2, float y2, float thickness, Colour colour);
void draw_check_mark(PaintFrame& frame, float cx, float cy, float size, Colour colour);
void blit_rgba(PaintFrame& frame, const std::vector<std::uint8_t>& rgba, int width, int height, int x, int y);
void draw_logo(PaintFrame& frame, float x, float y);
void draw_logo_centered(PaintFrame& frame, float x, float y);
void draw_border(PaintFrame& frame);
void push_text(PaintFrame& frame, std::string_view text, float x, float y, float w, float h, float size, Colour colour,
               TextAlign align);
void push_text_aligned(PaintFrame& frame, std::string_view text, float x, float y, float w, float h, float size,
                       bool bold, Colour colour, TextAlign align);

// --- Text (FreeType with fontconfig's DejaVu Sans Condensed)

// One line of a laid-out text, with its pen position in device pixels.
struct TextLine {
  std::string text;
  float x = 0;
  float baseline = 0;
  float width = 0;
};

struct TextLayout {
  std::vector<TextLine> lines;
  // The device rectangle the text is clipped to.
  int left = 0, top = 0, right = 0, bottom = 0;
};

// Width in device pixels of one line of text at the size (device pixels) and weight.
float measure_text(std::string_view text, float size, int weight);
// Where an item's lines go: single-line kinds are cut with "..." when they do not fit; the wrapping
// kinds break at blanks, at line feeds, and inside a word too long for a line.
TextLayout layout_text(const TextItem& item, float scale);
// Draws the queued texts onto the frame's pixels, in queue order; the frame is then complete.
void render_texts(PaintFrame& frame);

// The frame's pixels as an RGBA picture (for PNG output).
image::Rgba to_rgba(const PaintFrame& frame);

}  // namespace canvas
