/*
 * Builds a VersionJson from one JSON document through a tree of readers, one per record, with
 * read_version as the root and the others called down the nesting (libraries to downloads to
 * artifacts, rules to OS rules). Each reader first demands an object, then takes fields by name
 * through the json_record helpers: required_field for keys that must be present, optional_field
 * for keys that may be absent, and list_field or map_field for collections. Argument items stay
 * raw JSON, and their rules are read later through read_rule_list.
 */
#include "game/version_json.h"

#include "common/json_record.h"

namespace version {

namespace {

using namespace json_record;

// One shape serves the client download, a library's artifact and every classifier entry.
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
  // Items can be plain strings or objects with rules, so read_any keeps them whole instead of
  // forcing one type.
  return {list_field(node, "game", read_any), list_field(node, "jvm", read_any)};
}

OsRule read_os_rule(const Node& node) {
  expect_object(node, "struct OsRule");
  return {optional_field(node, "name", read_text), optional_field(node, "arch", read_text)};
}

Rule read_rule(const Node& node) {
  expect_object(node, "struct Rule");
  // Features become a name-to-flag map, and action is required, so a rule without it fails the
  // read.
  return {required_field(node, "action", read_text), optional_field(node, "os", read_os_rule),
          optional_field(node, "features", [](const Node& n) { return read_map(n, read_flag); })};
}

// Only read_rule_list uses this, on a value that has already been parsed.
std::vector<Rule> read_rules(const Node& node) { return read_list(node, read_rule); }

ExtractRules read_extract(const Node& node) {
  expect_object(node, "struct ExtractRules");
  return {list_field(node, "exclude", read_text)};
}

LibraryDownloads read_library_downloads(const Node& node) {
  expect_object(node, "struct LibraryDownloads");
  return {optional_field(node, "artifact", read_artifact), map_field(node, "classifiers", read_artifact)};
}

// Both downloads.artifact and the top-level artifact are read as they are; choosing between them
// is left to whoever consumes LibraryJson.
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

// Both id and url are required, so an assetIndex missing either one fails the whole file, not just
// this field.
AssetIndexRef read_asset_index(const Node& node) {
  expect_object(node, "struct AssetIndexRef");
  return {required_field(node, "id", read_text), optional_field(node, "sha1", read_text),
          optional_field(node, "size", read_whole<std::uint64_t>),
          optional_field(node, "totalSize", read_whole<std::uint64_t>), required_field(node, "url", read_text)};
}

// Aggregate initialisation is positional, so these fields must keep the member order of
// VersionJson.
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

}  // namespace

Result<VersionJson> read_version_json(std::string_view text) {
  // Only a key the reader uses may not be written twice; skipped values are not judged.
  return json_record::read_document(text, read_version, json_record::DuplicateKeys::refused_when_read);
}

// Applies read_rules to a Json value that is already in memory; any fault comes back in the Result
// and is not thrown.
Result<std::vector<Rule>> read_rule_list(const Json& value) {
  return json_record::read_value(value, read_rules);
}

}  // namespace version
