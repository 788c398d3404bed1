// A game version resolved through its inheritsFrom chain into one description of what to fetch and run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "game/version_json.h"
#include "platform/target.h"

namespace version {

// A file of the chain longer than this makes the resolution fail.
inline constexpr int kMaxChainLength = 8;

struct ResolvedLibrary {
  std::string name;  // for a natives jar: the name, ":" and the classifier
  std::string path;  // below <data root>/libraries, "/" separators, checked to stay below it
  std::optional<std::string> url;
  std::optional<std::string> sha1;
  bool is_native = false;
  std::vector<std::string> extract_exclude;
};

struct ResolvedVersion {
  std::string id;
  std::string jar;  // the client jar is versions/<jar>/<jar>.jar
  std::string main_class;
  std::string version_type = "release";
  std::string assets = "legacy";
  std::optional<AssetIndexRef> asset_index;
  std::optional<DownloadArtifact> client_download;
  std::optional<LoggingClient> logging;
  std::optional<std::uint32_t> java_major;
  std::vector<ResolvedLibrary> libraries;
  std::vector<std::string> game_args;  // placeholders left in place
  std::vector<std::string> jvm_args;
  bool has_jvm_args = false;  // some file had a non-empty arguments.jvm, even if rules dropped every item
};

// Reads versions/<id>/<id>.json under data_root and its ancestors and merges them.
Result<ResolvedVersion> resolve_version(const std::filesystem::path& data_root, const std::string& version_id,
                                        const platform::Target& target = platform::host_target());

bool rules_allow(const std::vector<Rule>& rules, const platform::Target& target = platform::host_target());

// "a.b:c:1.0" -> "a/b/c/1.0/c-1.0.jar"; "a.b:c:1.0:x@zip" -> "a/b/c/1.0/c-1.0-x.zip".
std::string maven_to_path(std::string_view coordinate);
std::string maven_with_classifier_to_path(std::string_view coordinate, std::string_view classifier);
// Kind, group, artifact and classifier: two versions of one library share the key.
std::string library_dedup_key(std::string_view coordinate, bool natives);

// Texts of an argument list: text items, and the "value"/"values" of objects whose rules allow them.
std::vector<std::string> eval_argument_items(const std::vector<Json>& items,
                                             const platform::Target& target = platform::host_target());

}  // namespace version
