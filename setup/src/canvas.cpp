/*
 * Paints the setup window in software into a 4-byte-per-pixel buffer stored blue, green, red,
 * alpha. Canvas::create clamps the scale, builds the background once (a covering picture tinted
 * towards navy, or a flat colour) and decodes the logo at two sizes. Each frame starts as
 * copy_background, which copies those pixels and keeps a pointer to the canvas; every shape is
 * then reduced to per-pixel coverage and blended through blend_pixel, while text is only queued in
 * frame.texts with its size scaled and its weight set. Callers pass logical units that are
 * multiplied by the canvas scale, and to_rgba swaps the bytes into red-first order at the end.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace canvas {
namespace {

// Float to integer that saturates; not-a-number gives 0.
int to_int(double v) {
  // Saturates at the int limits, e.g. 1e12 gives INT_MAX.
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return static_cast<int>(v);
}

int floor_int(double v) { return to_int(std::floor(v)); }
int ceil_int(double v) { return to_int(std::ceil(v)); }
int round_int(double v) { return to_int(std::round(v)); }

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

std::uint32_t channel(Colour colour, int shift) { return (colour >> shift) & 0xFF; }

Colour with_channels(double r, double g, double b, double a) {
  auto cut = [](double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, 255.0)); };
  // Packs red into bits 0–7, green into 8–15, blue into 16–23 and alpha into 24–31; each value is
  // clamped to 0..255 and then truncated, so 300.7 gives 255 and 12.9 gives 12.
  return cut(r) | cut(g) << 8 | cut(b) << 16 | cut(a) << 24;
}

// The signed-distance geometry shared by the rounded shapes, in device pixels.
struct RoundedBox {
  // cx and cy are the centre, hw and hh the half sizes, rr the corner radius, and ex and ey the
  // half extents of the straight parts, all in device pixels.
  double cx, cy, hw, hh, rr, ex, ey;

  RoundedBox(float x, float y, float w, float h, float radius, double s)
      : cx((x + w / 2.0) * s), cy((y + h / 2.0) * s), hw(w * s / 2.0), hh(h * s / 2.0) {
    // The radius is capped at both half sides: w 40, h 10 and radius 8 at scale 1 give hw 20, hh
    // 5, rr 5, ex 15, ey 0, which is a pill shape.
    rr = std::min({radius * s, hw, hh});
    ex = std::max(hw - rr, 0.0);
    ey = std::max(hh - rr, 0.0);
  }

  double distance(double px, double py) const {
    const double qx = std::fabs(px - cx) - ex, qy = std::fabs(py - cy) - ey;
    // Signed distance to the inner rectangle shrunk by rr, negative inside; callers subtract it
    // from rr, so coverage rr - d + 0.5 is 1 well inside, 0.5 on the edge and 0 half a pixel
    // outside.
    return std::min(std::max(qx, qy), 0.0) + std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  }

  // Calls visit(column, row, pixel centre x, pixel centre y) over the box widened by margin.
  template <class Visit>
  void scan(double margin, Visit visit) const {
    // The bounds are inclusive and widened by the margin so the antialiased fringe is visited;
    // blend_pixel drops any pixels that fall off the canvas.
    const int c0 = floor_int(cx - hw - margin), c1 = ceil_int(cx + hw + margin);
    const int r0 = floor_int(cy - hh - margin), r1 = ceil_int(cy + hh + margin);
    for (int row = r0; row <= r1; ++row)
      for (int col = c0; col <= c1; ++col) visit(col, row, col + 0.5, row + 0.5);
  }
};

}  // namespace

LogoImage load_logo(std::string_view logo_png, float size) {
  Result<image::Rgba> decoded = image::decode_png(logo_png);
  // A PNG that fails to decode gives an empty logo, which blit_rgba then skips.
  if (!decoded) return {};
  // The side is at least 16 px: size 28 at scale 1 gives 28, and size 10 gives 16.
  const int side = std::max(round_int(size), 16);
  image::Rgba resized = image::resize_lanczos3(*decoded, side, side);
  return {static_cast<std::uint32_t>(side), static_cast<std::uint32_t>(side), std::move(resized.pixels)};
}

Canvas Canvas::create(float scale, const Artwork& artwork) {
  Canvas c;
  // A NaN scale becomes 1, and any scale is held within 1 to 3.
  c.scale = std::clamp(std::isnan(scale) ? 1.0f : scale, 1.0f, 3.0f);
  c.width = round_int(kLogicalWidth * c.scale);
  c.height = round_int(kLogicalHeight * c.scale);
  c.pixels.assign(static_cast<std::size_t>(c.width) * c.height * 4, 0);
  Result<image::Rgba> decoded = image::decode_png(artwork.background_png);
  if (!decoded) {
    for (std::size_t i = 0; i < c.pixels.size(); i += 4) {
      // Stored blue first, so this solid fallback is blue 26, green 15, red 10, fully opaque.
      c.pixels[i] = 26;
      c.pixels[i + 1] = 15;
      c.pixels[i + 2] = 10;
      c.pixels[i + 3] = 255;
    }
  } else {
    // Cover the window, crop the middle, then darken towards navy with a sky-blue glow near the top.
    const double iw = std::max(decoded->width, 1), ih = std::max(decoded->height, 1);
    // Taking the larger ratio makes the scaled picture cover both sides: 1000×500 onto 800×600
    // gives e 1.2, then 1200×600 with ox 200 and oy 0.
    const double e = std::max(c.width / iw, c.height / ih);
    const int nw = ceil_int(iw * e), nh = ceil_int(ih * e);
    const image::Rgba scaled = image::resize_triangle(*decoded, nw, nh);
    const int ox = std::max((nw - c.width) / 2, 0), oy = std::max((nh - c.height) / 2, 0);
    for (int y = 0; y < c.height; ++y) {
      // The weight of the navy tint grows from 0.76 at the top towards 0.96 at the bottom, e.g.
      // 0.86 at half height.
      const double k = std::min(0.96, 0.76 + 0.2 * y / c.height);
      for (int x = 0; x < c.width; ++x) {
        // Indices are clamped to the last row and column in case rounding left the scaled picture
        // smaller than the window.
        const std::size_t from =
            (static_cast<std::size_t>(std::min(y + oy, nh - 1)) * nw + std::min(x + ox, nw - 1)) * 4;
        const double fx = static_cast<double>(x) / c.width - 0.5, fy = static_cast<double>(y) / c.height - 0.1;
        // An elliptical falloff centred mid-width and a tenth of the way down: g is 1 at the
        // centre and 0 at and beyond the ellipse.
        const double g = std::max(0.0, 1.0 - std::sqrt(1.4 * fx * fx + 4 * fy * fy));
        const double glow = 0.24 * g * g;
        auto mix = [&](double navy, double bright, std::uint8_t picture) {
          return static_cast<std::uint8_t>(std::clamp(k * (navy + bright * glow) + (1 - k) * picture, 0.0, 255.0));
        };
        std::uint8_t* out = &c.pixels[(static_cast<std::size_t>(y) * c.width + x) * 4];
        // The picture's red, green and blue are written to bytes 2, 1 and 0 because the canvas is
        // stored blue first.
        out[2] = mix(9, 56, scaled.pixels[from]);
        out[1] = mix(14, 189, scaled.pixels[from + 1]);
        out[0] = mix(26, 248, scaled.pixels[from + 2]);
        out[3] = 255;
      }
    }
  }
  c.logo_small = load_logo(artwork.logo_png, 28 * c.scale);
  c.logo_large = load_logo(artwork.logo_png, 58 * c.scale);
  return c;
}

PaintFrame copy_background(const Canvas& canvas) {
  // The frame holds a pointer to the canvas, so the canvas must outlive every frame taken from it.
  PaintFrame frame{canvas.pixels, {}, &canvas};
  frame.texts.reserve(28);
  return frame;
}

void blend_pixel(PaintFrame& frame, int x, int y, Colour colour, float coverage) {
  const Canvas& c = *frame.canvas;
  if (coverage <= 0 || x < 0 || y < 0 || x >= c.width || y >= c.height) return;
  // The effective alpha is coverage times the colour's own alpha.
  const double a = coverage * (channel(colour, 24) / 255.0);
  // Below 0.002 the change is at most about half a level (0.002 × 255), so the pixel is left as it
  // is.
  if (a <= 0.002) return;
  std::uint8_t* p = &frame.pixels[(static_cast<std::size_t>(y) * c.width + x) * 4];
  auto mix = [a](std::uint32_t source, std::uint8_t old) {
    // A plain linear blend: source 200 over old 100 at a = 0.25 gives 125.
    return static_cast<std::uint8_t>(std::clamp(std::lround(source * a + old * (1 - a)), 0L, 255L));
  };
  p[0] = mix(channel(colour, 16), p[0]);
  p[1] = mix(channel(colour, 8), p[1]);
  p[2] = mix(channel(colour, 0), p[2]);
  p[3] = 255;
}

void fill_rect(PaintFrame& frame, float x, float y, float w, float h, Colour colour) {
  const double s = frame.canvas->scale;
  // Edges are rounded outward, so partly covered pixels are filled fully: x 1.2, w 2 at scale 1.5
  // span 1.8 to 4.8 and fill columns 1 to 4.
  const int x0 = floor_int(x * s), y0 = floor_int(y * s), x1 = ceil_int((x + w) * s), y1 = ceil_int((y + h) * s);
  for (int row = std::max(y0, 0); row < std::min(y1, frame.canvas->height); ++row)
    for (int col = std::max(x0, 0); col < std::min(x1, frame.canvas->width); ++col) blend_pixel(frame, col, row, colour, 1);
}

void fill_circle(PaintFrame& frame, float cx, float cy, float r, Colour colour) {
  const double s = frame.canvas->scale, x = cx * s, y = cy * s, radius = r * s;
  // A 2-pixel margin around the radius covers the antialiased edge.
  for (int row = floor_int(y - radius - 2); row <= ceil_int(y + radius + 2); ++row)
    for (int col = floor_int(x - radius - 2); col <= ceil_int(x + radius + 2); ++col) {
      const double d = std::hypot(col + 0.5 - x, row + 0.5 - y);
      // Coverage ramps over one pixel around the radius, measured from each pixel centre.
      blend_pixel(frame, col, row, colour, static_cast<float>(clamp01(radius - d + 0.5)));
    }
}

void fill_rounded_rect(PaintFrame& frame, float x, float y, float w, float h, float radius, Colour colour) {
  const RoundedBox box(x, y, w, h, radius, frame.canvas->scale);
  box.scan(2, [&](int col, int row, double px, double py) {
    blend_pixel(frame, col, row, colour, static_cast<float>(clamp01(box.rr - box.distance(px, py) + 0.5)));
  });
}

void fill_rounded_rect_gradient(PaintFrame& frame, float x, float y, float w, float h, float radius, Colour left,
                                Colour right) {
  const double s = frame.canvas->scale;
  const RoundedBox box(x, y, w, h, radius, s);
  box.scan(2, [&](int col, int row, double px, double py) {
    const double coverage = clamp01(box.rr - box.distance(px, py) + 0.5);
    if (coverage <= 0) return;
    // u runs from 0 at the left edge to 1 at the right; the floor of 1 guards against a zero
    // width.
    const double u = clamp01((px - x * s) / std::max(w * s, 1.0));
    auto at = [&](int shift) { return std::round((1 - u) * channel(left, shift) + u * channel(right, shift)); };
    // The blended alpha scales the coverage, so the colour itself is passed as opaque.
    const double alpha = std::floor(std::clamp(at(24), 0.0, 255.0));
    blend_pixel(frame, col, row, with_channels(at(0), at(8), at(16), 255),
                static_cast<float>(alpha / 255.0 * coverage));
  });
}

void stroke_rounded_rect(PaintFrame& frame, float x, float y, float w, float h, float radius, float thickness,
                         Colour colour) {
  const RoundedBox box(x, y, w, h, radius, frame.canvas->scale);
  // t is half the thickness in device pixels, at least 0.45.
  const double t = std::max(thickness * frame.canvas->scale / 2.0, 0.45);
  box.scan(2 + t, [&](int col, int row, double px, double py) {
    const double sd = box.distance(px, py) - box.rr;
    // The band peaks at depth t inside the outline: with t 1, coverage is 1 at sd -1 and 0.5 at
    // both sd 0 and sd -2, so the stroke lies inside the shape's edge.
    blend_pixel(frame, col, row, colour, static_cast<float>(clamp01(t - std::fabs(sd + t) + 0.5)));
  });
}

void draw_line(PaintFrame& frame, float x1, float y1, float x2, float y2, float thickness, Colour colour) {
  const double s = frame.canvas->scale;
  const double ax = x1 * s, ay = y1 * s, bx = x2 * s, by = y2 * s;
  const double m = std::max(thickness * s / 2.0, 0.5);
  // The tiny floor on the squared length keeps a zero-length line from dividing by zero, so it
  // draws a dot.
  const double dx = bx - ax, dy = by - ay, length2 = std::max(dx * dx + dy * dy, 0.0001);
  for (int row = floor_int(std::min(ay, by) - m - 2); row <= ceil_int(std::max(ay, by) + m + 2); ++row)
    for (int col = floor_int(std::min(ax, bx) - m - 2); col <= ceil_int(std::max(ax, bx) + m + 2); ++col) {
      const double px = col + 0.5, py = row + 0.5;
      // Projects the pixel centre onto the segment and clamps it to the end points, which rounds
      // the line's ends.
      const double t = clamp01(((px - ax) * dx + (py - ay) * dy) / length2);
      const double dist = std::hypot(px - (ax + t * dx), py - (ay + t * dy));
      blend_pixel(frame, col, row, colour, static_cast<float>(clamp01(m - dist + 0.5)));
    }
}

void draw_check_mark(PaintFrame& frame, float cx, float cy, float size, Colour colour) {
  // The stroke is at least 1.6 logical pixels thick however small the mark is.
  const float e = size / 2, thickness = std::max(0.19f * size, 1.6f);
  draw_line(frame, cx - 0.65f * e, cy + 0.04f * e, cx - 0.14f * e, cy + 0.52f * e, thickness, colour);
  // The second stroke starts where the first one ends, so the two join at the mark's low point.
  draw_line(frame, cx - 0.14f * e, cy + 0.52f * e, cx + 0.72f * e, cy - 0.44f * e, thickness, colour);
}

void blit_rgba(PaintFrame& frame, const std::vector<std::uint8_t>& rgba, int width, int height, int x, int y) {
  if (rgba.empty() || width <= 0 || height <= 0) return;
  // A buffer too short for width × height × 4 bytes is skipped rather than read past its end.
  if (rgba.size() < static_cast<std::size_t>(width) * height * 4) return;
  for (int i = 0; i < height; ++i)
    for (int k = 0; k < width; ++k) {
      const std::uint8_t* p = &rgba[(static_cast<std::size_t>(i) * width + k) * 4];
      // The source is red first; its alpha becomes the coverage and the colour is passed as
      // opaque.
      blend_pixel(frame, x + k, y + i, with_channels(p[0], p[1], p[2], 255), p[3] / 255.0f);
    }
}

void draw_logo(PaintFrame& frame, float x, float y) {
  const Canvas& c = *frame.canvas;
  blit_rgba(frame, c.logo_small.pixels, static_cast<int>(c.logo_small.width), static_cast<int>(c.logo_small.height),
            round_int(x * c.scale), round_int(y * c.scale));
}

void draw_logo_centered(PaintFrame& frame, float x, float y) {
  const Canvas& c = *frame.canvas;
  const int w = static_cast<int>(c.logo_large.width), h = static_cast<int>(c.logo_large.height);
  // The logo is centred by subtracting half its pixel size from the rounded device position.
  blit_rgba(frame, c.logo_large.pixels, w, h, round_int(x * c.scale) - w / 2, round_int(y * c.scale) - h / 2);
}

void draw_border(PaintFrame& frame) {
  const int w = frame.canvas->width, h = frame.canvas->height;
  for (int col = 0; col < w; ++col) {
    // The top row takes a different colour from the other three edges; the corners are blended by
    // both loops.
    blend_pixel(frame, col, 0, hex(0x38BDF8, 38), 1);
    blend_pixel(frame, col, h - 1, hex(0x94A3B8, 30), 1);
  }
  for (int row = 0; row < h; ++row) {
    blend_pixel(frame, 0, row, hex(0x94A3B8, 30), 1);
    blend_pixel(frame, w - 1, row, hex(0x94A3B8, 30), 1);
  }
}

void push_text(PaintFrame& frame, std::string_view text, float x, float y, float w, float h, float size, Colour colour,
               TextAlign align) {
  // Only the size is scaled to device pixels; x, y, w and h stay in logical units, and the weight
  // is fixed at 600.
  frame.texts.push_back({std::string(text), x, y, w, h, size * frame.canvas->scale, 600, colour, align});
}

void push_text_aligned(PaintFrame& frame, std::string_view text, float x, float y, float w, float h, float size,
                       bool bold, Colour colour, TextAlign align) {
  frame.texts.push_back({std::string(text), x, y, w, h, size * frame.canvas->scale, bold ? 700 : 400, colour, align});
}

image::Rgba to_rgba(const PaintFrame& frame) {
  image::Rgba out{frame.canvas->width, frame.canvas->height, frame.pixels};
  // Swapping bytes 0 and 2 of each pixel turns the blue-first store into red-first RGBA.
  for (std::size_t i = 0; i + 3 < out.pixels.size(); i += 4) std::swap(out.pixels[i], out.pixels[i + 2]);
  return out;
}

}  // namespace canvas
