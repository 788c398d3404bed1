/*
 * Resolves a version id into one launch description. It follows inheritsFrom from the requested
 * file up through its ancestors, merges the files, and turns the collected library entries into
 * class-path and native entries for the target platform. read_chain returns the files nearest
 * first. merge_child_first gathers libraries and the client jar in that order, then
 * merge_root_first applies single fields and arguments from the root down, so nearer files
 * override. check_file_names and resolve_libraries then refuse names and library paths that fail
 * the single-segment or safe_join checks.
 */
#include "game/version.h"

#include <algorithm>
#include <set>
#include <system_error>
#include <utility>

#include "common/failure_text.h"
#include "common/files.h"
#include "common/text.h"

namespace version {

namespace fs = std::filesystem;

namespace {

// id is the name the file was read under, which merge_child_first uses as the jar name when a file
// with a client download has no jar field.
struct ChainLink {
  std::string id;  // the name the file was looked up under
  VersionJson file;
};

// A name that becomes one folder or file name: no separators, nothing climbing out.
bool is_single_segment(std::string_view name) {
  return name.find('/') == std::string_view::npos && files::safe_join(fs::path("base"), name).ok();
}

// Runs after read_all has failed, to describe why: the status error text, a path that is not a
// regular file, or else a generic read failure.
std::string read_failure_reason(const fs::path& path) {
  std::error_code ec;
  auto status = fs::status(path, ec);
  if (ec) return failure_text::system_text(ec);
  if (!fs::is_regular_file(status)) return "bir dosya değil";
  return "okuma hatası";
}

Result<VersionJson> read_version_file(const fs::path& data_root, const std::string& id) {
  // The id is checked before it is used in a path. The error text shows it converted to valid
  // UTF-8.
  if (!is_single_segment(id)) return fail("Geçersiz sürüm kimliği: " + text::to_valid_utf8(id));
  fs::path path = data_root / "versions" / id / (id + ".json");
  auto content = files::read_all(path);
  if (!content) return fail("Sürüm JSON okunamadı (" + path.string() + "): " + read_failure_reason(path));
  if (!text::is_valid_utf8(*content)) {
    return fail("Sürüm JSON okunamadı (" + path.string() + "): geçerli UTF-8 değil");
  }
  auto parsed = read_version_json(*content);
  if (!parsed) return fail("Sürüm JSON ayrıştırılamadı (" + id + "): " + parsed.error());
  return parsed;
}

// The requested version first, then its ancestors.
Result<std::vector<ChainLink>> read_chain(const fs::path& data_root, const std::string& version_id) {
  std::vector<ChainLink> chain;
  std::set<std::string> visited;
  std::optional<std::string> current = version_id;
  while (current) {
    // The limit is checked before the next file is read, so a chain of exactly kMaxChainLength
    // files succeeds and any further ancestor fails.
    if (chain.size() == static_cast<std::size_t>(kMaxChainLength)) {
      // Cutting the chain silently would launch a version without its ancestors' libraries.
      return fail("Sürüm zinciri çok uzun (" + std::to_string(kMaxChainLength) +
                  " dosyadan fazla): " + version_id);
    }
    // A repeated id means a cycle. If A inherits from B and B from A, the chain holds A and B,
    // then A comes up again and fails here.
    if (!visited.insert(*current).second) return fail("Döngüsel inheritsFrom algılandı: " + *current);
    auto file = read_version_file(data_root, *current);
    if (!file) return file.take_error();
    std::optional<std::string> parent = file->inherits_from;
    // A blank inheritsFrom counts as none and ends the chain.
    if (parent && text::is_blank(*parent)) parent.reset();
    chain.push_back({*current, std::move(file.value())});
    current = std::move(parent);
  }
  return chain;
}

// An absent name or arch matches any target. The arch only has to equal one of the target's arch
// names.
bool os_applies(const OsRule& os, const platform::Target& target) {
  if (os.name && *os.name != target.os_name) return false;
  if (os.arch && std::find(target.arch_names.begin(), target.arch_names.end(), *os.arch) == target.arch_names.end()) {
    return false;
  }
  return true;
}

// Every condition the rule gives must hold for the rule to apply.
bool rule_applies(const Rule& rule, const platform::Target& target) {
  if (rule.os && !os_applies(*rule.os, target)) return false;
  if (rule.features) {
    // No feature is set here, so a rule that needs one does not apply.
    for (const auto& [name, wanted] : *rule.features) {
      if (wanted) return false;
    }
  }
  return true;
}

// Adds a '/' only when base lacks one, so "repo/" and "repo" both join with "a/b.jar" to
// "repo/a/b.jar".
std::string join_repository(const std::string& base, const std::string& path) {
  if (!base.empty() && base.back() == '/') return base + path;
  return base + "/" + path;
}

// An absent or empty repository url gives no download URL.
std::optional<std::string> repository_url(const LibraryJson& library, const std::string& path) {
  if (!library.url || library.url->empty()) return std::nullopt;
  return join_repository(*library.url, path);
}

std::optional<std::string> non_empty(const std::optional<std::string>& value) {
  if (value && !value->empty()) return value;
  return std::nullopt;
}

// The search resumes after the inserted text, so text that was just inserted is not searched
// again. For example, "x-${arch}" with "64" becomes "x-64".
std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
  return s;
}

bool ends_with_any(std::string_view name, const std::vector<std::string_view>& suffixes) {
  return std::any_of(suffixes.begin(), suffixes.end(), [&](std::string_view s) { return name.ends_with(s); });
}

// Splits on ASCII whitespace and collapses runs of it, so "a  b\t" gives ["a", "b"] with no empty
// pieces.
std::vector<std::string> split_blanks(std::string_view s) {
  std::vector<std::string> out;
  std::string piece;
  for (char c : s) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
      if (!piece.empty()) out.push_back(std::move(piece));
      piece.clear();
    } else {
      piece += c;
    }
  }
  if (!piece.empty()) out.push_back(std::move(piece));
  return out;
}

// downloads.artifact is preferred over the top-level artifact. With an artifact, the path comes
// from it or from the name, and a URL is set only if the artifact has one, with no repository
// fallback. With no artifact, a library that has natives gives no class-path entry.
std::optional<ResolvedLibrary> class_path_entry(const LibraryJson& library) {
  const std::optional<DownloadArtifact>& artifact =
      library.downloads && library.downloads->artifact ? library.downloads->artifact : library.artifact;
  ResolvedLibrary entry;
  entry.name = library.name;
  if (artifact) {
    entry.path = non_empty(artifact->path).value_or(maven_to_path(library.name));
    entry.url = non_empty(artifact->url);
    entry.sha1 = artifact->sha1;
    return entry;
  }
  if (library.natives) return std::nullopt;
  entry.path = maven_to_path(library.name);
  entry.url = repository_url(library, entry.path);
  return entry;
}

// The target's natives key picks a classifier, with ${arch} replaced by the arch bits. A
// classifier listed under downloads supplies path, URL and sha1. Otherwise the path is derived
// from the coordinate, and the URL from the library's repository.
std::optional<ResolvedLibrary> natives_entry(const LibraryJson& library, const platform::Target& target) {
  if (!library.natives) return std::nullopt;
  auto it = library.natives->find(std::string(target.natives_key));
  if (it == library.natives->end()) return std::nullopt;
  std::string classifier = replace_all(it->second, "${arch}", target.arch_bits);
  ResolvedLibrary entry;
  entry.name = library.name + ":" + classifier;
  entry.is_native = true;
  if (library.extract) entry.extract_exclude = library.extract->exclude;
  std::string maven_path = maven_with_classifier_to_path(library.name, classifier);
  const DownloadArtifact* listed = nullptr;
  if (library.downloads) {
    auto found = library.downloads->classifiers.find(classifier);
    if (found != library.downloads->classifiers.end()) listed = &found->second;
  }
  if (listed) {
    entry.path = non_empty(listed->path).value_or(maven_path);
    entry.url = non_empty(listed->url);
    entry.sha1 = listed->sha1;
  } else {
    entry.path = maven_path;
    entry.url = repository_url(library, entry.path);
  }
  return entry;
}

// collected is nearest first and the first entry per dedup key is kept, so a child's library wins
// over one with the same group, artifact and classifier from an ancestor. A key is claimed only by
// a library that yields an entry. One path rejected by safe_join fails the whole resolution.
Result<std::vector<ResolvedLibrary>> resolve_libraries(const fs::path& data_root,
                                                       const std::vector<const LibraryJson*>& collected,
                                                       const platform::Target& target) {
  std::vector<ResolvedLibrary> out;
  std::set<std::string> seen;
  for (const LibraryJson* library : collected) {
    if (!rules_allow(library->rules, target)) continue;
    if (ends_with_any(library->name, target.foreign_native_suffixes)) continue;
    for (bool natives : {false, true}) {
      auto entry = natives ? natives_entry(*library, target) : class_path_entry(*library);
      if (!entry || !seen.insert(library_dedup_key(library->name, natives)).second) continue;
      if (!files::safe_join(data_root / "libraries", entry->path)) {
        return fail("Geçersiz kütüphane yolu (" + text::to_valid_utf8(entry->name) +
                    "): " + text::to_valid_utf8(entry->path));
      }
      out.push_back(std::move(*entry));
    }
  }
  return out;
}

// Libraries are gathered nearest first; the client jar comes from the nearest file with a download.
void merge_child_first(const std::vector<ChainLink>& chain, ResolvedVersion& out,
                       std::vector<const LibraryJson*>& collected) {
  // Default jar name is the requested id, kept when no file gives a download or a jar.
  out.jar = out.id;
  for (const ChainLink& link : chain) {
    for (const LibraryJson& library : link.file.libraries) collected.push_back(&library);
    // Once a client download is found, further files only add libraries.
    if (out.client_download) continue;  // jar and download stay from the same file
    const VersionDownloads* downloads = link.file.downloads ? &*link.file.downloads : nullptr;
    if (downloads && downloads->client) {
      out.client_download = downloads->client;
      out.jar = link.file.jar.value_or(link.id);
    } else if (link.file.jar) {
      // Until a download is found, each file's jar field replaces the current jar name.
      out.jar = *link.file.jar;
    }
  }
}

void append(std::vector<std::string>& to, std::vector<std::string> more) {
  to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

void merge_root_first(const std::vector<ChainLink>& chain, ResolvedVersion& out, const platform::Target& target) {
  // Goes from root to requested file, so later assignments, from nearer files, win.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const VersionJson& file = it->file;
    if (file.type) out.version_type = *file.type;
    if (file.main_class) out.main_class = *file.main_class;
    // Once any file nearer the root has given an asset index, a plain assets field no longer
    // counts. The index id always sets assets.
    if (file.assets && !out.asset_index) out.assets = *file.assets;
    if (file.asset_index) {
      out.asset_index = file.asset_index;
      out.assets = file.asset_index->id;
    }
    if (file.java_version && file.java_version->major_version) out.java_major = file.java_version->major_version;
    if (file.logging && file.logging->client) out.logging = file.logging->client;
    // minecraftArguments replaces every game argument gathered so far, while arguments.game
    // appends. So a file with minecraftArguments drops its ancestors' game arguments.
    if (file.minecraft_arguments) out.game_args = split_blanks(*file.minecraft_arguments);
    if (file.arguments) {
      if (!file.arguments->game.empty()) append(out.game_args, eval_argument_items(file.arguments->game, target));
      if (!file.arguments->jvm.empty()) {
        append(out.jvm_args, eval_argument_items(file.arguments->jvm, target));
        // Set when any file in the chain gives a non-empty jvm list.
        out.has_jvm_args = true;
      }
    }
  }
}

// Names from the files that later become file names of their own.
Status check_file_names(const ResolvedVersion& v) {
  // The jar name and assets id later become file names of their own, so each must be one path
  // segment.
  if (!is_single_segment(v.jar)) return fail("Geçersiz sürüm kimliği: " + text::to_valid_utf8(v.jar));
  if (!is_single_segment(v.assets)) {  // the asset index id when there is one
    return fail("Geçersiz varlık dizini kimliği: " + text::to_valid_utf8(v.assets));
  }
  if (v.logging && v.logging->file && !is_single_segment(v.logging->file->id)) {
    return fail("Geçersiz günlük yapılandırma adı: " + text::to_valid_utf8(v.logging->file->id));
  }
  return ok_status();
}

// Takes a string or the strings inside an array. Non-string array elements and other types are
// skipped.
void append_texts(const Json& value, std::vector<std::string>& out) {
  if (value.is_string()) {
    out.push_back(value.get<std::string>());
  } else if (value.is_array()) {
    for (const Json& element : value) {
      if (element.is_string()) out.push_back(element.get<std::string>());
    }
  }
}

// An item with no rules is allowed, and so is one whose rules fail to read.
bool item_allowed(const Json& item, const platform::Target& target) {
  auto rules = item.find("rules");
  if (rules == item.end()) return true;
  auto parsed = read_rule_list(*rules);
  return !parsed || rules_allow(*parsed, target);  // unreadable rules are ignored
}

// Coordinate before "@", split at ":" with empty parts kept.
std::vector<std::string> coordinate_parts(std::string_view coordinate) {
  // For example, "g:a:1.0:x@zip" gives ["g", "a", "1.0", "x"].
  return text::split(coordinate.substr(0, coordinate.find('@')), ':');
}

}  // namespace

Result<ResolvedVersion> resolve_version(const fs::path& data_root, const std::string& version_id,
                                        const platform::Target& target) {
  auto chain = read_chain(data_root, version_id);
  if (!chain) return chain.take_error();
  ResolvedVersion out;
  out.id = version_id;
  std::vector<const LibraryJson*> collected;
  merge_child_first(*chain, out, collected);
  merge_root_first(*chain, out, target);
  if (out.main_class.empty()) return fail(version_id + " için mainClass bulunamadı");
  if (Status names = check_file_names(out); !names) return names.take_error();
  auto libraries = resolve_libraries(data_root, collected, target);
  if (!libraries) return libraries.take_error();
  out.libraries = std::move(libraries.value());
  return out;
}

// The last rule that applies decides, and if none applies the result is disallowed. For example,
// [allow, disallow os=osx] gives false on osx and true on linux. An empty list allows.
bool rules_allow(const std::vector<Rule>& rules, const platform::Target& target) {
  if (rules.empty()) return true;
  bool allowed = false;
  for (const Rule& rule : rules) {
    if (rule_applies(rule, target)) allowed = rule.action == "allow";
  }
  return allowed;
}

// The extension comes after '@' and defaults to jar. "a.b:c:1.0:x@zip" becomes
// "a/b/c/1.0/c-1.0-x.zip". With fewer than three parts, colons become slashes, so "a:b" gives
// "a/b.jar".
std::string maven_to_path(std::string_view coordinate) {
  std::size_t at = coordinate.find('@');
  std::string extension = at == std::string_view::npos ? "jar" : std::string(coordinate.substr(at + 1));
  std::vector<std::string> parts = coordinate_parts(coordinate);
  if (parts.size() < 3) {
    return replace_all(std::string(coordinate.substr(0, at)), ":", "/") + "." + extension;
  }
  const std::string& artifact = parts[1];
  const std::string& ver = parts[2];
  std::string file = artifact + "-" + ver;
  if (parts.size() > 3 && !parts[3].empty()) file += "-" + parts[3];
  file += "." + extension;
  return replace_all(parts[0], ".", "/") + "/" + artifact + "/" + ver + "/" + file;
}

// The classifier replaces any fourth part. The rebuilt coordinate has no '@', so the extension is
// always jar.
std::string maven_with_classifier_to_path(std::string_view coordinate, std::string_view classifier) {
  std::vector<std::string> parts = coordinate_parts(coordinate);
  if (parts.size() < 3) return maven_to_path(coordinate);
  return maven_to_path(parts[0] + ":" + parts[1] + ":" + parts[2] + ":" + std::string(classifier));
}

// The version is left out, so the same group, artifact and classifier at two versions share a key.
// Missing parts become empty after padding, so "g:a:1.0" with natives false gives "jar:g:a:".
std::string library_dedup_key(std::string_view coordinate, bool natives) {
  std::vector<std::string> parts = coordinate_parts(coordinate);
  parts.resize(std::max<std::size_t>(parts.size(), 4));
  return std::string(natives ? "native" : "jar") + ":" + parts[0] + ":" + parts[1] + ":" + parts[3];
}

// Bare strings are always kept. Objects pass only if their rules allow them, and value is used
// over values when both are present. Empty objects and other types are dropped.
std::vector<std::string> eval_argument_items(const std::vector<Json>& items, const platform::Target& target) {
  std::vector<std::string> out;
  for (const Json& item : items) {
    if (item.is_string()) {
      out.push_back(item.get<std::string>());
      continue;
    }
    if (!item.is_object() || item.empty() || !item_allowed(item, target)) continue;
    if (auto value = item.find("value"); value != item.end()) {
      append_texts(*value, out);
    } else if (auto values = item.find("values"); values != item.end()) {
      append_texts(*values, out);
    }
  }
  return out;
}

}  // namespace version
