// Text helpers: white space, case, UTF-8, percent encoding, Base64, hex, UUID text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace text {

// ASCII white space only (space, tab, CR, LF, VT, FF).
std::string_view trim_ascii(std::string_view s);
// Unicode White_Space characters at both ends (UTF-8 input).
std::string_view trim(std::string_view s);
bool is_blank(std::string_view s);
// Byte length of the Unicode white-space character that starts at s[i]; 0 when there is none.
std::size_t space_length_at(std::string_view s, std::size_t i);

std::string to_lower_ascii(std::string_view s);
std::string to_upper_ascii(std::string_view s);
// Lower case of the Latin, Greek and Cyrillic letters (İ becomes "i̇" as in Unicode's full mapping);
// other characters and invalid bytes are kept.
std::string to_lower_unicode(std::string_view s);
bool iequals_ascii(std::string_view a, std::string_view b);
bool starts_with_ci(std::string_view s, std::string_view prefix);

std::vector<std::string> split(std::string_view s, char separator);

// UTF-8.
std::string utf8_encode(std::uint32_t code_point);
bool is_valid_utf8(std::string_view s);
// Invalid sequences become U+FFFD.
std::string to_valid_utf8(std::string_view s);
// Byte length of the character that starts at s[i]; 1 for a byte that starts no valid sequence.
std::size_t utf8_char_length(std::string_view s, std::size_t i);
// The first max_chars characters (code points) of s.
std::string cut_chars(std::string_view s, std::size_t max_chars);

// Percent encoding: unreserved characters (A-Z a-z 0-9 - . _ ~) stay, every other byte becomes %XX.
std::string percent_encode(std::string_view s);
// "%XX" decoded to bytes (malformed escapes kept as they are; '+' is not a space).
std::string percent_decode_bytes(std::string_view s);
// Decoded text: the decoded bytes when they are valid UTF-8, else the input unchanged.
std::string percent_decode_utf8_or_raw(std::string_view s);
// Form encoding (application/x-www-form-urlencoded: space as '+').
std::string form_encode(std::string_view s);

std::string base64_encode(std::string_view bytes);
// Standard alphabet, padding optional; nullopt for any other character.
std::optional<std::string> base64_decode(std::string_view s);

std::string hex_lower(std::string_view bytes);
bool is_hex(std::string_view s);
// Hex digits of exactly this length.
bool is_hex_of_length(std::string_view s, std::size_t length);

// 32 hex digits with dashes in the 8-4-4-4-12 form.
std::string uuid_with_dashes(std::string_view hex32);
// A random (version 4) UUID with dashes.
std::string random_uuid();

}  // namespace text
