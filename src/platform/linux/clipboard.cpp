/*
 * Converts a 32-bit uncompressed bitmap with a 40-byte header into a GDK pixbuf and puts it on the
 * clipboard, touching GTK only on the UI thread. Off that thread, the conversion runs on the
 * caller, only the clipboard call is posted, and the caller waits up to five seconds for it.
 */
#include "platform/clipboard.h"

#include <gtk/gtk.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>

#include "platform/ui_loop.h"

namespace platform {

namespace {

constexpr std::size_t kHeaderBytes = 40;
// How long a request waits for the UI thread before the clipboard counts as unreachable.
constexpr auto kUiThreadWait = std::chrono::seconds(5);

// Reads four bytes as a little-endian unsigned value; the caller must already know that at+4 fits
// in bytes.
std::uint32_t u32_at(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return value;
}

std::uint16_t u16_at(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
}

using PixbufPtr = std::shared_ptr<GdkPixbuf>;

// The bitmap's pixels as an opaque RGBA pixbuf, top row first.
Result<PixbufPtr> pixbuf_from_dib(std::string_view dib) {
  const char* malformed = "Görüntü panoya aktarılamadı.";
  // The header must be 40 bytes long, its bit count at offset 14 must be 32, and its compression
  // field at offset 16 must be zero.
  if (dib.size() < kHeaderBytes || u32_at(dib, 0) != kHeaderBytes || u16_at(dib, 14) != 32 || u32_at(dib, 16) != 0) {
    return fail(malformed);
  }
  const auto width = static_cast<std::int32_t>(u32_at(dib, 4));
  const auto height = static_cast<std::int32_t>(u32_at(dib, 8));
  // The pixel bytes must be exactly width*height*4, so a 2x3 image needs 24 bytes after the
  // header; a negative height fails here, so top-down bitmaps are rejected.
  if (width < 1 || height < 1 || dib.size() - kHeaderBytes != static_cast<std::uint64_t>(width) * height * 4) {
    return fail(malformed);
  }
  GdkPixbuf* raw = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
  if (raw == nullptr) return fail("Pano belleği ayrılamadı.");
  PixbufPtr pixbuf(raw, g_object_unref);
  guchar* pixels = gdk_pixbuf_get_pixels(raw);
  const int stride = gdk_pixbuf_get_rowstride(raw);
  for (std::int32_t y = 0; y < height; ++y) {
    // Rows are stored bottom-up, so target row y reads source row height-1-y; each BGRA pixel
    // becomes RGB with alpha forced to 255.
    const char* source = dib.data() + kHeaderBytes + static_cast<std::size_t>(height - 1 - y) * width * 4;
    guchar* target = pixels + static_cast<std::size_t>(y) * stride;
    for (std::int32_t x = 0; x < width; ++x, source += 4, target += 4) {
      target[0] = static_cast<guchar>(source[2]);
      target[1] = static_cast<guchar>(source[1]);
      target[2] = static_cast<guchar>(source[0]);
      target[3] = 255;
    }
  }
  return pixbuf;
}

Status set_clipboard_image(const PixbufPtr& pixbuf) {
  if (gdk_display_get_default() == nullptr) return fail("Pano açılamadı.");
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (clipboard == nullptr) return fail("Pano açılamadı.");
  gtk_clipboard_set_image(clipboard, pixbuf.get());
  return ok_status();
}

}  // namespace

Status put_clipboard_bitmap(std::string_view dib) {
  auto pixbuf = pixbuf_from_dib(dib);
  if (!pixbuf) return fail(pixbuf.error());
  if (on_main_thread()) return set_clipboard_image(*pixbuf);
  // The promise is shared so the posted task can still set it after a caller that timed out has
  // returned.
  auto answer = std::make_shared<std::promise<Status>>();
  auto result = answer->get_future();
  post_to_ui_thread([answer, pixbuf = *pixbuf] { answer->set_value(set_clipboard_image(pixbuf)); });
  if (result.wait_for(kUiThreadWait) != std::future_status::ready) return fail("Pano açılamadı.");
  return result.get();
}

}  // namespace platform
