/*
 * Tests the image module's decoders and resizer on inputs built byte by byte. put16 and put32
 * write little-endian integers. icon_bitmap builds a headered bitmap with its palette, colour rows
 * and mask rows, and ico wraps such entries in an icon directory whose offsets point past the
 * directory. pixel reads one RGBA pixel from a decoded image. The tests cover mask and alpha
 * handling, the choice of the largest entry that decodes, refusal of non-icons, a real multi-size
 * icon compared with the logo PNG, BMP and PNG size probing, and Lanczos-3 resizing.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/image.h"
#include "support/test_support.h"

namespace {

using Pixel = std::array<int, 4>;

// Appends the low 16 bits low byte first, so 0x1234 appends 0x34 and then 0x12.
void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8 & 0xFF);
}
// Appends the low half first, so 40 becomes the bytes 28 00 00 00.
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// A bitmap icon image: header, palette (BGRA words), colour rows then mask rows, bottom-up.
std::string icon_bitmap(int width, int height, int bits, const std::vector<std::uint32_t>& palette,
                        const std::string& colour_rows, const std::string& mask_rows) {
  std::string out;
  // 40 is the size of the info header that comes before the palette.
  put32(out, 40);
  put32(out, static_cast<std::uint32_t>(width));
  // The height is doubled because the stored image holds the colour rows followed by mask rows of
  // the same height.
  put32(out, static_cast<std::uint32_t>(height * 2));
  put16(out, 1);
  put16(out, static_cast<std::uint32_t>(bits));
  for (int i = 0; i < 4; ++i) put32(out, 0);  // compression, image size, resolution
  // Palette entry count, then a zero important-colour count. Each palette word below lands as B,
  // G, R, A bytes, so 0xFFFFFF00 reads as yellow.
  put32(out, static_cast<std::uint32_t>(palette.size()));
  put32(out, 0);
  for (std::uint32_t colour : palette) put32(out, colour);
  return out + colour_rows + mask_rows;
}

struct Entry {
  int width, height, bits;
  std::string data;
};

std::string ico(const std::vector<Entry>& entries) {
  std::string out;
  put16(out, 0);
  put16(out, 1);
  put16(out, static_cast<std::uint32_t>(entries.size()));
  // The first image's data starts after the 6-byte header and one 16-byte entry per image. With
  // three entries it starts at 54.
  std::size_t offset = 6 + 16 * entries.size();
  for (const Entry& e : entries) {
    // The width and height fields are one byte each, so 256 is stored as 0.
    out += static_cast<char>(e.width == 256 ? 0 : e.width);
    out += static_cast<char>(e.height == 256 ? 0 : e.height);
    // Colour count and reserved byte are zero, followed by planes and bit count. The data size and
    // offset follow, so each entry's offset starts at its byte 12.
    out += std::string(2, '\0');
    put16(out, 1);
    put16(out, static_cast<std::uint32_t>(e.bits));
    put32(out, static_cast<std::uint32_t>(e.data.size()));
    put32(out, static_cast<std::uint32_t>(offset));
    offset += e.data.size();
  }
  for (const Entry& e : entries) out += e.data;
  return out;
}

Pixel pixel(const image::Rgba& img, int x, int y) {
  // Four bytes per pixel, rows top-down. In a 2-wide image, pixel (1,1) starts at byte (1*2+1)*4 =
  // 12.
  const std::size_t at = (static_cast<std::size_t>(y) * img.width + x) * 4;
  return {img.pixels[at], img.pixels[at + 1], img.pixels[at + 2], img.pixels[at + 3]};
}

// 2x2, 24-bit: red green / blue white, the green pixel masked out.
std::string two_by_two_24bit() {
  // Each row holds two BGR pixels (6 bytes) padded to 8, and the bottom row is stored first.
  const std::string rows = std::string("\xFF\x00\x00\xFF\xFF\xFF\0\0", 8) +  // bottom: blue, white
                           std::string("\x00\x00\xFF\x00\xFF\x00\0\0", 8);   // top: red, green
  // Mask rows hold one bit per pixel, padded to 4 bytes, bottom row first. 0x40 is the bit for x=1
  // in the top row, so only the green pixel turns transparent.
  const std::string mask = std::string("\x00\0\0\0", 4) + std::string("\x40\0\0\0", 4);
  return icon_bitmap(2, 2, 24, {}, rows, mask);
}

TEST(IcoReader, BitmapWithTransparencyMask) {
  const image::Rgba img = image::decode_ico(ico({{2, 2, 24, two_by_two_24bit()}})).value();
  ASSERT_EQ(img.width, 2);
  ASSERT_EQ(img.height, 2);
  // Decoded rows come out top-down, so row 0 is the last stored colour row.
  EXPECT_EQ(pixel(img, 0, 0), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(pixel(img, 1, 0)[3], 0);
  EXPECT_EQ(pixel(img, 0, 1), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(pixel(img, 1, 1), (Pixel{255, 255, 255, 255}));
}

TEST(IcoReader, PalettedAndAlphaBitmaps) {
  // 4-bit: indices 1 0 1 into black, yellow.
  const std::string paletted =
      icon_bitmap(3, 1, 4, {0xFF000000, 0xFFFFFF00}, std::string("\x10\x10\0\0", 4), std::string(4, '\0'));
  // 0x10 holds index 1 in the high nibble (x=0) and 0 in the low nibble (x=1). The next byte's
  // high nibble gives x=2, and the rest is row padding.
  const image::Rgba four = image::decode_ico(ico({{3, 1, 4, paletted}})).value();
  EXPECT_EQ(pixel(four, 0, 0), (Pixel{255, 255, 0, 255}));
  EXPECT_EQ(pixel(four, 1, 0), (Pixel{0, 0, 0, 255}));
  EXPECT_EQ(pixel(four, 2, 0), (Pixel{255, 255, 0, 255}));

  // 32-bit with its own alpha: the mask does not apply.
  const std::string masked_bit = std::string("\x80\0\0\0", 4);
  // The stored bytes B=0x0A, G=0x14, R=0x1E, A=0x80 read back as (30,20,10,128). The mask bit
  // 0x80, which marks x=0, is ignored because this image carries alpha.
  const image::Rgba alpha =
      image::decode_ico(ico({{1, 1, 32, icon_bitmap(1, 1, 32, {}, "\x0A\x14\x1E\x80", masked_bit)}})).value();
  EXPECT_EQ(pixel(alpha, 0, 0), (Pixel{30, 20, 10, 128}));

  // 32-bit whose alpha is all zero (older writers): the mask decides.
  const std::string two_px = std::string("\x0A\x14\x1E\0\x0A\x14\x1E\0", 8);
  // Both pixels store alpha 0, so the mask rules. Only x=1 has its bit (0x40) set, and x=0 comes
  // out opaque.
  const image::Rgba old = image::decode_ico(ico({{2, 1, 32, icon_bitmap(2, 1, 32, {}, two_px, std::string("\x40\0\0\0", 4))}})).value();
  EXPECT_EQ(pixel(old, 0, 0), (Pixel{30, 20, 10, 255}));
  EXPECT_EQ(pixel(old, 1, 0)[3], 0);
}

// The entries are not listed in size order, so the decoder has to compare sizes. The 16x16 data is
// too short to decode, so the 2x2 entry wins over 3x1.
TEST(IcoReader, TakesTheLargestImageThatDecodes) {
  const std::string small =
      icon_bitmap(3, 1, 4, {0xFF000000, 0xFFFFFF00}, std::string("\x10\x10\0\0", 4), std::string(4, '\0'));
  // The 16x16 entry is damaged, so the 2x2 one is next; 3x1 is smaller.
  const std::string damaged = icon_bitmap(16, 16, 32, {}, "short", "");
  const image::Rgba img =
      image::decode_ico(ico({{3, 1, 4, small}, {16, 16, 32, damaged}, {2, 2, 24, two_by_two_24bit()}})).value();
  EXPECT_EQ(img.width, 2);

  std::string out_of_range = ico({{2, 2, 24, two_by_two_24bit()}, {3, 1, 4, small}});
  // Byte 6+12 is the low byte of the first entry's offset. Raising it from 38 to 127 makes that
  // 64-byte entry end at 191, past the 158-byte file, so it is skipped and the 3x1 entry is
  // returned.
  out_of_range[6 + 12] = '\x7F';  // first entry's offset far past the end
  EXPECT_EQ(image::decode_ico(out_of_range).value().width, 3);
}

TEST(IcoReader, RefusesWhatIsNotAnIcon) {
  const std::string good = ico({{2, 2, 24, two_by_two_24bit()}});
  std::string cursor = good;
  // Byte 2 is the file type field, and 2 marks a cursor rather than an icon.
  cursor[2] = 2;
  // Cutting 12 bytes removes the 8 mask bytes and 4 bytes of the 16 colour bytes.
  std::string truncated = good.substr(0, good.size() - 12);  // colour rows cut
  // The PNG entry has a valid signature followed by junk, and the last entry is 16-bit with no
  // mask rows. Each must make decode_ico fail instead of producing an image.
  const std::vector<std::string> bad = {"",
                                        std::string("\0\0\1\0\0\0", 6),  // no entries
                                        cursor,
                                        truncated,
                                        ico({{2, 2, 24, std::string("\x89PNG\r\n\x1a\n broken", 15)}}),
                                        ico({{2, 2, 16, icon_bitmap(2, 2, 16, {}, std::string(8, '\0'), "")}})};
  for (std::size_t i = 0; i < bad.size(); ++i) EXPECT_FALSE(image::decode_ico(bad[i]).ok()) << i;
}

// The real icon's largest entry is 256x256, and its pixels must match the logo PNG decoded
// directly.
TEST(IcoReader, RealMultiSizeIcon) {
  const std::string icon = testkit::read_file(testkit::source_dir() / "assets" / "icon.ico");
  const image::Rgba largest = image::decode_ico(icon).value();
  const image::Rgba logo = image::decode_png(testkit::read_file(testkit::source_dir() / "ui" / "logo.png")).value();
  EXPECT_EQ(largest.width, 256);
  EXPECT_EQ(largest.height, 256);
  EXPECT_EQ(largest.pixels, logo.pixels);

  // The same file with the 256 PNG entry left out: its 128x128 bitmap is the largest then.
  std::string bitmaps_only = icon;
  // Byte 4 is the low byte of the entry count. Lowering it and erasing the 16 bytes at 6 removes
  // the first directory entry, which this test treats as the PNG one.
  bitmaps_only[4] = static_cast<char>(icon[4] - 1);
  bitmaps_only.erase(6, 16);
  // Every remaining offset is read little-endian from byte 12 of its entry and rewritten 16
  // smaller, because all data moved toward the start with the erased entry.
  for (std::size_t e = 0; e + 1 < static_cast<unsigned char>(icon[4]); ++e) {
    // Offsets moved 16 bytes forward with the removed directory entry.
    const std::size_t at = 6 + 16 * e + 12;
    std::uint32_t offset = 0;
    for (int b = 3; b >= 0; --b) offset = offset << 8 | static_cast<unsigned char>(bitmaps_only[at + b]);
    std::string fixed;
    put32(fixed, offset - 16);
    bitmaps_only.replace(at, 4, fixed);
  }
  const image::Rgba bitmap = image::decode_ico(bitmaps_only).value();
  EXPECT_EQ(bitmap.width, 128);
  EXPECT_EQ(pixel(bitmap, 0, 0)[3], 0);      // the hexagon's corner is transparent
  EXPECT_EQ(pixel(bitmap, 64, 64)[3], 255);  // its middle is opaque
}

TEST(PngReader, RefusesOtherBytes) {
  EXPECT_FALSE(image::decode_png("").ok());
  EXPECT_FALSE(image::decode_png("GIF89a....").ok());
  EXPECT_FALSE(image::decode_png(std::string("\x89PNG\r\n\x1a\n", 8) + "truncated").ok());
}

// A 24-bit BMP, 2 by 2, rows bottom-up padded to four bytes: bottom blue, white; top red, green.
std::string small_bmp(std::int32_t stored_height) {
  std::string b = "BM";
  auto le = [&](std::uint32_t v, int size) {
    for (int i = 0; i < size; ++i) b += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  // File size 70 is 14 bytes of file header, 40 of info header and 16 of pixels, and the pixels
  // start at 54.
  le(70, 4), le(0, 4), le(54, 4);                                    // file header
  // A negative stored height marks top-down rows. bmp_size must still report a height of 2 for it.
  le(40, 4), le(2, 4), le(static_cast<std::uint32_t>(stored_height), 4), le(1, 2), le(24, 2);
  // No compression, and an image size of 16, two rows of 8 bytes.
  le(0, 4), le(16, 4), le(0, 4), le(0, 4), le(0, 4), le(0, 4);       // info header
  b += std::string("\xff\x00\x00\xff\xff\xff\x00\x00", 8);  // blue, white, padding
  b += std::string("\x00\x00\xff\x00\xff\x00\x00\x00", 8);  // red, green, padding
  return b;
}

TEST(BmpReader, DecodesRowsBottomUpAndReportsItsSize) {
  auto bitmap = image::decode_bmp(small_bmp(2));
  ASSERT_TRUE(bitmap.ok()) << bitmap.error();
  EXPECT_EQ(bitmap->width, 2);
  EXPECT_EQ(bitmap->height, 2);
  EXPECT_EQ(pixel(*bitmap, 0, 0), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(pixel(*bitmap, 1, 0), (Pixel{0, 255, 0, 255}));
  EXPECT_EQ(pixel(*bitmap, 0, 1), (Pixel{0, 0, 255, 255}));
  // Each decoder refuses the other's format instead of guessing.
  EXPECT_FALSE(image::decode_bmp(std::string("\x89PNG\r\n\x1a\n", 8)).ok());
  EXPECT_FALSE(image::decode_png(small_bmp(2)).ok());

  struct Case {
    std::optional<image::Size> (*read)(std::string_view);
    std::string bytes;
    std::optional<std::pair<int, int>> size;
  };
  // 3 by 5 pixels at 4 bytes each need exactly 60 bytes.
  auto png = image::encode_png({3, 5, std::vector<std::uint8_t>(60, 9)});
  ASSERT_TRUE(png.ok());
  // The first 20 PNG bytes hold the 8-byte signature, the IHDR length and type, and the width, but
  // not the height, so png_size must refuse them.
  const Case cases[] = {
      {image::bmp_size, small_bmp(2), std::pair{2, 2}},
      {image::bmp_size, small_bmp(-2), std::pair{2, 2}},
      {image::bmp_size, *png, std::nullopt},
      {image::bmp_size, "BM", std::nullopt},
      {image::png_size, *png, std::pair{3, 5}},
      {image::png_size, small_bmp(2), std::nullopt},
      {image::png_size, png->substr(0, 20), std::nullopt},
  };
  for (const auto& c : cases) {
    auto size = c.read(c.bytes);
    ASSERT_EQ(size.has_value(), c.size.has_value());
    if (size) {
      EXPECT_EQ(std::pair(size->width, size->height), *c.size);
    }
  }
}

// The pixels are pushed row-major, four channel values per pixel, for width*height pixels.
image::Rgba filled(int width, int height, Pixel colour) {
  image::Rgba img{width, height, {}};
  for (int i = 0; i < width * height; ++i) {
    for (int c : colour) img.pixels.push_back(static_cast<std::uint8_t>(c));
  }
  return img;
}

// A flat colour must come back exact when shrinking, when growing one axis while shrinking the
// other (100x7 from 37x23), and down to a single pixel.
TEST(Lanczos, KeepsFlatColourAtAnySize) {
  const image::Rgba source = filled(37, 23, {40, 120, 200, 255});
  for (auto [w, h] : {std::pair{16, 16}, std::pair{100, 7}, std::pair{1, 1}}) {
    const image::Rgba out = image::resize_lanczos3(source, w, h);
    ASSERT_EQ(out.pixels.size(), static_cast<std::size_t>(w * h * 4));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) ASSERT_EQ(pixel(out, x, y), (Pixel{40, 120, 200, 255})) << x << "," << y;
    }
  }
}

// Transparent black next to opaque red must not pull edge colours toward black. Visible edge
// pixels keep red near 255 and green near 0 even where they are partly transparent.
TEST(Lanczos, TransparentPixelsDoNotDarkenEdges) {
  // Left half transparent black, right half opaque red.
  image::Rgba source = filled(64, 8, {255, 0, 0, 255});
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 32; ++x) {
      for (int c = 0; c < 4; ++c) source.pixels[(static_cast<std::size_t>(y) * 64 + x) * 4 + c] = 0;
    }
  }
  const image::Rgba out = image::resize_lanczos3(source, 24, 3);
  bool saw_partial = false;
  for (int x = 0; x < 24; ++x) {
    const Pixel p = pixel(out, x, 1);
    // Nearly invisible pixels are skipped because their colour does not show.
    if (p[3] < 8) continue;
    saw_partial = saw_partial || p[3] < 250;
    EXPECT_GE(p[0], 250) << x;
    EXPECT_LE(p[1], 2) << x;
  }
  // This proves the edge really produced partly transparent pixels, so the colour checks above
  // were not only run on fully opaque ones.
  EXPECT_TRUE(saw_partial);
  EXPECT_EQ(pixel(out, 0, 1)[3], 0);
  EXPECT_EQ(pixel(out, 23, 1)[3], 255);
}

TEST(Lanczos, ShrinksARealPicture) {
  const image::Rgba logo = image::decode_png(testkit::read_file(testkit::source_dir() / "ui" / "logo.png")).value();
  const image::Rgba small = image::resize_lanczos3(logo, 64, 64);
  EXPECT_EQ(small.width, 64);
  EXPECT_EQ(pixel(small, 0, 0)[3], 0);
  EXPECT_EQ(pixel(small, 32, 32)[3], 255);
  // A zero target width gives empty pixel data.
  EXPECT_TRUE(image::resize_lanczos3(logo, 0, 10).pixels.empty());
}

}  // namespace
