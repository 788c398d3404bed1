// JSON trees (nlohmann), output that never throws, and a strict reader with positions.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

using Json = nlohmann::json;                // keys in ascending order
using OrderedJson = nlohmann::ordered_json;  // keys in the order written

namespace json_io {

// Compact (indent < 0) or indented output; invalid UTF-8 becomes U+FFFD instead of throwing.
std::string dump(const Json& value, int indent = -1);
std::string dump(const OrderedJson& value, int indent = -1);
// Two-space indentation, as every file of the launcher is written.
inline std::string pretty(const Json& value) { return dump(value, 2); }
inline std::string pretty(const OrderedJson& value) { return dump(value, 2); }

// Lenient read: anything unreadable is nullopt, never an exception.
std::optional<Json> parse_lenient(std::string_view text);
std::optional<OrderedJson> parse_lenient_ordered(std::string_view text);

struct SourcePos {
  int line = 1;
  int column = 1;
};

// A strictly read document: the tree plus where each value begins and ends,
// keyed by its JSON pointer ("" is the root, "/libraries/0/name" a nested value).
struct StrictDocument {
  Json root;
  std::map<std::string, std::pair<SourcePos, SourcePos>> spans;

  SourcePos begin_of(const std::string& pointer) const;
  SourcePos end_of(const std::string& pointer) const;
};

// Strict read: one value surrounded only by JSON white space, no byte-order mark,
// no duplicate keys, valid UTF-8. Errors read "<what> at line L column C".
Result<StrictDocument> parse_strict(std::string_view text);
// The same reading and errors, keeping only the tree.
Result<Json> parse_strict_tree(std::string_view text);

// "<message> at line L column C"
std::string at_position(const std::string& message, SourcePos pos);

// The member named key of an object, or fallback (also for a value that is not an object).
Json member_or(const Json& object, std::string_view key, Json fallback);

// Appends an escaped key or index to a JSON pointer.
std::string pointer_child(const std::string& pointer, std::string_view key);
std::string pointer_child(const std::string& pointer, std::size_t index);

}  // namespace json_io
