/*
 * Decodes PNG and BMP through stb_image, decodes ICO with its own directory reader and bitmap
 * decoder, reads declared sizes straight from file headers, resamples RGBA pictures and encodes
 * PNG through stb_image_write. Each decoder returns Result<Rgba> with a Turkish message on
 * failure, and decode_ico passes its icon entries to decode_png or decode_icon_bitmap in order of
 * preference. Resizing converts 8-bit RGBA to a premultiplied float Plane, runs a horizontal pass
 * and then a vertical pass with weights from taps_for, and converts back to bytes with alpha
 * divided out again.
 */
#include "common/image.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// The one place stb_image is compiled; PNG and BMP only, memory only, bounded sizes.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
// stb_image refuses pictures wider or taller than this, which bounds the width * height * 4 buffer
// it allocates.
#define STBI_MAX_DIMENSIONS 16384
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace image {
namespace {

constexpr const char* kBadPng = "Resim çözülemedi";
constexpr const char* kBadIco = "Simge dosyası okunamadı";
constexpr const char* kBadBmp = "BMP resmi çözülemedi";
constexpr int kMaxIconSide = 1024;

// Little-endian readers with no bounds checks: each caller must first make sure that at plus the
// width read lies inside b.
std::uint32_t byte_at(std::string_view b, std::size_t at) { return static_cast<unsigned char>(b[at]); }
std::uint32_t u16(std::string_view b, std::size_t at) { return byte_at(b, at) | byte_at(b, at + 1) << 8; }
std::uint32_t u32(std::string_view b, std::size_t at) { return u16(b, at) | u16(b, at + 2) << 16; }
std::int32_t i32(std::string_view b, std::size_t at) { return static_cast<std::int32_t>(u32(b, at)); }

bool is_png(std::string_view bytes) { return bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8); }
bool is_bmp(std::string_view bytes) { return bytes.substr(0, 2) == "BM"; }

Result<Rgba> decode_with_stb(std::string_view bytes, const char* error) {
  // stb_image takes the length as int, so a larger buffer is refused here rather than passed with
  // a truncated length.
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return fail(error);
  int width = 0, height = 0, channels = 0;
  // The final 4 asks stb_image for RGBA whatever the file holds; channels receives the file's own
  // count and is not used.
  stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                        static_cast<int>(bytes.size()), &width, &height, &channels, 4);
  if (data == nullptr) return fail(error);
  // The pixels are copied into a vector so stb's buffer can be freed at once.
  Rgba out{width, height, std::vector<std::uint8_t>(data, data + static_cast<std::size_t>(width) * height * 4)};
  stbi_image_free(data);
  return out;
}

// One image of a bitmap icon entry: BITMAPINFOHEADER, palette, colour rows, then the AND mask,
// rows bottom-up, each padded to four bytes. The header's height counts both bitmaps.
Result<Rgba> decode_icon_bitmap(std::string_view d) {
  // 40 bytes is the smallest BITMAPINFOHEADER, and the fields below are read from inside it.
  if (d.size() < 40) return fail(kBadIco);
  const std::uint64_t header_size = u32(d, 0);
  const std::int32_t width = i32(d, 4), double_height = i32(d, 8);
  const std::uint32_t bits = u16(d, 14), compression = u32(d, 16), colours_used = u32(d, 32);
  // The stored height covers the colour bitmap and the mask stacked together, so it must be even
  // and at most twice the side limit; only uncompressed data is accepted.
  if (header_size < 40 || width < 1 || width > kMaxIconSide || double_height < 2 ||
      double_height > 2 * kMaxIconSide || double_height % 2 != 0 || compression != 0) {
    return fail(kBadIco);
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return fail(kBadIco);
  const int height = double_height / 2;
  // At 8 bits or fewer a zero colours_used means a full palette, e.g. 16 entries at 4 bits; a
  // declared count above 256 is refused.
  const std::uint64_t palette_size = bits <= 8 ? (colours_used != 0 ? colours_used : 1u << bits) : 0;
  if (palette_size > 256) return fail(kBadIco);
  // Rows are padded to whole 32-bit words: width 5 at 4 bits is 20 bits, (20 + 31) / 32 * 4 = 4
  // bytes; width 10 at 24 bits is 240 bits, giving 32 bytes.
  const std::uint64_t colour_stride = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
  // One bit per pixel: width 16 gives (16 + 31) / 32 * 4 = 4 bytes per mask row.
  const std::uint64_t mask_stride = (static_cast<std::uint64_t>(width) + 31) / 32 * 4;
  const std::uint64_t colour_at = header_size + palette_size * 4;
  const std::uint64_t mask_at = colour_at + colour_stride * height;
  // The colour rows must fit completely, which also puts every palette entry inside d; the mask
  // may be cut short, and has_mask records whether it is whole.
  if (mask_at > d.size()) return fail(kBadIco);
  const bool has_mask = mask_at + mask_stride * height <= d.size();

  Rgba out{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
  bool any_alpha = false;
  for (int y = 0; y < height; ++y) {
    // Rows are stored bottom-up, so output row y reads stored row height - 1 - y.
    const std::uint64_t row = colour_at + colour_stride * (height - 1 - y);
    for (int x = 0; x < width; ++x) {
      std::uint8_t* px = &out.pixels[(static_cast<std::size_t>(y) * width + x) * 4];
      std::uint64_t at = 0;
      if (bits >= 24) {
        at = row + static_cast<std::uint64_t>(x) * (bits / 8);
      } else {
        const std::uint64_t bit = static_cast<std::uint64_t>(x) * bits;
        // The leftmost pixel sits in the highest bits: at 4 bits, x = 2 gives bit 8, shift 8 - 4 -
        // 0 = 4, the high nibble of the second byte; x = 3 gives shift 0, its low nibble.
        const std::uint32_t index = (byte_at(d, row + bit / 8) >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        // An index past the palette would read colour data as palette, so the image is refused.
        if (index >= palette_size) return fail(kBadIco);
        at = header_size + index * 4;
      }
      // Pixels and palette entries are stored blue, green, red; they are swapped into RGBA order
      // here.
      px[0] = static_cast<std::uint8_t>(byte_at(d, at + 2));
      px[1] = static_cast<std::uint8_t>(byte_at(d, at + 1));
      px[2] = static_cast<std::uint8_t>(byte_at(d, at));
      px[3] = bits == 32 ? static_cast<std::uint8_t>(byte_at(d, at + 3)) : 255;
      // A 32-bit image whose alpha bytes are all zero is treated as having no alpha, so the AND
      // mask decides its transparency below.
      any_alpha = any_alpha || (bits == 32 && px[3] != 0);
    }
  }
  // A 32-bit image carries its own alpha; the mask counts only for images without one
  // (a missing mask means opaque).
  if (!any_alpha) {
    for (int y = 0; y < height; ++y) {
      const std::uint64_t row = mask_at + mask_stride * (height - 1 - y);
      for (int x = 0; x < width; ++x) {
        // A set mask bit means transparent; the bit order is the same as the 1-bit colour rows,
        // highest bit leftmost.
        const bool transparent = has_mask && ((byte_at(d, row + x / 8) >> (7 - x % 8)) & 1);
        out.pixels[(static_cast<std::size_t>(y) * width + x) * 4 + 3] = transparent ? 0 : 255;
      }
    }
  }
  return out;
}

// One directory entry: sizes as the directory declares them, its bit count field, and a view into
// the file bytes that the decoders read.
struct IconEntry {
  int width = 0;
  int height = 0;
  int bits = 0;
  std::string_view data;
};

// Biggest first; among equal sizes the deepest colours first.
bool better_entry(const IconEntry& a, const IconEntry& b) {
  // Widened to long so that 256 * 256 and any larger products do not overflow int.
  const long area_a = static_cast<long>(a.width) * a.height, area_b = static_cast<long>(b.width) * b.height;
  return area_a != area_b ? area_a > area_b : a.bits > b.bits;
}

// Lanczos kernel with three lobes.
double lanczos3(double x) {
  x = std::fabs(x);
  // At zero the formula would be 0/0; the kernel's limit there is 1.
  if (x < 1e-9) return 1.0;
  if (x >= 3.0) return 0.0;
  const double px = std::numbers::pi * x;
  // This equals sinc(x) * sinc(x / 3) written out, with the pi factors gathered into px.
  return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

// Triangle (linear) kernel.
double triangle(double x) { return std::max(0.0, 1.0 - std::fabs(x)); }

struct Kernel {
  double (*weight)(double);
  double support;
};

constexpr Kernel kLanczos3{lanczos3, 3.0};
constexpr Kernel kTriangle{triangle, 1.0};

struct Taps {
  int first = 0;
  std::vector<double> weights;
};

// For each target sample, the source samples it draws from and their normalised weights.
// When shrinking, the kernel is widened by the scale so every source sample contributes.
std::vector<Taps> taps_for(const Kernel& kernel, int source_size, int target_size) {
  // Shrinking 100 samples to 25 gives scale 0.25 and stretch 4, so Lanczos reaches 12 source
  // samples either side instead of 3.
  const double scale = static_cast<double>(target_size) / source_size;
  const double stretch = scale < 1.0 ? 1.0 / scale : 1.0;
  const double radius = kernel.support * stretch;
  std::vector<Taps> result(static_cast<std::size_t>(target_size));
  for (int i = 0; i < target_size; ++i) {
    // Sample centres sit at half-integers: with a 4x shrink, target 0 maps to source position 2.0.
    const double centre = (i + 0.5) / scale;
    const int first = std::max(0, static_cast<int>(std::floor(centre - radius)));
    // Taps are clipped at the edges; normalising by the sum below restores total weight 1 for the
    // samples that remain.
    const int last = std::min(source_size - 1, static_cast<int>(std::ceil(centre + radius)));
    Taps& taps = result[static_cast<std::size_t>(i)];
    taps.first = first;
    double sum = 0;
    for (int j = first; j <= last; ++j) {
      // The distance is divided by stretch so the kernel is evaluated in target-sample units.
      const double w = kernel.weight((j + 0.5 - centre) / stretch);
      taps.weights.push_back(w);
      sum += w;
    }
    // A zero sum would leave every weight zero, and dividing by it would give NaN, so those
    // weights are left unchanged.
    if (sum != 0) {
      for (double& w : taps.weights) w /= sum;
    }
  }
  return result;
}

struct Plane {
  int width = 0;
  int height = 0;
  std::vector<float> v;  // premultiplied RGBA; float keeps 8-bit channels exact at half the memory of double
  // Points at the first of the four floats of pixel (x, y); no bounds check.
  float* at(int x, int y) { return &v[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

Plane resample_horizontal(const Kernel& kernel, Plane& in, int width) {
  // The output is zero-filled because both passes accumulate into it with +=.
  Plane out{width, in.height, std::vector<float>(static_cast<std::size_t>(width) * in.height * 4)};
  const std::vector<Taps> taps = taps_for(kernel, in.width, width);
  for (int y = 0; y < in.height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Taps& t = taps[static_cast<std::size_t>(x)];
      float* o = out.at(x, y);
      for (std::size_t k = 0; k < t.weights.size(); ++k) {
        const float* s = in.at(t.first + static_cast<int>(k), y);
        const float w = t.weights[k];
        for (int c = 0; c < 4; ++c) o[c] += s[c] * w;
      }
    }
  }
  return out;
}

Plane resample_vertical(const Kernel& kernel, Plane& in, int height) {
  Plane out{in.width, height, std::vector<float>(static_cast<std::size_t>(in.width) * height * 4)};
  const std::vector<Taps> taps = taps_for(kernel, in.height, height);
  for (int y = 0; y < height; ++y) {
    const Taps& t = taps[static_cast<std::size_t>(y)];
    for (std::size_t k = 0; k < t.weights.size(); ++k) {
      const float w = t.weights[k];
      const float* s = in.at(0, t.first + static_cast<int>(k));
      float* o = out.at(0, y);
      // Every pixel in a target row shares the same vertical taps, so each source row is added
      // across its full width at once.
      for (std::size_t i = 0; i < static_cast<std::size_t>(in.width) * 4; ++i) o[i] += s[i] * w;
    }
  }
  return out;
}

// Rounds to nearest, then clamps, since filter overshoot can fall outside 0..255.
std::uint8_t to_byte(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

Rgba resize_with(const Kernel& kernel, const Rgba& source, int width, int height) {
  // A non-positive size on either side yields an empty Rgba (0 x 0, no pixels) instead of a
  // failure.
  if (width < 1 || height < 1 || source.width < 1 || source.height < 1) return {};
  Plane plane{source.width, source.height, std::vector<float>(source.pixels.size())};
  for (std::size_t i = 0; i < source.pixels.size(); i += 4) {
    // Colour is multiplied by alpha / 255 while alpha stays on its 0..255 scale, so a transparent
    // pixel adds no colour to its neighbours.
    const float alpha = source.pixels[i + 3] / 255.0f;
    for (int c = 0; c < 3; ++c) plane.v[i + c] = source.pixels[i + c] * alpha;
    plane.v[i + 3] = source.pixels[i + 3];
  }
  Plane wide = resample_horizontal(kernel, plane, width);
  Plane done = resample_vertical(kernel, wide, height);
  Rgba out{width, height, std::vector<std::uint8_t>(done.v.size())};
  for (std::size_t i = 0; i < done.v.size(); i += 4) {
    // Negative Lanczos lobes can push alpha below 0 or above 255, so it is clamped before being
    // divided out.
    const double alpha = std::clamp(static_cast<double>(done.v[i + 3]), 0.0, 255.0);
    // A fully transparent result has no colour to recover, so its channels become 0.
    const double unmultiply = alpha > 0 ? 255.0 / alpha : 0.0;
    for (int c = 0; c < 3; ++c) out.pixels[i + c] = to_byte(done.v[i + c] * unmultiply);
    out.pixels[i + 3] = to_byte(alpha);
  }
  return out;
}

// The write callback for stbi_write_png_to_func: each chunk is appended to the std::string passed
// as context.
void append_bytes(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

}  // namespace

Result<Rgba> decode_png(std::string_view bytes) {
  if (!is_png(bytes)) return fail(kBadPng);
  return decode_with_stb(bytes, kBadPng);
}

Result<Rgba> decode_bmp(std::string_view bytes) {
  if (!is_bmp(bytes)) return fail(kBadBmp);
  return decode_with_stb(bytes, kBadBmp);
}

// The IHDR chunk comes first, big-endian.
std::optional<Size> png_size(std::string_view bytes) {
  // Bytes 8 to 11 hold the chunk length and 12 to 15 its type; the width is at 16 and the height
  // at 20.
  if (!is_png(bytes) || bytes.size() < 24 || bytes.substr(12, 4) != "IHDR") return std::nullopt;
  // u32 reads little-endian, so swapping the bytes yields the big-endian value the PNG header
  // stores.
  const std::uint32_t width = __builtin_bswap32(u32(bytes, 16)), height = __builtin_bswap32(u32(bytes, 20));
  // Values above INT32_MAX are refused so that they fit Size's int fields.
  if (width > INT32_MAX || height > INT32_MAX) return std::nullopt;
  return Size{static_cast<int>(width), static_cast<int>(height)};
}

// The info header after the 14-byte file header (16-bit sizes in the old 12-byte form); a negative
// height means rows stored top-down.
std::optional<Size> bmp_size(std::string_view bytes) {
  if (!is_bmp(bytes) || bytes.size() < 26) return std::nullopt;
  // A 12-byte info header is the old core form, with 16-bit width and height at 18 and 20.
  if (u32(bytes, 14) == 12) return Size{static_cast<int>(u16(bytes, 18)), static_cast<int>(u16(bytes, 20))};
  const std::int32_t width = i32(bytes, 18), height = i32(bytes, 22);
  // INT32_MIN cannot be negated within int32, so it is refused.
  if (width < 0 || height == INT32_MIN) return std::nullopt;
  return Size{width, height < 0 ? -height : height};
}

Result<Rgba> decode_ico(std::string_view bytes) {
  // The reserved word must be 0 and the type 1 (icon).
  if (bytes.size() < 6 || u16(bytes, 0) != 0 || u16(bytes, 2) != 1) return fail(kBadIco);
  const std::size_t count = u16(bytes, 4);
  // The directory of 16-byte entries must fit inside the buffer before any entry is read.
  if (count == 0 || bytes.size() < 6 + 16 * count) return fail(kBadIco);
  std::vector<IconEntry> entries;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t e = 6 + 16 * i;
    const std::uint64_t size = u32(bytes, e + 8), offset = u32(bytes, e + 12);
    // Entries whose data lies outside the file are skipped; the subtraction form avoids
    // overflowing offset + size.
    if (offset > bytes.size() || size > bytes.size() - offset) continue;
    // A zero in the directory's one-byte size means 256.
    const int w = byte_at(bytes, e) == 0 ? 256 : static_cast<int>(byte_at(bytes, e));
    const int h = byte_at(bytes, e + 1) == 0 ? 256 : static_cast<int>(byte_at(bytes, e + 1));
    entries.push_back({w, h, static_cast<int>(u16(bytes, e + 6)), bytes.substr(offset, size)});
  }
  std::stable_sort(entries.begin(), entries.end(), better_entry);
  // A damaged image gives way to the next best one.
  for (const IconEntry& entry : entries) {
    // An entry's own data tells PNG from bitmap by its signature, whatever the directory claims.
    Result<Rgba> decoded = is_png(entry.data) ? decode_png(entry.data) : decode_icon_bitmap(entry.data);
    if (decoded) return decoded;
  }
  return fail(kBadIco);
}

Rgba resize_lanczos3(const Rgba& source, int width, int height) { return resize_with(kLanczos3, source, width, height); }

Rgba resize_triangle(const Rgba& source, int width, int height) { return resize_with(kTriangle, source, width, height); }

Result<std::string> encode_png(const Rgba& picture) {
  if (picture.width < 1 || picture.height < 1 ||
      picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height * 4)
    return fail("Resim kodlanamadı");
  std::string out;
  // The stride is width * 4 with no row padding; a return of 0 from stb means encoding failed.
  if (stbi_write_png_to_func(append_bytes, &out, picture.width, picture.height, 4, picture.pixels.data(),
                             picture.width * 4) == 0)
    return fail("Resim kodlanamadı");
  return out;
}

}  // namespace image
