// Decoding PNG, BMP and ICO pictures to RGBA pixels, resampling them, and writing PNG.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace image {

// 8-bit RGBA, rows from top to bottom, no padding; alpha not premultiplied.
struct Rgba {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

// A PNG file.
Result<Rgba> decode_png(std::string_view bytes);
// A BMP file.
Result<Rgba> decode_bmp(std::string_view bytes);

struct Size {
  int width = 0;
  int height = 0;
};
// The size a PNG or BMP file declares, read from its header without decoding the pixels; nullopt
// for other bytes.
std::optional<Size> png_size(std::string_view bytes);
std::optional<Size> bmp_size(std::string_view bytes);

// An ICO file: its largest image, whether stored as PNG or as a 1, 4, 8, 24 or 32-bit bitmap
// with its transparency mask.
Result<Rgba> decode_ico(std::string_view bytes);

// Three-lobe Lanczos resampling to the given size (both at least 1), on premultiplied alpha so
// that transparent pixels do not bleed their colour into the edges.
Rgba resize_lanczos3(const Rgba& source, int width, int height);
// The same with a triangle (linear) filter.
Rgba resize_triangle(const Rgba& source, int width, int height);

// The picture as a PNG file.
Result<std::string> encode_png(const Rgba& picture);

}  // namespace image
