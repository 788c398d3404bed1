#include "common/unicode_lower.h"

#include <unicode/ucasemap.h>

#include <memory>

#include "common/text.h"

namespace text {

namespace {

struct CaseMapCloser {
  void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

std::string lower_valid_utf8(std::string_view s) {
  UErrorCode status = U_ZERO_ERROR;
  // The root locale: no Turkish or Lithuanian special rules, the same key for every user.
  std::unique_ptr<UCaseMap, CaseMapCloser> map(ucasemap_open("", 0, &status));
  if (U_FAILURE(status)) return std::string(s);
  // Lower-casing grows a text at most threefold (İ: 2 bytes to 3).
  std::string out(s.size() * 3 + 1, '\0');
  const auto length = ucasemap_utf8ToLower(map.get(), out.data(), static_cast<int32_t>(out.size()), s.data(),
                                           static_cast<int32_t>(s.size()), &status);
  if (U_FAILURE(status)) return std::string(s);
  out.resize(static_cast<std::size_t>(length));
  return out;
}

}  // namespace

std::string to_lower_full(std::string_view s) {
  // Valid runs are mapped one by one so that a stray byte stays exactly where it was.
  std::string out;
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t length = utf8_char_length(s, i);
    if (length == 1 && static_cast<unsigned char>(s[i]) >= 0x80) {
      out += lower_valid_utf8(s.substr(run_start, i - run_start));
      out += s[i];
      run_start = i + 1;
    }
    i += length;
  }
  out += lower_valid_utf8(s.substr(run_start));
  return out;
}

}  // namespace text
