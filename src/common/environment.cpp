/*
 * Returns an environment variable only when it is set and its value is valid UTF-8; invalid text
 * is treated exactly like an unset variable.
 */
#include "common/environment.h"

#include <cstdlib>

#include "common/text.h"

namespace environment {

std::optional<std::string> text(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !text::is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

}  // namespace environment
