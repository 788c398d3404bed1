/*
 * Prepares the version profiles the launcher reads: a Fabric loader profile named after the loader
 * and game versions, and the edition's own profile, which inherits from the game version and
 * carries the edition's JVM flags. The loader version comes from the Fabric meta service or its
 * mirror and is cached per game version in a mutex-guarded map for the life of the process; when
 * neither source answers, a built-in default is used. A profile is read from disk when present and
 * downloaded otherwise, then merged with JVM flags by apply_jvm_flags_to_profile and written only
 * when its bytes change. Game and loader versions are checked before they become part of folder
 * names.
 */
#include "launch/pack_profiles.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

#include "common/failure_text.h"
#include "common/files.h"
#include "common/json.h"
#include "common/network_config.h"
#include "common/text.h"
#include "core/config.h"
#include "core/debug_log.h"
#include "launch/pack_files.h"
#include "services/zarno_api_http.h"

namespace pack {
namespace {

constexpr std::string_view kMetaMirrorBase = "https://bmclapi2.bangbang93.com/fabric-meta/v2";
constexpr std::uint64_t kLoaderListTimeoutSecs = 8;
constexpr std::uint64_t kProfileTimeoutSecs = 10;
constexpr std::string_view kLegacyDefaultLoader = "0.16.10";

// ensure_fabric_profile adds these flags to every Fabric profile, and they also come first in the
// edition's flag list.
const std::array<std::string, 7> kFabricBaseJvmFlags = {
    "-Dsodium.checks.issue899=false",  "-Dsodium.checks.issue1486=false", "-Dsodium.checks.issue2048=false",
    "-Dsodium.checks.issue2561=false", "-Dsodium.checks.issue2637=false", "-Dsodium.checks.issue2480=false",
    "-Djava.net.preferIPv4Stack=true",
};
constexpr std::string_view kLockedFlag = "-Dzarno.pack.locked=true";
constexpr std::string_view kModsFolderFlag = "-Dfabric.modsFolder=";
constexpr std::string_view kCompactHeadersFlag = "-XX:+UseCompactObjectHeaders";
constexpr std::string_view kStringDedupFlag = "-XX:+UseStringDeduplication";
// The Java major version from which kCompactHeadersFlag is added; a lower or unknown runtime does
// not get the flag.
constexpr std::uint32_t kCompactHeadersJavaMajor = 25;

// The Fabric meta service first, then the public mirror's copy of it.
std::array<std::string, 2> meta_bases() {
  // Callers try these bases in order, so the mirror is asked only after the configured service
  // fails.
  return {std::string(network_config::fabric_meta_base()) + "/v2", std::string(kMetaMirrorBase)};
}

// A single process-wide instance is reached through loader_cache. Its function-local static is
// created once even when first calls happen concurrently, and the mutex guards every access to the
// map.
struct LoaderCache {
  std::mutex mutex;
  std::map<std::string, std::string> loaders;  // trimmed game version -> loader the meta service named
};

LoaderCache& loader_cache() {
  static LoaderCache cache;
  return cache;
}

// Game versions numbered "1.x" after trimming are legacy: they get the legacy default loader and
// none of the runtime flags.
bool is_legacy_version(std::string_view game_version) { return text::trim(game_version).starts_with("1."); }

// Loader versions become folder names: only [0-9A-Za-z.+_-]+.
bool is_safe_loader_version(std::string_view loader) {
  // For example, "0.16.10+build.1" passes, while "0.16/10" and an empty string do not.
  return !loader.empty() && std::all_of(loader.begin(), loader.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || c == '.' || c == '+' ||
           c == '_' || c == '-';
  });
}

// The game version comes from the page and becomes part of one folder name.
bool is_safe_game_version(std::string_view game_version) {
  // The view is three characters long so that the NUL byte is searched for as well; "1.21/x" is
  // rejected.
  return !game_version.empty() && game_version.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// Both names are checked before any path is built from them, and the message names the first bad
// one.
Status check_names(std::string_view game_version, std::string_view loader_version) {
  if (!is_safe_game_version(game_version)) return fail("Geçersiz oyun sürümü: " + text::to_valid_utf8(game_version));
  if (!is_safe_loader_version(loader_version)) {
    return fail("Geçersiz Fabric yükleyici sürümü: " + text::to_valid_utf8(loader_version));
  }
  return ok_status();
}

// For example, loader "0.16.10" and game "1.21.1" give "fabric-loader-0.16.10-1.21.1", the name
// that find_local_fabric_loader later takes apart.
std::string fabric_id(std::string_view game_version, std::string_view loader_version) {
  return "fabric-loader-" + std::string(loader_version) + "-" + std::string(game_version);
}

fs::path profile_file(const fs::path& data_root, const std::string& id) {
  return data_root / "versions" / id / (id + ".json");
}

// Looks up entry["loader"][key]. A non-object entry, a non-object loader or a missing key gives
// nullptr.
const Json* loader_field(const Json& entry, const char* key) {
  if (!entry.is_object()) return nullptr;
  auto loader = entry.find("loader");
  if (loader == entry.end() || !loader->is_object()) return nullptr;
  auto field = loader->find(key);
  return field == loader->end() ? nullptr : &*field;
}

std::optional<std::string> loader_version_of(const Json& entry) {
  const Json* version = loader_field(entry, "version");
  if (version == nullptr || !version->is_string()) return std::nullopt;
  return version->get<std::string>();
}

// The first stable loader, else the first listed one.
std::optional<std::string> pick_loader(const Json& list) {
  // If the first stable entry has no string version, the first entry of the list is used rather
  // than a later stable one. The caller has already made sure the list is not empty.
  auto stable = std::find_if(list.begin(), list.end(), [](const Json& entry) {
    const Json* flag = loader_field(entry, "stable");
    return flag != nullptr && flag->is_boolean() && flag->get<bool>();
  });
  if (stable != list.end()) {
    if (auto version = loader_version_of(*stable)) return version;
  }
  return loader_version_of(list.front());
}

std::optional<std::string> ask_meta_for_loader(const http::Client& client, std::string_view base,
                                               std::string_view game_version) {
  Result<http::Response> answer =
      client.get(std::string(base) + "/versions/loader/" + text::percent_encode(game_version));
  if (!answer || !answer->success()) return std::nullopt;
  std::optional<Json> list = json_io::parse_lenient(answer->body);
  if (!list || !list->is_array() || list->empty()) return std::nullopt;
  std::optional<std::string> loader = pick_loader(*list);
  // A loader name that is unfit for a folder counts as no answer, so the next base is tried.
  if (!loader || !is_safe_loader_version(*loader)) return std::nullopt;
  return loader;
}

std::optional<std::string> cached_loader(const std::string& key) {
  LoaderCache& cache = loader_cache();
  std::lock_guard lock(cache.mutex);
  auto found = cache.loaders.find(key);
  if (found == cache.loaders.end()) return std::nullopt;
  return found->second;
}

void remember_loader(const std::string& key, const std::string& loader) {
  LoaderCache& cache = loader_cache();
  std::lock_guard lock(cache.mutex);
  cache.loaders[key] = loader;
}

// The numeric parts of a loader version compare as numbers ("0.16.14" is newer than "0.16.9").
bool is_number(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// For example, comparing "0.16.9" with "0.16.14" reaches the parts "9" and "14"; both are numeric
// with lengths 1 and 2, so "0.16.9" is older. Other parts compare as text, and when every shared
// part matches, the shorter version is older.
bool is_older_loader(std::string_view a, std::string_view b) {
  const std::vector<std::string> pa = text::split(a, '.');
  const std::vector<std::string> pb = text::split(b, '.');
  for (std::size_t i = 0; i < std::min(pa.size(), pb.size()); ++i) {
    if (is_number(pa[i]) && is_number(pb[i]) && pa[i].size() != pb[i].size()) return pa[i].size() < pb[i].size();
    if (pa[i] != pb[i]) return pa[i] < pb[i];
  }
  return pa.size() < pb.size();
}

struct ProfileErrors {
  std::string_view read;
  std::string_view parse;
};
constexpr ProfileErrors kFabricFileErrors = {"Fabric JSON okunamadı: ", "Fabric JSON geçersiz: "};
constexpr ProfileErrors kEditionFileErrors = {"Zarno sürüm JSON okunamadı: ", "Zarno sürüm JSON geçersiz: "};

// The file is parsed strictly. On failure, the error is the read or parse prefix from errors
// followed by the underlying message.
Result<Json> read_profile(const fs::path& file, const ProfileErrors& errors) {
  Result<std::string> bytes = files::read_all(file);
  if (!bytes) return fail(std::string(errors.read) + bytes.error());
  Result<json_io::StrictDocument> parsed = json_io::parse_strict(*bytes);
  if (!parsed) return fail(std::string(errors.parse) + parsed.error());
  return std::move(parsed->root);
}

bool has_main_class(const Json& profile) { return profile.is_object() && profile.contains("mainClass"); }

bool file_exists(const fs::path& file) {
  std::error_code ec;
  return fs::exists(file, ec);
}

struct WriteErrors {
  std::string_view folder;
  std::string_view write;
};

// Creates the profile's folder and writes it when its bytes changed; true when it wrote.
Result<bool> write_profile(const fs::path& file, const Json& profile, const WriteErrors& errors) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) return fail(std::string(errors.folder) + failure_text::system_text(ec));
  Result<bool> written = write_file_if_changed(file, json_io::pretty(profile));
  if (!written) return fail(std::string(errors.write) + written.error());
  return written;
}

// The edition keeps the loader it was first built with: its own file wins over the Fabric one,
// and a file of either without mainClass is replaced by a fresh download.
Result<Json> edition_base_profile(const fs::path& edition_file, const fs::path& fabric_file,
                                  std::string_view game_version, std::string_view loader_version) {
  // An edition file without mainClass ends the loop, so the Fabric file is skipped and a fresh
  // profile is downloaded. When the edition file is missing, the Fabric file is tried in the same
  // way. A read or parse error is returned rather than downloaded over.
  const std::array<std::pair<const fs::path*, const ProfileErrors*>, 2> sources = {
      {{&edition_file, &kEditionFileErrors}, {&fabric_file, &kFabricFileErrors}}};
  for (const auto& [file, errors] : sources) {
    if (!file_exists(*file)) continue;
    Result<Json> own = read_profile(*file, *errors);
    if (!own || has_main_class(*own)) return own;
    break;
  }
  return fetch_fabric_profile_json(game_version, loader_version);
}

std::vector<std::string> edition_flags(std::string_view game_version, const fs::path& core_dir,
                                       std::optional<std::uint32_t> runtime_java_major) {
  // The order is fixed: base flags, the locked flag, the mods folder, then the runtime flags.
  // These last three kinds are exactly the ones kReplacedPrefixes removes before they are added
  // again.
  std::vector<std::string> flags(kFabricBaseJvmFlags.begin(), kFabricBaseJvmFlags.end());
  flags.emplace_back(kLockedFlag);
  // The path goes into the profile's JSON as text, so it is made valid UTF-8 first.
  flags.push_back(std::string(kModsFolderFlag) + text::to_valid_utf8(core_dir.string()));
  if (!is_legacy_version(game_version)) {
    // Older runtimes refuse to start with this flag.
    if (runtime_java_major && *runtime_java_major >= kCompactHeadersJavaMajor) {
      flags.emplace_back(kCompactHeadersFlag);
    }
    flags.emplace_back(kStringDedupFlag);
  }
  return flags;
}

}  // namespace

std::string_view default_fabric_loader(std::string_view game_version) {
  return is_legacy_version(game_version) ? kLegacyDefaultLoader : kDefaultEditionLoader;
}

std::string resolve_fabric_loader_for_mc(std::string_view game_version) {
  // Trimming makes " 1.21.1" and "1.21.1" share one cache entry.
  const std::string key(text::trim(game_version));
  if (auto cached = cached_loader(key)) return *cached;
  // If the client cannot be created, the network is skipped and the default is returned straight
  // away.
  Result<http::Client> client = zarno_api::http_client(kLoaderListTimeoutSecs);
  if (client) {
    for (const std::string& base : meta_bases()) {
      if (auto loader = ask_meta_for_loader(*client, base, key)) {
        // Only answers from the meta service are stored. The built-in default is never cached, so
        // a later call asks the network again.
        remember_loader(key, *loader);
        return *loader;
      }
    }
  }
  return std::string(default_fabric_loader(key));
}

std::optional<std::string> find_local_fabric_loader(const fs::path& data_root, std::string_view game_version) {
  constexpr std::string_view kPrefix = "fabric-loader-";
  const std::string suffix = "-" + std::string(game_version);
  std::optional<std::string> newest;
  std::error_code ec;
  // A missing versions folder sets ec and yields nullopt. Each candidate must also contain its own
  // <name>.json file.
  for (fs::directory_iterator it(data_root / "versions", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = text::to_valid_utf8(it->path().filename().string());
    // The strict length test keeps the loader part non-empty, so "fabric-loader--1.21.1" is
    // skipped.
    if (name.size() <= kPrefix.size() + suffix.size() || !name.starts_with(kPrefix) || !name.ends_with(suffix)) {
      continue;
    }
    // For example, "fabric-loader-0.16.10-1.21.1" with game version "1.21.1" gives "0.16.10".
    const std::string loader = name.substr(kPrefix.size(), name.size() - kPrefix.size() - suffix.size());
    std::error_code file_ec;
    if (!is_safe_loader_version(loader) || !fs::is_regular_file(it->path() / (name + ".json"), file_ec)) continue;
    // The newest loader is kept by is_older_loader, so 0.16.14 wins over 0.16.9 in whatever order
    // the folder lists them.
    if (!newest || is_older_loader(*newest, loader)) newest = loader;
  }
  return newest;
}

Result<Json> fetch_fabric_profile_json(std::string_view game_version, std::string_view loader_version) {
  Result<http::Client> client = zarno_api::http_client(kProfileTimeoutSecs);
  if (!client) return client.take_error();
  // Each failing base overwrites this value, so the error returned is the one from the last base
  // tried.
  std::string last_error = "Bilinmeyen ağ hatası";
  const std::array<std::string, 2> bases = meta_bases();
  for (const std::string& base : bases) {
    const std::string url = base + "/versions/loader/" + text::percent_encode(game_version) + "/" +
                            text::percent_encode(loader_version) + "/profile/json";
    Result<http::Response> answer = client->get(url);
    if (!answer) {
      last_error = "Fabric profil indirilemedi (" + url + "): " + answer.error();
      continue;
    }
    if (!answer->success()) {
      last_error = "Fabric profil HTTP hatası (" + url + "): " + answer->status_text();
      continue;
    }
    Result<json_io::StrictDocument> parsed = json_io::parse_strict(answer->body);
    if (!parsed) {
      last_error = "Fabric profil JSON hatası: " + parsed.error();
      continue;
    }
    // A response without mainClass is treated like a failure, and the next base is tried.
    if (!has_main_class(parsed->root)) {
      last_error = "Geçersiz Fabric JSON yanıtı (" + url + ")";
      continue;
    }
    // Only a success from a base other than the first is logged.
    if (base != bases.front()) {
      debug_log::info("[Fabric] Downloaded profile from fallback mirror: " + base);
    }
    return std::move(parsed->root);
  }
  return fail(last_error);
}

Result<std::string> ensure_fabric_profile(const fs::path& data_root, std::string_view game_version,
                                          std::string_view loader_version) {
  if (Status names = check_names(game_version, loader_version); !names) return names.take_error();
  const std::string id = fabric_id(game_version, loader_version);
  const fs::path file = profile_file(data_root, id);
  // An existing file is reused as read, even without mainClass, and is not downloaded again.
  Result<Json> profile = file_exists(file) ? read_profile(file, kFabricFileErrors)
                                           : fetch_fabric_profile_json(game_version, loader_version);
  if (!profile) return profile.take_error();
  // No prefixes are removed, and flags already in the list are not added twice, so repeated calls
  // leave the file unchanged.
  apply_jvm_flags_to_profile(*profile, kFabricBaseJvmFlags, {});
  Result<bool> written = write_profile(file, *profile, {"Fabric klasörü hatası: ", "Fabric JSON yazılamadı: "});
  if (!written) return written.take_error();
  return id;
}

void apply_jvm_flags_to_profile(Json& profile, std::span<const std::string> flags,
                                std::span<const std::string_view> remove_prefixes) {
  if (!profile.is_object()) return;
  // Missing arguments or jvm entries are created. If either holds another type, the profile is
  // left as it is.
  if (!profile.contains("arguments")) profile["arguments"] = Json::object();
  Json& arguments = profile["arguments"];
  if (!arguments.is_object()) return;
  if (!arguments.contains("jvm")) arguments["jvm"] = Json::array();
  Json& jvm = arguments["jvm"];
  if (!jvm.is_array()) return;
  if (!remove_prefixes.empty()) {
    Json kept = Json::array();
    for (Json& item : jvm) {
      // Only string items are tested, so non-string items in the jvm list always survive. A prefix
      // such as "-Dfabric.modsFolder=" drops the old flag whatever path it held.
      const bool drop = item.is_string() && std::any_of(remove_prefixes.begin(), remove_prefixes.end(), [&](auto p) {
                          return item.get_ref<const std::string&>().starts_with(p);
                        });
      if (!drop) kept.push_back(std::move(item));
    }
    jvm = std::move(kept);
  }
  for (const std::string& flag : flags) {
    // Equality is tested on the whole JSON value, so a string that is already present is not added
    // again.
    if (std::find(jvm.begin(), jvm.end(), Json(flag)) == jvm.end()) jvm.push_back(flag);
  }
}

bool has_valid_zarno_profile(const fs::path& data_root, std::string_view game_version) {
  // An unsafe name answers false without touching the disk. The file is parsed leniently and only
  // needs mainClass.
  if (!is_safe_game_version(game_version)) return false;
  Result<std::string> bytes = files::read_all(profile_file(data_root, "zarno-" + std::string(game_version)));
  if (!bytes) return false;
  std::optional<Json> profile = json_io::parse_lenient(*bytes);
  return profile && has_main_class(*profile);
}

Result<std::string> ensure_zarno_version_profile(const fs::path& data_root, std::string_view game_version,
                                                 std::string_view loader_version, const fs::path& core_dir,
                                                 std::optional<std::uint32_t> runtime_java_major) {
  if (Status names = check_names(game_version, loader_version); !names) return names.take_error();
  const std::string id = "zarno-" + std::string(game_version);
  const fs::path edition_file = profile_file(data_root, id);
  const fs::path fabric_file = profile_file(data_root, fabric_id(game_version, loader_version));

  Result<Json> base = edition_base_profile(edition_file, fabric_file, game_version, loader_version);
  if (!base) return base.take_error();
  Json profile = std::move(*base);

  // These three fields are overwritten on every run, whatever the base profile or an older edition
  // file held.
  profile["id"] = id;
  profile["inheritsFrom"] = std::string(game_version);
  profile["type"] = "release";
  const std::vector<std::string> flags = edition_flags(game_version, core_dir, runtime_java_major);
  // The edition's own flags are taken out and added again, so a changed core folder or runtime
  // replaces them and the file keeps one order.
  constexpr std::array<std::string_view, 4> kReplacedPrefixes = {"-Dzarno.pack.locked=", kModsFolderFlag,
                                                                  kCompactHeadersFlag, kStringDedupFlag};
  apply_jvm_flags_to_profile(profile, flags, kReplacedPrefixes);

  Result<bool> written =
      write_profile(edition_file, profile, {"Zarno sürüm klasörü hatası: ", "Zarno sürüm JSON yazılamadı: "});
  if (!written) return written.take_error();
  // The log line appears only when the bytes on disk actually changed.
  if (*written) debug_log::info("[ZarnoVersion] Prepared custom version profile: " + id);
  return id;
}

}  // namespace pack
