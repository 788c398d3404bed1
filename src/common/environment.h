// Settings read from environment variables.
#pragma once

#include <optional>
#include <string>

namespace environment {

// The variable's value when it is set and valid UTF-8 (an empty value counts as set).
std::optional<std::string> text(const char* name);

// The value, or the built-in default when the variable is unset or unusable.
inline std::string text_or(const char* name, std::string fallback) { return text(name).value_or(std::move(fallback)); }

}  // namespace environment
