/*
 * Draws one line of text onto an RGBA picture with Pango over cairo, centred across the picture's
 * width and within a vertical band. The pixels are copied into a cairo ARGB32 image surface, the
 * text is drawn there, and the result is copied back. Cairo must be flushed before its data is
 * touched directly and marked dirty after, so the calls around each copy keep a fixed order.
 */
#include "platform/text.h"

#include <cairo.h>
#include <pango/pangocairo.h>

namespace platform {

namespace {

// RGBA <-> cairo's native-endian premultiplied ARGB; the pictures drawn on here are opaque.
void to_cairo(const image::Rgba& picture, unsigned char* data, int stride) {
  for (int y = 0; y < picture.height; ++y) {
    // Rows are reached through the surface's stride, which may be wider than width * 4.
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t* p = &picture.pixels[(static_cast<std::size_t>(y) * picture.width + x) * 4];
      // Example: RGBA (10, 20, 30, 255) becomes the word 0xFF0A141E.
      row[x] = (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    }
  }
}

void from_cairo(const unsigned char* data, int stride, image::Rgba& picture) {
  for (int y = 0; y < picture.height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    for (int x = 0; x < picture.width; ++x) {
      std::uint8_t* p = &picture.pixels[(static_cast<std::size_t>(y) * picture.width + x) * 4];
      p[0] = static_cast<std::uint8_t>(row[x] >> 16);
      p[1] = static_cast<std::uint8_t>(row[x] >> 8);
      // The alpha byte is not copied back, so the picture keeps its own alpha.
      p[2] = static_cast<std::uint8_t>(row[x]);
    }
  }
}

}  // namespace

void draw_text(image::Rgba& picture, const TextSpec& text) {
  // An empty picture or empty text leaves the picture as it is.
  if (picture.width <= 0 || picture.height <= 0 || text.text.empty()) return;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height);
  // A failed creation still returns a surface object, which must be destroyed; the picture stays
  // untouched.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return;
  }
  cairo_surface_flush(surface);
  to_cairo(picture, cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface));
  cairo_surface_mark_dirty(surface);
  cairo_t* cr = cairo_create(surface);

  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, text.families.c_str());
  pango_font_description_set_weight(font, static_cast<PangoWeight>(text.weight));
  // The size is in Pango units, so pixel_height is a height in pixels, not in points.
  pango_font_description_set_absolute_size(font, text.pixel_height * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, text.text.c_str(), -1);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  // Example: picture width 200 and text width 80 give x = 60; wider text gives a negative x and is
  // clipped on both sides.
  double x = (picture.width - w) / 2.0;
  // Example: a band from 100 to 140 and text height 20 give y = 110.
  double y = text.band_top + (text.band_bottom - text.band_top - h) / 2.0;
  cairo_set_source_rgb(cr, text.r / 255.0, text.g / 255.0, text.b / 255.0);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);

  pango_font_description_free(font);
  g_object_unref(layout);
  cairo_destroy(cr);
  // Pushes pending drawing into the data before it is read back.
  cairo_surface_flush(surface);
  from_cairo(cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface), picture);
  cairo_surface_destroy(surface);
}

}  // namespace platform
