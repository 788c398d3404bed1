/*
 * Text helpers with no shared state: utf8_sequence decodes and checks one UTF-8 character, and
 * trimming, validation, repair, lower-casing, character length and code-point cutting all build on
 * it. Percent, form, Base64 and hex encoders work byte by byte on raw input. random_uuid draws 16
 * random bytes, stamps version and variant bits on them, and formats them through hex_lower and
 * uuid_with_dashes.
 */
#include "common/text.h"

#include <array>

#include "common/digest.h"

namespace text {

namespace {

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Works on decoded code points, so a lone 0x85 byte never matches; only its two-byte encoding C2
// 85 decodes to 0x85 and counts as space.
bool is_unicode_space(std::uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Length of the valid UTF-8 sequence at s[i], 0 when invalid.
std::size_t utf8_sequence(std::string_view s, std::size_t i, std::uint32_t* out) {
  // The cast keeps byte values in 0..255 whatever the signedness of char, so the shifts and masks
  // below see the real bits.
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b0 = byte(i);
  // The lead byte alone fixes the length: 0xC3 >> 5 is 6, so 2 bytes; a continuation byte
  // (10xxxxxx) or any byte from 0xF8 up gives 0.
  std::size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
  // A sequence cut off by the end of the string is invalid.
  if (len == 0 || i + len > s.size()) return 0;
  std::uint32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (std::size_t k = 1; k < len; ++k) {
    // Each following byte must be 10xxxxxx and adds 6 bits: for C3 A9, cp starts at 0x03 and
    // becomes (0x03 << 6) | 0x29 = 0xE9.
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // Indexed by length, this rejects overlong forms: C0 80 decodes to 0, below the 2-byte minimum
  // 0x80. Values above 0x10FFFF and surrogates are refused too.
  static constexpr std::array<std::uint32_t, 5> kMin{0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  // out may be null when only the length matters, as in is_valid_utf8.
  if (out) *out = cp;
  return len;
}

// Start of the last code point before end, with its value.
std::size_t previous_code_point(std::string_view s, std::size_t end, std::uint32_t* cp) {
  // Needs end > 0; steps back over at most three continuation bytes to find a lead byte.
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  // If the bytes from start to end are not exactly one valid character, only the last byte is
  // taken as the character, so trim removes nothing there and stops.
  if (utf8_sequence(s, start, cp) != end - start) {
    *cp = 0xFFFD;  // not white space
    return end - 1;
  }
  return start;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Simple one-to-one mapping over fixed ranges; anything else comes back unchanged. Traces: 'A'
// 0x41 + 32 = 0x61; 0x100 is even in its range, giving 0x101; 0x139 is odd in its range, giving
// 0x13A; 0x400 + 80 = 0x450; 0x410 + 32 = 0x430.
std::uint32_t lower_code_point(std::uint32_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
  if (c == 0x178) return 0xFF;
  const bool even_upper = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
  const bool odd_upper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
  if ((even_upper && c % 2 == 0) || (odd_upper && c % 2 == 1)) return c + 1;
  if ((c >= 0x391 && c <= 0x3A9 && c != 0x3A2) || (c >= 0x410 && c <= 0x42F)) return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return c + 37;
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return c + 63;
  return c;
}

// A character's index here is its 6-bit value; base64_decode recovers it with find.
constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::size_t space_length_at(std::string_view s, std::size_t i) {
  std::uint32_t cp = 0;
  std::size_t len = utf8_sequence(s, i, &cp);
  // An invalid byte at i decodes to length 0 and so is never space.
  return len > 0 && is_unicode_space(cp) ? len : 0;
}

std::string_view trim_ascii(std::string_view s) {
  while (!s.empty() && is_ascii_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_ascii_space(s.back())) s.remove_suffix(1);
  return s;
}

// The front loop stops at the first invalid byte; the back loop uses previous_code_point, which
// reports a stray byte as non-space, so invalid bytes are never trimmed.
std::string_view trim(std::string_view s) {
  std::uint32_t cp = 0;
  while (!s.empty()) {
    std::size_t len = utf8_sequence(s, 0, &cp);
    if (len == 0 || !is_unicode_space(cp)) break;
    s.remove_prefix(len);
  }
  while (!s.empty()) {
    std::size_t start = previous_code_point(s, s.size(), &cp);
    if (!is_unicode_space(cp)) break;
    s = s.substr(0, start);
  }
  return s;
}

bool is_blank(std::string_view s) { return trim(s).empty(); }

// Only bytes A-Z change, so UTF-8 multi-byte sequences pass through untouched.
std::string to_lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string to_upper_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Output length can differ from input: invalid bytes are copied one at a time, and 0x130 becomes
// three bytes ("i" plus a combining dot) instead of one mapped code point.
std::string to_lower_unicode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::uint32_t cp = 0;
    std::size_t len = utf8_sequence(s, i, &cp);
    if (len == 0) {
      out += s[i++];
      continue;
    }
    out += cp == 0x130 ? std::string("i\xCC\x87") : utf8_encode(lower_code_point(cp));
    i += len;
  }
  return out;
}

// The size check returns early before the two lowered copies are made.
bool iequals_ascii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && to_lower_ascii(a) == to_lower_ascii(b);
}

bool starts_with_ci(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && iequals_ascii(s.substr(0, prefix.size()), prefix);
}

// Always yields at least one part: "" gives [""], "a,,b" gives ["a", "", "b"], and a trailing
// separator adds an empty last part.
std::vector<std::string> split(std::string_view s, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t at = s.find(separator, start);
    parts.emplace_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// The form is chosen by range: 0xE9 is below 0x800, so C3 A9.
std::string utf8_encode(std::uint32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

bool is_valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    std::size_t len = utf8_sequence(s, i, nullptr);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

// The minimum of 1 lets callers step over an invalid byte and always make progress.
std::size_t utf8_char_length(std::string_view s, std::size_t i) { return std::max<std::size_t>(1, utf8_sequence(s, i, nullptr)); }

// Counts lead bytes only and cuts just before the (max_chars+1)th, so a multi-byte character is
// never split: for "héllo" with max_chars 2, lead bytes sit at 0, 1 and 3, and at i = 3 the count
// is 2, giving "hé".
std::string cut_chars(std::string_view s, std::size_t max_chars) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    if (count == max_chars) return std::string(s.substr(0, i));
    ++count;
  }
  return std::string(s);
}

// Each invalid byte is replaced on its own: a 3-byte sequence cut to E2 82 gives E2 as invalid,
// then 82 as an invalid continuation, so two U+FFFD.
std::string to_valid_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t len = utf8_sequence(s, i, nullptr);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s.substr(i, len));
      i += len;
    }
  }
  return out;
}

std::string percent_encode(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Iterating as unsigned char keeps c >> 4 within 0..15 for bytes from 0x80 up.
  for (unsigned char c : s) {
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::string form_encode(std::string_view s) {
  std::string out;
  // Each byte is encoded separately: "a b&" becomes "a+b%26".
  for (char c : s) out += c == ' ' ? std::string("+") : percent_encode(std::string_view(&c, 1));
  return out;
}

std::string percent_decode_bytes(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Both hex digits must exist and be valid: "%41" gives "A", while "%4" at the end or "%zz" is
    // copied as is.
    if (s[i] == '%' && i + 2 < s.size()) {
      int hi = hex_value(s[i + 1]);
      int lo = hex_value(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

std::string percent_decode_utf8_or_raw(std::string_view s) {
  std::string decoded = percent_decode_bytes(s);
  // The fallback is the whole raw input, never a partly decoded string.
  return is_valid_utf8(decoded) ? decoded : std::string(s);
}

std::string base64_encode(std::string_view bytes) {
  std::string out;
  // Exact output size: every started group of 3 bytes gives 4 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  for (; i + 2 < bytes.size(); i += 3) {
    std::uint32_t n = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
    out += kBase64[n >> 18];
    out += kBase64[(n >> 12) & 63];
    out += kBase64[(n >> 6) & 63];
    out += kBase64[n & 63];
  }
  // One leftover byte gives 2 characters and "==", two give 3 characters and "=": "M" (0x4D) gives
  // n = 0x4D0000, indexes 19 and 16, so "TQ==".
  std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t n = at(i) << 16;
    if (rest == 2) n |= at(i + 1) << 8;
    out += kBase64[n >> 18];
    out += kBase64[(n >> 12) & 63];
    out += rest == 2 ? kBase64[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::string> base64_decode(std::string_view s) {
  while (!s.empty() && s.back() == '=') s.remove_suffix(1);
  // Any number of '=' is stripped; a remainder of 1 can carry only 6 bits, less than a byte, so no
  // encoder produces it.
  if (s.size() % 4 == 1) return std::nullopt;
  std::string out;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (char c : s) {
    std::size_t v = kBase64.find(c);
    if (v == std::string_view::npos) return std::nullopt;
    // Bits are gathered 6 at a time and a byte is emitted once 8 are available; "TQ" gives 12
    // bits, one byte 'M', and the 4 leftover bits are dropped.
    buffer = (buffer << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return out;
}

std::string hex_lower(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 0x0F];
  }
  return out;
}

// An empty string counts as hex.
bool is_hex(std::string_view s) {
  for (char c : s) {
    if (hex_value(c) < 0) return false;
  }
  return true;
}

bool is_hex_of_length(std::string_view s, std::size_t length) { return s.size() == length && is_hex(s); }

std::string uuid_with_dashes(std::string_view hex32) {
  std::string h(hex32);
  // Any other length is returned unchanged; the digits themselves are not checked.
  if (h.size() != 32) return h;
  return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

std::string random_uuid() {
  std::string bytes = digest::random_bytes(16);
  // Sets the high nibble of byte 6 to 4 (version) and the top two bits of byte 8 to 10 (variant),
  // so the 13th hex digit is always '4' and the 17th is 8, 9, a or b.
  bytes[6] = static_cast<char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<char>((bytes[8] & 0x3F) | 0x80);
  return uuid_with_dashes(hex_lower(bytes));
}

}  // namespace text
