// Text for the canvas: DejaVu Sans Condensed found through fontconfig, glyphs drawn by FreeType
// into the frame with the canvas's blending rule.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <string>

#include "canvas.h"
#include "common/text.h"

namespace canvas {
namespace {

// Three periods rather than one ellipsis character. Its width is taken off the available width
// before cutting, so the cut text plus this suffix still fits the line.
constexpr std::string_view kEllipsis = "...";

// One face per weight: regular, and bold for semibold and bold (the family has no semibold).
class Fonts {
 public:
  // FreeType starts first because open() returns nothing without a library. If it fails to start,
  // library_ stays null, both faces stay null, and every later face() call yields nothing, so text
  // is measured as 0 and not drawn.
  Fonts() {
    if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    regular_ = open(FC_WEIGHT_REGULAR);
    bold_ = open(FC_WEIGHT_BOLD);
  }
  // Faces are released before the library that owns them. Each handle is checked because any of
  // the three may have failed to open.
  ~Fonts() {
    if (regular_ != nullptr) FT_Done_Face(regular_);
    if (bold_ != nullptr) FT_Done_Face(bold_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  // The face for the weight at the pixel size; nothing when no font could be opened.
  FT_Face face(float size, int weight) {
    // Weights of 600 and above take the bold face when it opened. Otherwise, or when bold is
    // missing, the regular face is used, so a missing bold file gives regular text rather than no
    // text.
    FT_Face chosen = weight >= 600 && bold_ != nullptr ? bold_ : regular_;
    if (chosen == nullptr) return nullptr;
    // The pixel size is rounded to a whole number and is never below 1. For example, 10.5 becomes
    // 11 (lround rounds halves away from zero), and 0.3 becomes 1.
    const auto pixels = static_cast<FT_UInt>(std::max(1L, std::lround(size)));
    // The size is set on the shared face on every call, so a face returned earlier now has the
    // latest size. Callers use the face before asking for another size.
    if (FT_Set_Pixel_Sizes(chosen, 0, pixels) != 0) return nullptr;
    return chosen;
  }

 private:
  // Asks fontconfig for the closest match to DejaVu Sans at condensed width, the given weight and
  // upright slant. The configuration and default substitutions fill in the pattern before
  // matching. The matched file and face index are opened with FreeType, and any failure along the
  // way returns null.
  FT_Face open(int weight) {
    if (library_ == nullptr) return nullptr;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("DejaVu Sans"));
    FcPatternAddInteger(pattern, FC_WIDTH, FC_WIDTH_CONDENSED);
    FcPatternAddInteger(pattern, FC_WEIGHT, weight);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    FT_Face face = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      // If the match has no index, index stays 0, which is the first face in the file.
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      if (FT_New_Face(library_, reinterpret_cast<const char*>(file), index, &face) != 0) face = nullptr;
    }
    // The file string belongs to the match, so the match is destroyed only after FT_New_Face has
    // used the path.
    FcPatternDestroy(match);
    return face;
  }

  FT_Library library_ = nullptr;
  FT_Face regular_ = nullptr;
  FT_Face bold_ = nullptr;
};

// Each thread gets its own library and faces. A size set by face() on one thread therefore never
// changes the metrics another thread is measuring with. The fonts are opened on first use in that
// thread.
Fonts& fonts() {
  thread_local Fonts instance;
  return instance;
}

// Measuring and drawing both load glyphs with these flags. The widths that layout computes are
// therefore the same advances that render_texts moves its pen by.
constexpr FT_Int32 kLoadFlags = FT_LOAD_TARGET_LIGHT;

// Code point of the valid UTF-8 character at i; i moves past it.
std::uint32_t next_code_point(std::string_view s, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  // The lead byte gives the count of continuation bytes: none below 0x80, one below 0xE0, two
  // below 0xF0, otherwise three. The mask keeps the lead's payload bits; for a two-byte lead it is
  // 0x3F >> 1 = 0x1F. For example, C3 A9 gives 0xC3 & 0x1F = 3, then 3 << 6 | 0x29 = 0xE9.
  const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
  std::uint32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
  ++i;
  // The loop also stops at the end of the string. Callers pass text already run through
  // to_valid_utf8.
  for (int k = 0; k < extra && i < s.size(); ++k, ++i) cp = cp << 6 | (static_cast<unsigned char>(s[i]) & 0x3F);
  return cp;
}

// The advance is in 26.6 fixed point, hence the division by 64. A glyph that fails to load counts
// as zero width.
float advance_of(FT_Face face, std::uint32_t cp) {
  if (FT_Load_Char(face, cp, kLoadFlags) != 0) return 0;
  return static_cast<float>(face->glyph->advance.x) / 64.0f;
}

// Sums the advances without kerning, the same way render_texts moves its pen, so measured and
// drawn widths agree.
float width_of(FT_Face face, std::string_view text) {
  float width = 0;
  for (std::size_t i = 0; i < text.size();) width += advance_of(face, next_code_point(text, i));
  return width;
}

// The longest start of text that fits width together with the ellipsis, then the ellipsis.
std::string cut_with_ellipsis(FT_Face face, std::string_view text, float width) {
  // room is negative when even the ellipsis does not fit. The first character then overflows, end
  // stays 0, and only the ellipsis is returned.
  const float room = width - width_of(face, kEllipsis);
  float used = 0;
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size();) {
    used += advance_of(face, next_code_point(text, i));
    if (used > room) break;
    // end is the byte offset just past the last character that fit, so the cut always falls on a
    // character boundary. For example, with room 20 and advances 8, 8, 8, used reaches 16 (end is
    // after two characters), then 24 > 20, giving two characters plus the ellipsis.
    end = i;
  }
  return std::string(text.substr(0, end)) + std::string(kEllipsis);
}

// Greedy word wrap of one paragraph; a word wider than a line is broken between characters.
void wrap_paragraph(FT_Face face, std::string_view paragraph, float width, std::vector<std::string>& lines) {
  std::string line;
  auto flush = [&] {
    lines.push_back(line);
    line.clear();
  };
  for (const std::string& word : text::split(paragraph, ' ')) {
    // A word joins the current line when the line, a blank and the word together still fit. The
    // joined string is measured whole each time.
    const std::string joined = line.empty() ? word : line + " " + word;
    if (width_of(face, joined) <= width) {
      line = joined;
      continue;
    }
    // The current line is finished first. The loop below then places a word that fits on its own
    // whole, and breaks a longer one where it overflows.
    if (!line.empty()) flush();
    // The word starts a line; split it where it overflows.
    for (std::size_t i = 0; i < word.size();) {
      const std::size_t start = i;
      next_code_point(word, i);
      const std::string_view character = std::string_view(word).substr(start, i - start);
      // A new line starts only when the current one has content. A single character wider than the
      // line therefore still gets placed, on a line of its own.
      if (!line.empty() && width_of(face, line + std::string(character)) > width) flush();
      line += character;
    }
  }
  // The last line is always pushed. An empty paragraph, such as one between two line feeds, still
  // yields one empty line and keeps its vertical gap.
  flush();
}

}  // namespace

// Returns 0 when no font is available. Invalid UTF-8 is repaired first, so next_code_point only
// ever sees complete sequences.
float measure_text(std::string_view text, float size, int weight) {
  FT_Face face = fonts().face(size, weight);
  return face == nullptr ? 0 : width_of(face, text::to_valid_utf8(text));
}

// Each edge of the logical box is scaled and rounded separately. For example, x 46 and w 415 at
// scale 1.5 give left 69 and right lround(691.5) = 692. The rectangle is filled in even when no
// face is found, so such items get an empty layout.
TextLayout layout_text(const TextItem& item, float scale) {
  TextLayout layout;
  layout.left = static_cast<int>(std::lround(item.x * scale));
  layout.top = static_cast<int>(std::lround(item.y * scale));
  layout.right = static_cast<int>(std::lround((item.x + item.w) * scale));
  layout.bottom = static_cast<int>(std::lround((item.y + item.h) * scale));
  FT_Face face = fonts().face(item.size, item.weight);
  if (face == nullptr) return layout;
  const std::string text = text::to_valid_utf8(item.text);
  // The usable width is the difference of the rounded edges, not w times scale.
  const float width = static_cast<float>(layout.right - layout.left);
  const float ascender = static_cast<float>(face->size->metrics.ascender) / 64.0f;
  const float line_height = static_cast<float>(face->size->metrics.height) / 64.0f;
  std::vector<std::string> lines;
  const bool wraps = item.align == TextAlign::WrapLeft || item.align == TextAlign::WrapCenter;
  if (wraps) {
    for (const std::string& paragraph : text::split(text, '\n')) wrap_paragraph(face, paragraph, width, lines);
  } else {
    // Single-line kinds keep the text whole when it fits and otherwise cut it with the ellipsis.
    // Line feeds get no special handling here.
    lines.push_back(width_of(face, text) <= width ? text : cut_with_ellipsis(face, text, width));
  }
  // Wrapping text starts its first baseline one ascender below the top. Single lines are centred
  // vertically: a box 36 high with line height 15 and ascender 12 gives top + 10.5 + 12 = top +
  // 22.5, which is rounded below to top + 23.
  float baseline = wraps ? layout.top + ascender
                         : layout.top + (static_cast<float>(layout.bottom - layout.top) - line_height) / 2 + ascender;
  for (std::string& line : lines) {
    const float w = width_of(face, line);
    float x = static_cast<float>(layout.left);
    // Centred kinds split the spare width evenly. Right puts the end of the line on the right
    // edge. Left and WrapLeft keep the left edge.
    if (item.align == TextAlign::Center || item.align == TextAlign::WrapCenter) x += (width - w) / 2;
    if (item.align == TextAlign::Right) x = static_cast<float>(layout.right) - w;
    // Baselines are rounded so that glyph bitmaps land on whole pixel rows. x stays fractional and
    // is rounded per glyph while drawing.
    layout.lines.push_back({std::move(line), x, std::round(baseline), w});
    // Lines are spaced by the face's height metric for the current pixel size.
    baseline += line_height;
  }
  return layout;
}

// Each item is laid out again at the canvas scale, then its face is fetched at the same pixel size
// to render glyphs. Items are drawn in queue order, so a later text blends over an earlier one
// where they overlap.
void render_texts(PaintFrame& frame) {
  for (const TextItem& item : frame.texts) {
    const TextLayout layout = layout_text(item, frame.canvas->scale);
    FT_Face face = fonts().face(item.size, item.weight);
    if (face == nullptr) continue;
    // The item's own opacity is replaced by full opacity, so the glyph coverage alone sets how
    // strongly each pixel blends.
    const Colour colour = (item.colour & 0x00FFFFFF) | 0xFF000000;
    for (const TextLine& line : layout.lines) {
      float pen = line.x;
      for (std::size_t i = 0; i < line.text.size();) {
        // A character that fails to load is skipped, and the pen does not move for it.
        if (FT_Load_Char(face, next_code_point(line.text, i), kLoadFlags | FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot glyph = face->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        // bitmap_left is measured right of the pen and bitmap_top upward from the baseline. It is
        // subtracted because device y grows downward.
        const int left = static_cast<int>(std::lround(pen)) + glyph->bitmap_left;
        const int top = static_cast<int>(line.baseline) - glyph->bitmap_top;
        for (unsigned row = 0; row < bitmap.rows; ++row)
          for (unsigned col = 0; col < bitmap.width; ++col) {
            const int x = left + static_cast<int>(col), y = top + static_cast<int>(row);
            // Pixels outside the layout rectangle are dropped. This clips overhanging glyphs and
            // wrapped lines that run past the bottom of the item's box.
            if (x < layout.left || x >= layout.right || y < layout.top || y >= layout.bottom) continue;
            // Rows are addressed by pitch, the byte count per row, not by width. Each byte is an
            // 8-bit coverage value.
            const unsigned char grey = bitmap.buffer[static_cast<std::ptrdiff_t>(row) * bitmap.pitch + col];
            // Coverage 0..255 becomes 0..1 for blend_pixel.
            blend_pixel(frame, x, y, colour, grey / 255.0f);
          }
        pen += static_cast<float>(glyph->advance.x) / 64.0f;
      }
    }
  }
}

}  // namespace canvas
