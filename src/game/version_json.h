// One version file in Mojang's format, read strictly by type and leniently by presence.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace version {

struct DownloadArtifact {
  std::optional<std::string> path;
  std::optional<std::string> sha1;
  std::optional<std::string> url;
};

struct VersionDownloads {
  std::optional<DownloadArtifact> client;
};

struct JavaVersionRef {
  std::optional<std::uint32_t> major_version;
};

struct LoggingFile {
  std::string id;
  std::optional<std::string> sha1;
  std::optional<std::string> url;
};

struct LoggingClient {
  std::optional<std::string> argument;  // holds "${path}" for the configuration file
  std::optional<LoggingFile> file;
};

struct LoggingSection {
  std::optional<LoggingClient> client;
};

// Items stay JSON: their rules are only read when the arguments are evaluated.
struct ArgumentsSection {
  std::vector<Json> game;
  std::vector<Json> jvm;
};

struct OsRule {
  std::optional<std::string> name;
  std::optional<std::string> arch;
};

struct Rule {
  std::string action;
  std::optional<OsRule> os;
  std::optional<std::map<std::string, bool>> features;
};

struct ExtractRules {
  std::vector<std::string> exclude;
};

struct LibraryDownloads {
  std::optional<DownloadArtifact> artifact;
  std::map<std::string, DownloadArtifact> classifiers;
};

struct LibraryJson {
  std::string name;
  std::optional<std::string> url;
  std::optional<LibraryDownloads> downloads;
  std::optional<DownloadArtifact> artifact;
  std::optional<std::map<std::string, std::string>> natives;
  std::optional<ExtractRules> extract;
  std::vector<Rule> rules;
};

struct AssetIndexRef {
  std::string id;
  std::optional<std::string> sha1;
  std::optional<std::uint64_t> size;
  std::optional<std::uint64_t> total_size;
  std::string url;
};

// The file's own "id" is never read: a version is known by the name it was looked up under.
struct VersionJson {
  std::optional<std::string> type;
  std::optional<std::string> inherits_from;
  std::optional<std::string> jar;
  std::optional<std::string> main_class;
  std::optional<std::string> assets;
  std::optional<AssetIndexRef> asset_index;
  std::optional<VersionDownloads> downloads;
  std::optional<JavaVersionRef> java_version;
  std::optional<LoggingSection> logging;
  std::vector<LibraryJson> libraries;
  std::optional<std::string> minecraft_arguments;
  std::optional<ArgumentsSection> arguments;
};

// Error: the first fault, "<what> at line L column C".
Result<VersionJson> read_version_json(std::string_view text);

// The "rules" value of an argument item; a fault here only makes the caller ignore the rules.
Result<std::vector<Rule>> read_rule_list(const Json& value);

}  // namespace version
