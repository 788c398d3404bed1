// Lower case by the full Unicode rules (ICU's language-independent mapping), for keys that must treat
// every letter case of a name alike.
#pragma once

#include <string>
#include <string_view>

namespace text {

// Full lower-case mapping of every Unicode letter: İ becomes "i̇", a final Σ becomes ς. Bytes that are
// not valid UTF-8 are kept as they are.
std::string to_lower_full(std::string_view s);

}  // namespace text
