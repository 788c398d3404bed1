/*
 * Implements InvokeArgs, which keeps the page's argument array and its first element and checks
 * the JSON type before each typed read. Missing positions and keys resolve to one shared static
 * null, so lookups can return references and wrong types fall back to defaults. Keyed reads always
 * look inside the first argument, and only when it is an object.
 */
#include "commands/invoke_args.h"

#include <limits>

#include "common/text.h"

namespace commands {

namespace {

// Lives for the whole program, so the references that at() and key() return for missing values
// never dangle.
const Json& null_json() {
  static const Json null_value;
  return null_value;
}

std::string string_or(const Json& value, std::string_view fallback) {
  return value.is_string() ? value.get<std::string>() : std::string(fallback);
}

std::vector<Json> array_or_empty(const Json& value) {
  if (!value.is_array()) return {};
  return std::vector<Json>(value.begin(), value.end());
}

}  // namespace

// A non-array input becomes an empty array. first_ is read from list_, which works because list_
// is declared before first_ and is therefore built first.
InvokeArgs::InvokeArgs(const Json& list)
    : list_(list.is_array() ? list : Json::array()), first_(list_.empty() ? Json() : list_.front()) {}

const Json& InvokeArgs::at(std::size_t position) const {
  // Positions count from 1, so 0 means absent and at(1) is the first element.
  if (position == 0 || position > list_.size()) return null_json();
  return list_[position - 1];
}

const Json& InvokeArgs::key(std::string_view name) const {
  // Keyed lookups return null when the first argument is not an object.
  if (!first_.is_object()) return null_json();
  auto found = first_.find(name);
  return found == first_.end() ? null_json() : *found;
}

std::string InvokeArgs::text(std::string_view name, std::string_view fallback) const {
  return string_or(key(name), fallback);
}

std::string InvokeArgs::text_first(std::string_view fallback) const { return string_or(first_, fallback); }

std::string InvokeArgs::text_at(std::size_t position, std::string_view fallback) const {
  return string_or(at(position), fallback);
}

std::optional<std::string> InvokeArgs::optional_text(std::string_view name) const {
  const Json& value = key(name);
  if (!value.is_string()) return std::nullopt;
  return value.get<std::string>();
}

std::optional<std::string> InvokeArgs::optional_filled_text(std::string_view name) const {
  auto value = optional_text(name);
  if (!value || text::is_blank(*value)) return std::nullopt;
  return value;
}

bool InvokeArgs::true_only(std::string_view name) const { return key(name) == Json(true); }

// A missing key reads as null, which is not false, so the result is true; only an explicit false
// gives false.
bool InvokeArgs::false_only(std::string_view name) const { return key(name) != Json(false); }

bool InvokeArgs::false_only_at(std::size_t position) const { return at(position) != Json(false); }

std::vector<Json> InvokeArgs::list(std::string_view name) const { return array_or_empty(key(name)); }

std::vector<Json> InvokeArgs::list_first() const { return array_or_empty(first_); }

std::vector<Json> InvokeArgs::list_at(std::size_t position) const { return array_or_empty(at(position)); }

// Example: 3221225477 (0xC0000005) arrives unsigned, keeps its low 32 bits, and is read as
// -1073741819. -1 sent signed stays -1. Unsigned values above the int64 maximum are absent, and
// 4294967296 wraps to 0.
std::optional<std::int32_t> InvokeArgs::exit_code() const {
  const Json& value = key("exitCode");
  std::uint64_t bits = 0;
  if (value.is_number_unsigned()) {
    auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    bits = number;
  } else if (value.is_number_integer()) {
    bits = static_cast<std::uint64_t>(value.get<std::int64_t>());
  } else {
    return std::nullopt;
  }
  // Windows reports crash codes such as 0xC0000005 unsigned; the game side expects them signed.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
}

std::uint16_t InvokeArgs::port() const {
  const Json& value = key("port");
  // Only the low 16 bits are kept, so 65537 becomes 1. A negative integer, a float or a missing
  // key gives the default port.
  if (value.is_number_unsigned()) return static_cast<std::uint16_t>(value.get<std::uint64_t>());
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
    return static_cast<std::uint16_t>(value.get<std::int64_t>());
  }
  return kDefaultGamePort;
}

}  // namespace commands
