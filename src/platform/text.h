// Text drawn into RGBA pictures.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/image.h"

namespace platform {

struct TextSpec {
  std::string text;
  std::string families;  // comma-separated, tried in order, e.g. "Segoe UI, sans-serif"
  int weight = 400;
  int pixel_height = 12;
  std::uint8_t r = 0, g = 0, b = 0;
  int band_top = 0;  // centred horizontally over the whole width, vertically in the band
  int band_bottom = 0;
};

using TextDrawer = std::function<void(image::Rgba& picture, const TextSpec& text)>;

// Draws one line with the system's fonts (anti-aliased, over an opaque picture).
void draw_text(image::Rgba& picture, const TextSpec& text);

}  // namespace platform
