// Reading JSON into plain records strictly by type and leniently by presence: unknown keys are skipped,
// an absent optional key (or null) is absent, a missing required key or a value of the wrong type is a
// fault that stops the whole reading. Faults name the position where the offending value ends.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace json_io {

// parse_strict, except that a key written twice is no fault: the later value is kept and where the
// second key ended is noted under the value's pointer, for readers that fault only keys they use.
Result<StrictDocument> parse_strict_noting_duplicates(std::string_view text,
                                                      std::map<std::string, SourcePos>& duplicates);

}  // namespace json_io

namespace json_record {

// How a document treats a key written twice in one object.
enum class DuplicateKeys { refused, refused_when_read };

// Thrown inside a reading only; read_document and read_value turn it into an Error.
struct Fault {
  std::string message;
};

inline std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case Json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case Json::value_t::string: return "string " + json_io::dump(value);
    case Json::value_t::array: return "sequence";
    default: return "map";
  }
}

// Walks one document; faults carry the position where the offending value ends
// (when the tree came from a file) and stop the whole reading.
class Reader {
 public:
  explicit Reader(const json_io::StrictDocument* doc,
                  const std::map<std::string, json_io::SourcePos>* duplicates = nullptr)
      : doc_(doc), duplicates_(duplicates) {}

  [[noreturn]] void fault(const std::string& what, const std::string& pointer) const {
    if (!doc_) throw Fault{what};
    throw Fault{json_io::at_position(what, doc_->end_of(pointer))};
  }

  // Documents read with DuplicateKeys::refused_when_read fault here, when a record reads such a key.
  void expect_single(const std::string& object_pointer, std::string_view key) const {
    if (!duplicates_ || duplicates_->empty()) return;
    auto it = duplicates_->find(json_io::pointer_child(object_pointer, key));
    if (it != duplicates_->end()) {
      throw Fault{json_io::at_position("duplicate field `" + std::string(key) + "`", it->second)};
    }
  }

  // Pointers only matter where a fault can name a position or a duplicate.
  bool tracks_pointers() const { return doc_ || (duplicates_ && !duplicates_->empty()); }

  [[noreturn]] void wrong_type(const Json& value, const char* expected, const std::string& pointer) const {
    fault("invalid type: " + describe(value) + ", expected " + expected, pointer);
  }

 private:
  const json_io::StrictDocument* doc_;
  const std::map<std::string, json_io::SourcePos>* duplicates_;
};

// One JSON value and where it sits in the document.
struct Node {
  const Reader& reader;
  const Json& value;
  std::string pointer;

  Node child(const Json& v, std::string_view key) const {
    return {reader, v, reader.tracks_pointers() ? json_io::pointer_child(pointer, key) : std::string()};
  }
  Node item(const Json& v, std::size_t index) const {
    return {reader, v, reader.tracks_pointers() ? json_io::pointer_child(pointer, index) : std::string()};
  }
};

inline void expect_object(const Node& node, const char* record) {
  if (!node.value.is_object()) node.reader.wrong_type(node.value, record, node.pointer);
}

inline std::string read_text(const Node& node) {
  if (!node.value.is_string()) node.reader.wrong_type(node.value, "a string", node.pointer);
  return node.value.get<std::string>();
}

inline bool read_flag(const Node& node) {
  if (!node.value.is_boolean()) node.reader.wrong_type(node.value, "a boolean", node.pointer);
  return node.value.get<bool>();
}

template <class Int>
Int read_whole(const Node& node) {
  const Json& v = node.value;
  const char* expected = sizeof(Int) == 4 ? "u32" : "u64";
  if (v.is_number_integer() && !v.is_number_unsigned()) {
    node.reader.fault("invalid value: " + describe(v) + ", expected " + expected, node.pointer);
  }
  if (!v.is_number_unsigned()) node.reader.wrong_type(v, expected, node.pointer);
  auto n = v.get<std::uint64_t>();
  if (n > std::numeric_limits<Int>::max()) {
    node.reader.fault("invalid value: " + describe(v) + ", expected " + expected, node.pointer);
  }
  return static_cast<Int>(n);
}

// Optional: absent or null is absent.
template <class F>
auto optional_field(const Node& object, std::string_view key, F read) -> std::optional<decltype(read(object))> {
  object.reader.expect_single(object.pointer, key);
  auto it = object.value.find(key);
  if (it == object.value.end() || it->is_null()) return std::nullopt;
  return read(object.child(*it, key));
}

// Required: absent is a missing field; null fails as a wrong type in read.
template <class F>
auto required_field(const Node& object, std::string_view key, F read) -> decltype(read(object)) {
  object.reader.expect_single(object.pointer, key);
  auto it = object.value.find(key);
  if (it == object.value.end()) object.reader.fault("missing field `" + std::string(key) + "`", object.pointer);
  return read(object.child(*it, key));
}

template <class F>
auto read_list(const Node& node, F read_item) -> std::vector<decltype(read_item(node))> {
  if (!node.value.is_array()) node.reader.wrong_type(node.value, "a sequence", node.pointer);
  std::vector<decltype(read_item(node))> out;
  for (std::size_t i = 0; i < node.value.size(); ++i) out.push_back(read_item(node.item(node.value[i], i)));
  return out;
}

// A map's members as (key, value) pairs in key order, like read_map's, without a tree of its own.
template <class F>
auto read_entries(const Node& node, F read_value) -> std::vector<std::pair<std::string, decltype(read_value(node))>> {
  if (!node.value.is_object()) node.reader.wrong_type(node.value, "a map", node.pointer);
  std::vector<std::pair<std::string, decltype(read_value(node))>> out;
  out.reserve(node.value.size());
  for (const auto& [key, value] : node.value.items()) out.emplace_back(key, read_value(node.child(value, key)));
  return out;
}

template <class F>
auto read_map(const Node& node, F read_value) -> std::map<std::string, decltype(read_value(node))> {
  if (!node.value.is_object()) node.reader.wrong_type(node.value, "a map", node.pointer);
  std::map<std::string, decltype(read_value(node))> out;
  for (const auto& [key, value] : node.value.items()) out.emplace(key, read_value(node.child(value, key)));
  return out;
}

// Empty when absent; null is a fault.
template <class F>
auto list_field(const Node& object, std::string_view key, F read_item) {
  object.reader.expect_single(object.pointer, key);
  auto it = object.value.find(key);
  if (it == object.value.end()) return decltype(read_list(object, read_item)){};
  return read_list(object.child(*it, key), read_item);
}

template <class F>
auto map_field(const Node& object, std::string_view key, F read_value) {
  object.reader.expect_single(object.pointer, key);
  auto it = object.value.find(key);
  if (it == object.value.end()) return decltype(read_map(object, read_value)){};
  return read_map(object.child(*it, key), read_value);
}

inline Json read_any(const Node& node) { return node.value; }

template <class F>
auto read_catching(const Reader& reader, const Json& root, F read) -> Result<decltype(read(std::declval<Node>()))> {
  try {
    return read(Node{reader, root, ""});
  } catch (const Fault& f) {
    return fail(f.message);
  }
}

// Reads a whole text strictly (json_io::parse_strict) and then the record; faults carry positions.
template <class F>
auto read_document(std::string_view text, F read, DuplicateKeys duplicate_keys = DuplicateKeys::refused)
    -> Result<decltype(read(std::declval<Node>()))> {
  if (duplicate_keys == DuplicateKeys::refused) {
    // Positions cost more than the reading itself; they are found again only for a fault's message.
    auto tree = json_io::parse_strict_tree(text);
    if (!tree) return tree.take_error();
    auto lean = read_catching(Reader(nullptr), *tree, read);
    if (lean) return lean;
  }
  std::map<std::string, json_io::SourcePos> duplicates;
  auto doc = duplicate_keys == DuplicateKeys::refused ? json_io::parse_strict(text)
                                                      : json_io::parse_strict_noting_duplicates(text, duplicates);
  if (!doc) return doc.take_error();
  return read_catching(Reader(&doc.value(), &duplicates), doc->root, read);
}

// Reads a record from a tree that has no positions.
template <class F>
auto read_value(const Json& value, F read) -> Result<decltype(read(std::declval<Node>()))> {
  return read_catching(Reader(nullptr), value, read);
}

}  // namespace json_record
