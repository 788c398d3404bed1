// Reading the page's request arguments. Every channel reads through these few rules, so a value of
// the wrong JSON type always means "missing" and takes the channel's default.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"

namespace commands {

constexpr std::uint16_t kDefaultGamePort = 25565;

class InvokeArgs {
 public:
  explicit InvokeArgs(const Json& list);

  // The first argument, or null when there is none.
  const Json& first() const { return first_; }
  // The argument at a position counted from 1, or null.
  const Json& at(std::size_t position) const;

  // Key of the first argument when it is a JSON string, used unchanged; else the fallback.
  std::string text(std::string_view key, std::string_view fallback = "") const;
  // The first argument when it is a JSON string; else the fallback.
  std::string text_first(std::string_view fallback = "") const;
  // The argument at a position when it is a JSON string; else the fallback.
  std::string text_at(std::size_t position, std::string_view fallback = "") const;
  // Present only when the key holds a JSON string.
  std::optional<std::string> optional_text(std::string_view key) const;
  // Present only when the key holds a string that is not blank; the text itself is unchanged.
  std::optional<std::string> optional_filled_text(std::string_view key) const;
  // True only for JSON true.
  bool true_only(std::string_view key) const;
  // False only for JSON false.
  bool false_only(std::string_view key) const;
  bool false_only_at(std::size_t position) const;
  // A copy of the array under the key, else an empty list.
  std::vector<Json> list(std::string_view key) const;
  std::vector<Json> list_first() const;
  std::vector<Json> list_at(std::size_t position) const;
  // "exitCode" as the low 32 bits of a JSON integer that fits 64 signed bits; else absent.
  std::optional<std::int32_t> exit_code() const;
  // "port" as the low 16 bits of a non-negative JSON integer; else 25565.
  std::uint16_t port() const;

 private:
  const Json& key(std::string_view name) const;

  Json list_;
  Json first_;
};

}  // namespace commands
