#include "game/version_json.h"

#include <limits>
#include <utility>

namespace version {

namespace {

// Thrown inside this file only; the two entry points turn it into an Error.
struct Fault {
  std::string message;
};

std::string describe(const Json& value) {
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
  explicit Reader(const json_io::StrictDocument* doc) : doc_(doc) {}

  [[noreturn]] void fault(const std::string& what, const std::string& pointer) const {
    if (!doc_) throw Fault{what};
    throw Fault{json_io::at_position(what, doc_->end_of(pointer))};
  }

  [[noreturn]] void wrong_type(const Json& value, const char* expected, const std::string& pointer) const {
    fault("invalid type: " + describe(value) + ", expected " + expected, pointer);
  }

 private:
  const json_io::StrictDocument* doc_;
};

// One JSON value and where it sits in the document.
struct Node {
  const Reader& reader;
  const Json& value;
  std::string pointer;

  Node child(const Json& v, std::string_view key) const { return {reader, v, json_io::pointer_child(pointer, key)}; }
  Node item(const Json& v, std::size_t index) const { return {reader, v, json_io::pointer_child(pointer, index)}; }
};

void expect_object(const Node& node, const char* record) {
  if (!node.value.is_object()) node.reader.wrong_type(node.value, record, node.pointer);
}

std::string read_text(const Node& node) {
  if (!node.value.is_string()) node.reader.wrong_type(node.value, "a string", node.pointer);
  return node.value.get<std::string>();
}

bool read_flag(const Node& node) {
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
  auto it = object.value.find(key);
  if (it == object.value.end() || it->is_null()) return std::nullopt;
  return read(object.child(*it, key));
}

// Required: absent is a missing field; null fails as a wrong type in read.
template <class F>
auto required_field(const Node& object, std::string_view key, F read) -> decltype(read(object)) {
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
  auto it = object.value.find(key);
  if (it == object.value.end()) return decltype(read_list(object, read_item)){};
  return read_list(object.child(*it, key), read_item);
}

template <class F>
auto map_field(const Node& object, std::string_view key, F read_value) {
  auto it = object.value.find(key);
  if (it == object.value.end()) return decltype(read_map(object, read_value)){};
  return read_map(object.child(*it, key), read_value);
}

Json read_any(const Node& node) { return node.value; }

DownloadArtifact read_artifact(const Node& node) {
  expect_object(node, "struct DownloadArtifact");
  return {optional_field(node, "path", read_text), optional_field(node, "sha1", read_text),
          optional_field(node, "url", read_text)};
}

VersionDownloads read_downloads(const Node& node) {
  expect_object(node, "struct VersionDownloads");
  return {optional_field(node, "client", read_artifact)};
}

JavaVersionRef read_java_version(const Node& node) {
  expect_object(node, "struct JavaVersionRef");
  return {optional_field(node, "majorVersion", read_whole<std::uint32_t>)};
}

LoggingFile read_logging_file(const Node& node) {
  expect_object(node, "struct LoggingFile");
  return {required_field(node, "id", read_text), optional_field(node, "sha1", read_text),
          optional_field(node, "url", read_text)};
}

LoggingClient read_logging_client(const Node& node) {
  expect_object(node, "struct LoggingClient");
  return {optional_field(node, "argument", read_text), optional_field(node, "file", read_logging_file)};
}

LoggingSection read_logging(const Node& node) {
  expect_object(node, "struct LoggingSection");
  return {optional_field(node, "client", read_logging_client)};
}

ArgumentsSection read_arguments(const Node& node) {
  expect_object(node, "struct ArgumentsSection");
  return {list_field(node, "game", read_any), list_field(node, "jvm", read_any)};
}

OsRule read_os_rule(const Node& node) {
  expect_object(node, "struct OsRule");
  return {optional_field(node, "name", read_text), optional_field(node, "arch", read_text)};
}

Rule read_rule(const Node& node) {
  expect_object(node, "struct Rule");
  return {required_field(node, "action", read_text), optional_field(node, "os", read_os_rule),
          optional_field(node, "features", [](const Node& n) { return read_map(n, read_flag); })};
}

std::vector<Rule> read_rules(const Node& node) { return read_list(node, read_rule); }

ExtractRules read_extract(const Node& node) {
  expect_object(node, "struct ExtractRules");
  return {list_field(node, "exclude", read_text)};
}

LibraryDownloads read_library_downloads(const Node& node) {
  expect_object(node, "struct LibraryDownloads");
  return {optional_field(node, "artifact", read_artifact), map_field(node, "classifiers", read_artifact)};
}

LibraryJson read_library(const Node& node) {
  expect_object(node, "struct LibraryJson");
  return {required_field(node, "name", read_text),
          optional_field(node, "url", read_text),
          optional_field(node, "downloads", read_library_downloads),
          optional_field(node, "artifact", read_artifact),
          optional_field(node, "natives", [](const Node& n) { return read_map(n, read_text); }),
          optional_field(node, "extract", read_extract),
          list_field(node, "rules", read_rule)};
}

AssetIndexRef read_asset_index(const Node& node) {
  expect_object(node, "struct AssetIndexRef");
  return {required_field(node, "id", read_text), optional_field(node, "sha1", read_text),
          optional_field(node, "size", read_whole<std::uint64_t>),
          optional_field(node, "totalSize", read_whole<std::uint64_t>), required_field(node, "url", read_text)};
}

VersionJson read_version(const Node& node) {
  expect_object(node, "struct VersionJson");
  return {optional_field(node, "type", read_text),
          optional_field(node, "inheritsFrom", read_text),
          optional_field(node, "jar", read_text),
          optional_field(node, "mainClass", read_text),
          optional_field(node, "assets", read_text),
          optional_field(node, "assetIndex", read_asset_index),
          optional_field(node, "downloads", read_downloads),
          optional_field(node, "javaVersion", read_java_version),
          optional_field(node, "logging", read_logging),
          list_field(node, "libraries", read_library),
          optional_field(node, "minecraftArguments", read_text),
          optional_field(node, "arguments", read_arguments)};
}

template <class T, class F>
Result<T> read_catching(const Reader& reader, const Json& root, F read) {
  try {
    return read(Node{reader, root, ""});
  } catch (const Fault& f) {
    return fail(f.message);
  }
}

}  // namespace

Result<VersionJson> read_version_json(std::string_view text) {
  auto doc = json_io::parse_strict(text);
  if (!doc) return doc.take_error();
  return read_catching<VersionJson>(Reader(&doc.value()), doc->root, read_version);
}

Result<std::vector<Rule>> read_rule_list(const Json& value) {
  return read_catching<std::vector<Rule>>(Reader(nullptr), value, read_rules);
}

}  // namespace version
