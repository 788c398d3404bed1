/*
 * Copies a screenshot named by the client mod onto the desktop clipboard as a 32-bit bitmap. A
 * request's path goes through route_client_copy_image, which lets one copy run at a time, into
 * copy_screenshot. That function checks in order: the extension picks a Format, the path must
 * resolve to a regular file directly inside a "screenshots" folder under the game root, the file
 * size is capped, the header's declared size is checked before decoding, and the decoded size is
 * checked after. build_dib then lays the pixels out for the clipboard, and write_dib_to_clipboard
 * hands them to the platform layer.
 */
#include "server_api/copy_image.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>

#include "common/files.h"
#include "common/text.h"
#include "core/config.h"
#include "platform/clipboard.h"
#include "server_api/body_fields.h"

namespace server_api {

namespace {

namespace fs = std::filesystem;

// Each side is capped on its own as well as by kMaxCopyPixels; a 16384×2048 picture passes both,
// since its 33,554,432 pixels equal the pixel limit exactly.
constexpr int kMaxSide = 16384;
// Far above any compressed screenshot within the pixel limit.
constexpr std::uintmax_t kMaxFileBytes = 4 * kMaxCopyPixels + 1024 * 1024;

const char* const kNoScreenshot = "Geçerli bir ekran görüntüsü dosyası bulunamadı.";
const char* const kBadSize = "Geçersiz resim boyutu.";

// The image decoder picks the format by the file's extension.
struct Format {
  std::string_view extension;
  // Reads width and height from the file header without decoding; nullopt means the size is
  // unknown, so only the check after decoding applies, as for the jpg and jpeg entries.
  std::optional<image::Size> (*declared_size)(std::string_view);
  Result<image::Rgba> (*decode)(std::string_view);
};

// JPEG entries exist so a .jpg or .jpeg path passes the extension check, but decoding it always
// fails and the answer is a 500.
Result<image::Rgba> no_jpeg_decoder(std::string_view) { return fail("JPEG resimleri desteklenmiyor"); }
std::optional<image::Size> no_size(std::string_view) { return std::nullopt; }

// Matched against the lowercased extension, so "Shot.PNG" finds the "png" entry.
constexpr std::array<Format, 4> kFormats = {Format{"png", image::png_size, image::decode_png},
                                            Format{"jpg", no_size, no_jpeg_decoder},
                                            Format{"jpeg", no_size, no_jpeg_decoder},
                                            Format{"bmp", image::bmp_size, image::decode_bmp}};

// The text after the last dot of the file name; none when there is no dot or the only one leads.
std::optional<std::string> extension_of(const fs::path& path) {
  std::string name = path.filename().string();
  auto dot = name.rfind('.');
  // "a.b.png" gives "png"; ".png" has its only dot in front and gives none; "shot." gives an empty
  // text, which format_of refuses.
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

const Format* format_of(const fs::path& path) {
  auto extension = extension_of(path);
  if (!extension || extension->empty() || !text::is_valid_utf8(*extension)) return nullptr;
  std::string lower = text::to_lower_ascii(*extension);
  auto found = std::find_if(kFormats.begin(), kFormats.end(), [&](const Format& f) { return f.extension == lower; });
  return found == kFormats.end() ? nullptr : &*found;
}

// The client mod names any path: only a regular file (after links) directly inside a "screenshots"
// folder of the data root is read.
std::optional<fs::path> screenshot_file(const fs::path& path) {
  // is_regular_file follows links, and canonical resolves links and ".." so the containment check
  // runs on the real location; the root is resolved too so both sides compare alike.
  // "screenshots/sub/x.png" is refused because the parent's name must be "screenshots".
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  fs::path real_file = fs::canonical(path, ec);
  if (ec) return std::nullopt;
  fs::path real_root = fs::canonical(config::game_root_dir(), ec);
  if (ec || !files::is_within(real_root, real_file) || real_file.parent_path().filename() != "screenshots") {
    return std::nullopt;
  }
  return real_file;
}

// The product is taken in 64 bits: 16384×16384 passes each side check but its 268,435,456 pixels
// exceed kMaxCopyPixels and it is refused.
bool size_accepted(int width, int height) {
  return width >= 1 && width <= kMaxSide && height >= 1 && height <= kMaxSide &&
         static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <= kMaxCopyPixels;
}

// Writes little-endian; out must already hold at least at + 4 bytes.
void put_u32(std::string& out, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

HttpAnswer copy_screenshot(const fs::path& requested) {
  const Format* format = format_of(requested);
  if (format == nullptr) return failure_answer(400, kNoScreenshot);
  auto file = screenshot_file(requested);
  if (!file) return failure_answer(400, kNoScreenshot);
  std::error_code ec;
  std::uintmax_t file_bytes = fs::file_size(*file, ec);
  // The size on disk is checked before the read, so an oversized file is never loaded.
  if (ec || file_bytes > kMaxFileBytes) return failure_answer(400, kBadSize);
  auto bytes = files::read_all(*file);
  if (!bytes) return failure_answer(500, "Resim okunamadı: " + bytes.error());
  // The declared size is checked before the pixels are decoded, so a huge picture costs nothing.
  if (auto size = format->declared_size(*bytes); size && !size_accepted(size->width, size->height)) {
    return failure_answer(400, kBadSize);
  }
  auto picture = format->decode(*bytes);
  if (!picture) return failure_answer(500, "Resim okunamadı: " + picture.error());
  // Checked again after decoding because the declared size may be unknown.
  if (!size_accepted(picture->width, picture->height)) return failure_answer(400, kBadSize);
  std::string dib = build_dib(*picture);
  // The decoded picture is not needed once the bitmap is built and is replaced by an empty one
  // before the clipboard write.
  picture = image::Rgba{};
  auto written = write_dib_to_clipboard(dib);
  if (!written) return failure_answer(500, written.error());
  return respond_json(200, {{"success", true}});
}

}  // namespace

std::string build_dib(const image::Rgba& picture) {
  const auto width = static_cast<std::size_t>(picture.width);
  const auto height = static_cast<std::size_t>(picture.height);
  // Zero-filled, so the compression field at offset 16 and the remaining header fields stay 0. A
  // 2×1 picture gives 40 + 8 = 48 bytes and an image size field of 8.
  std::string dib(40 + width * height * 4, '\0');
  put_u32(dib, 0, 40);
  put_u32(dib, 4, static_cast<std::uint32_t>(picture.width));
  put_u32(dib, 8, static_cast<std::uint32_t>(picture.height));
  dib[12] = 1;   // planes
  dib[14] = 32;  // bits per pixel
  put_u32(dib, 20, static_cast<std::uint32_t>(width * height * 4));
  std::size_t at = 40;
  // Counts row from height - 1 down to 0; a height of 0 runs no rows.
  for (std::size_t row = height; row-- > 0;) {
    const std::uint8_t* pixel = picture.pixels.data() + row * width * 4;
    for (std::size_t x = 0; x < width; ++x, pixel += 4, at += 4) {
      dib[at] = static_cast<char>(pixel[2]);
      dib[at + 1] = static_cast<char>(pixel[1]);
      dib[at + 2] = static_cast<char>(pixel[0]);
      dib[at + 3] = static_cast<char>(255);
    }
  }
  return dib;
}

Status write_dib_to_clipboard(std::string_view dib) { return platform::put_clipboard_bitmap(dib); }

HttpAnswer route_client_copy_image(const std::string& path) {
  // One picture in memory at a time, however many requests arrive.
  static std::mutex one_copy;
  std::lock_guard lock(one_copy);
  return copy_screenshot(fs::path(path));
}

HttpAnswer route_client_copy_image(const RouteRequest& request) {
  // A missing or empty path gets a 400 before the copy lock is taken.
  std::string path = trimmed_body_text(request.body, "path", "");
  if (path.empty()) return failure_answer(400, "Dosya yolu eksik.");
  return route_client_copy_image(path);
}

}  // namespace server_api
