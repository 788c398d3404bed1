/*
 * Prepares the mods a launch may load: a bundled client or core jar plus a fixed list of base
 * mods, followed by a purge of everything else. install_zarno_client drives the work. It picks the
 * target folder, which is the instance's mods folder, or a per-version core folder for versions
 * not starting with "1.". It then writes the bundled jar, calls ensure_modrinth_mod for each base
 * mod and purges the target and the instance's resourcepacks, shaderpacks and datapacks. Installed
 * jars are recognised by the name mod_name_of_jar derives from the file name, compared with each
 * mod's match key. Downloads are accepted only over https from the Modrinth CDN origin and only
 * when they match the published digest.
 */
#include "launch/pack_client.h"

#include <array>
#include <system_error>

#include "common/digest.h"
#include "common/failure_text.h"
#include "common/files.h"
#include "common/json.h"
#include "common/network_config.h"
#include "common/text.h"
#include "common/zip.h"
#include "core/assets.h"
#include "core/config.h"
#include "core/debug_log.h"
#include "launch/pack_files.h"
#include "platform/atomic_write.h"
#include "services/http_url.h"
#include "services/zarno_api_http.h"

namespace pack {
namespace {

// slug names the Modrinth project for the API. match_key is what mod_name_of_jar must yield for an
// installed file; "ferritecore-7.0.jar" yields "ferritecore".
struct ModrinthMod {
  std::string_view slug;
  std::string_view match_key;
};

// Installed for every version that is not in core folder mode.
constexpr std::array<ModrinthMod, 5> kClientBaseMods = {{
    {"fabric-api", "fabric-api"},
    {"sodium", "sodium"},
    {"iris", "iris"},
    {"lithium", "lithium"},
    {"modmenu", "modmenu"},
}};

// Installed into the core folder for versions outside the "1." line.
constexpr std::array<ModrinthMod, 7> kCoreBaseMods = {{
    {"fabric-api", "fabric-api"},
    {"sodium", "sodium"},
    {"iris", "iris"},
    {"lithium", "lithium"},
    {"ferrite-core", "ferritecore"},
    {"entityculling", "entityculling"},
    {"krypton", "krypton"},
}};

constexpr std::uint64_t kModrinthTimeoutSecs = 30;

// Only this version line gets the bundled client jar; every other version has it removed from the
// instance.
bool is_client_jar_version(std::string_view trimmed_version) { return trimmed_version.starts_with("1.21.4"); }

void remove_file_if_present(const fs::path& path) {
  std::error_code ec;
  if (fs::is_regular_file(path, ec)) fs::remove(path, ec);
}

Status create_folder(const fs::path& folder, std::string_view error_prefix) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail(std::string(error_prefix) + failure_text::system_text(ec));
  return ok_status();
}

// A word of a jar name that starts its version or loader tag rather than the mod's own name.
bool is_tag_word(std::string_view word, bool first) {
  // An empty word (from a doubled or leading separator), a digit start, "mc" followed by a digit,
  // or "v" followed by a digit all start the tag part, so "1", "mc1.21" and "v2" end the name.
  if (word.empty() || (word[0] >= '0' && word[0] <= '9')) return true;
  if (word.size() > 2 && word.starts_with("mc") && word[2] >= '0' && word[2] <= '9') return true;
  if (word.size() > 1 && word[0] == 'v' && word[1] >= '0' && word[1] <= '9') return true;
  if (first) return false;  // "fabric-api" is a name, "sodium-fabric" a loader tag
  for (std::string_view loader : {"fabric", "quilt", "forge", "neoforge"}) {
    if (word == loader) return true;
  }
  return false;
}

// "Sodium-Fabric-0.6.13+mc1.21.4.jar" -> "sodium"; "fabric_api-0.119.jar" -> "fabric-api".
std::string mod_name_of_jar(std::string_view file_name) {
  std::string lower = text::to_lower_ascii(file_name);
  std::string_view stem(lower);
  if (stem.ends_with(".jar")) stem.remove_suffix(4);
  std::string name;
  std::size_t start = 0;
  // The loop stops at the first tag word. Dots are not separators, so "0.6.13+mc1.21.4" is one
  // word. A name whose first word is a tag comes out empty and matches no key.
  while (start <= stem.size()) {
    std::size_t end = stem.find_first_of("-_", start);
    if (end == std::string_view::npos) end = stem.size();
    std::string_view word = stem.substr(start, end - start);
    if (is_tag_word(word, name.empty())) break;
    if (!name.empty()) name += '-';
    name += word;
    start = end + 1;
  }
  return name;
}

struct ModrinthFile {
  std::string url;
  std::string filename;
  std::string sha512;
  std::string sha1;
};

// Gives an empty string for a missing or non-string value, so callers test for emptiness instead
// of presence.
std::string text_or_empty(const Json& object, const char* key) {
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The primary file of the newest listed version, else its first file.
std::optional<ModrinthFile> pick_modrinth_file(const Json& versions) {
  if (!versions.is_array() || versions.empty() || !versions[0].is_object()) return std::nullopt;
  auto files = versions[0].find("files");
  if (files == versions[0].end() || !files->is_array() || files->empty()) return std::nullopt;
  const Json* chosen = &(*files)[0];
  for (const Json& file : *files) {
    // The first file flagged primary wins. If none is flagged, the first file in the list stays
    // chosen even if a later one is well formed.
    if (file.is_object() && file.value("primary", Json()).is_boolean() && file["primary"].get<bool>()) {
      chosen = &file;
      break;
    }
  }
  // The chosen file must carry a string url. A missing filename becomes "mod.jar", and missing
  // hashes stay empty and fail the digest check later.
  if (!chosen->is_object() || !chosen->contains("url") || !(*chosen)["url"].is_string()) return std::nullopt;
  ModrinthFile picked;
  picked.url = (*chosen)["url"].get<std::string>();
  picked.filename = text_or_empty(*chosen, "filename");
  if (picked.filename.empty()) picked.filename = "mod.jar";
  if (auto hashes = chosen->find("hashes"); hashes != chosen->end() && hashes->is_object()) {
    picked.sha512 = text_or_empty(*hashes, "sha512");
    picked.sha1 = text_or_empty(*hashes, "sha1");
  }
  return picked;
}

// Downloaded code runs inside the game: only files whose digest Modrinth publishes, and that match it.
bool matches_published_hash(const ModrinthFile& file, std::string_view bytes) {
  // SHA-512 is used when it is 128 hex digits. SHA-1 is used only when SHA-512 is absent or
  // malformed, and a file with neither is refused.
  if (text::is_hex_of_length(file.sha512, 128)) return digest::hex_equal(digest::sha512_hex(bytes), file.sha512);
  if (text::is_hex_of_length(file.sha1, 40)) return digest::hex_equal(digest::sha1_hex(bytes), file.sha1);
  return false;
}

bool is_modrinth_download_url(std::string_view url) {
  std::optional<http::Url> parsed = http::parse_url(url);
  // The whole origin must equal the configured CDN base, so a listing that points to another host
  // or to http is refused before any download.
  return parsed && parsed->scheme == "https" && parsed->origin() == network_config::modrinth_cdn_base();
}

// A plain file name inside folder; anything with folders or dot segments is refused.
std::optional<fs::path> file_in(const fs::path& folder, std::string_view name) {
  // Forward slashes are refused here on every platform, before safe_join applies its own checks.
  if (name.find('/') != std::string_view::npos) return std::nullopt;
  Result<fs::path> joined = files::safe_join(folder, name);
  if (!joined) return std::nullopt;
  return *joined;
}

std::string modrinth_versions_url(std::string_view slug, std::string_view game_version) {
  // The query is filtered to this game version and the fabric loader. %22 is an encoded double
  // quote around each value, and slug and version are percent-encoded.
  return std::string(network_config::modrinth_api_base()) + "/v2/project/" + text::percent_encode(slug) +
         "/version?game_versions=[%22" + text::percent_encode(game_version) + "%22]&loaders=[%22fabric%22]";
}

// Every failure gives nullopt without a status line: client, listing, JSON, no usable file,
// foreign URL, unusable name, HTTP error, non-zip body, digest mismatch or target write. Only the
// digest mismatch is logged.
std::optional<std::string> download_modrinth_mod(std::string_view slug, std::string_view game_version,
                                                 const fs::path& target_dir, const fs::path& cache_dir) {
  Result<http::Client> client = zarno_api::http_client(kModrinthTimeoutSecs);
  if (!client) return std::nullopt;
  Result<http::Response> listing = client->get(modrinth_versions_url(slug, game_version));
  if (!listing) return std::nullopt;
  std::optional<Json> versions = json_io::parse_lenient(listing->body);
  if (!versions) return std::nullopt;
  std::optional<ModrinthFile> file = pick_modrinth_file(*versions);
  if (!file || !is_modrinth_download_url(file->url)) return std::nullopt;
  std::optional<fs::path> target = file_in(target_dir, file->filename);
  std::optional<fs::path> cached = file_in(cache_dir, file->filename);
  if (!target || !cached) return std::nullopt;

  Result<http::Response> jar = client->get(file->url);
  if (!jar || !jar->success() || !zipfile::is_zip_buffer(jar->body)) return std::nullopt;
  if (!matches_published_hash(*file, jar->body)) {
    debug_log::info("[Modrinth] Rejected " + file->filename + ": digest does not match the published hash");
    return std::nullopt;
  }
  (void)files::write_atomic(*cached, jar->body, {.create_parents = false});
  if (!files::write_atomic(*target, jar->body, {.create_parents = false})) return std::nullopt;
  debug_log::info("[Modrinth] Installed " + file->filename + " (" + std::string(slug) + " / " +
                   std::string(game_version) + ")");
  return file->filename;
}

// Removes the instance's whole mods folder; what cannot be removed is emptied instead.
void remove_instance_mods(const fs::path& instance_mods) {
  std::error_code ec;
  if (!fs::exists(instance_mods, ec)) return;
  debug_log::info("[ZarnoLock] Removing public instance mods directory for sealed Zarno Edition.");
  fs::remove_all(instance_mods, ec);
  if (ec) purge_dir_except(instance_mods, {}, "mods");
}

}  // namespace

// The version is trimmed first, so " 1.21.4" is not core mode, while any version not starting with
// "1." is.
bool is_core_folder_mode(std::string_view game_version) { return !text::trim(game_version).starts_with("1."); }

// Uses game_version untrimmed as the folder name.
fs::path zarno_core_dir(const fs::path& data_root, std::string_view game_version) {
  return data_root / "zarno-core" / fs::path(std::string(game_version));
}

Status install_zarno_client(const fs::path& data_root, const fs::path& instance_dir, std::string_view game_version,
                            const StatusReporter& status) {
  const std::string_view trimmed = text::trim(game_version);
  const bool client_jar = is_client_jar_version(trimmed);
  const bool core_mode = is_core_folder_mode(game_version);
  const fs::path instance_mods = instance_dir / "mods";
  const fs::path root_mods = data_root / "mods";
  // The version names folders that get purged: it must be one plain folder name.
  if (!file_in(data_root, game_version)) return fail("Geçersiz oyun sürümü: " + std::string(game_version));
  const fs::path target = core_mode ? zarno_core_dir(data_root, game_version) : instance_mods;
  const fs::path cache = data_root / "zarno-cache" / "mods" / fs::path(std::string(game_version));

  if (Status made = create_folder(target, "Mod çalışma klasörü hatası: "); !made) return made;
  if (Status made = create_folder(cache, "Mod cache klasörü hatası: "); !made) return made;

  // Stale bundled jars are removed before anything is written, so a change of version does not
  // leave the other mode's jar behind. The guard and core jars are always removed from both mods
  // folders, since core mode writes its jar into the core folder.
  remove_file_if_present(root_mods / kClientJarName);
  if (!client_jar) remove_file_if_present(instance_mods / kClientJarName);
  for (std::string_view jar : {kGuardJarName, kCoreJarName}) {
    remove_file_if_present(root_mods / jar);
    remove_file_if_present(instance_mods / jar);
  }

  // Collects the file names the final purge spares; a base mod that could not be installed is
  // simply missing, and the launch goes on.
  std::vector<std::string> kept;
  if (client_jar) {
    Result<bool> written = write_file_if_changed(instance_mods / kClientJarName, assets::zarno_client_jar_bytes());
    if (!written) return fail("Zarno mod kopyalanamadı: " + written.error());
    kept.emplace_back(kClientJarName);
  } else if (core_mode) {
    Result<bool> written = write_file_if_changed(target / kCoreJarName, assets::zarno_core_26_2_jar_bytes());
    if (!written) return fail("Zarno Core çekirdek modülü yazılamadı: " + written.error());
    kept.emplace_back(kCoreJarName);
    // The log line appears only when write_file_if_changed reports true.
    if (*written) debug_log::info("[ZarnoCore] Deployed updated sealed zarno-core-26.2-1.0.0.jar.");
  }

  // A generic lambda, because the two mod lists are arrays of different sizes.
  auto install_each = [&](const auto& mods) {
    for (const ModrinthMod& mod : mods) {
      if (auto name = ensure_modrinth_mod(mod.slug, mod.match_key, game_version, target, cache, status)) {
        kept.push_back(std::move(*name));
      }
    }
  };
  if (core_mode) {
    install_each(kCoreBaseMods);
  } else {
    install_each(kClientBaseMods);
  }

  // Core mode deletes the instance's mods folder outright. In client mode, an empty kept list (no
  // bundled jar and no base mod installed) also removes that folder instead of purging it with
  // nothing kept.
  if (core_mode) {
    purge_dir_except(target, kept, "zarno-core");
    remove_instance_mods(instance_mods);
  } else if (!kept.empty()) {
    purge_dir_except(instance_mods, kept, "mods");
  } else {
    remove_instance_mods(instance_mods);
  }
  // These folders are emptied in every mode; a folder that cannot be listed is skipped by
  // purge_dir_except.
  for (std::string_view folder : {"resourcepacks", "shaderpacks", "datapacks"}) {
    purge_dir_except(instance_dir / folder, {}, folder);
  }
  return ok_status();
}

std::optional<std::string> ensure_modrinth_mod(std::string_view slug, std::string_view match_key,
                                               std::string_view game_version, const fs::path& target_dir,
                                               const fs::path& cache_dir, const StatusReporter& status) {
  // Lookup order is the target, then the cache (copied with overwrite), then a download. A failed
  // copy falls through to downloading, and the status line is sent only when a download is
  // attempted.
  if (auto present = find_matching_mod_filename(target_dir, match_key)) return present;
  if (auto cached = find_matching_mod_filename(cache_dir, match_key)) {
    std::error_code ec;
    fs::copy_file(cache_dir / *cached, target_dir / *cached, fs::copy_options::overwrite_existing, ec);
    if (!ec) return cached;
  }
  if (status) {
    status("Mod indiriliyor (" + std::string(game_version) + "): " + std::string(slug) + "...");
  }
  return download_modrinth_mod(slug, game_version, target_dir, cache_dir);
}

bool mod_file_matches(std::string_view file_name, std::string_view match_key) {
  // Both the extension and the derived name are compared in lower case, so "Sodium-Fabric-0.6.jar"
  // matches the key "sodium".
  return text::to_lower_ascii(file_name).ends_with(".jar") &&
         mod_name_of_jar(file_name) == text::to_lower_ascii(match_key);
}

// Returns the first match in directory order that is a regular file and a valid zip. A listing
// error ends the scan with none.
std::optional<std::string> find_matching_mod_filename(const fs::path& folder, std::string_view match_key) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code entry_ec;
    if (!it->is_regular_file(entry_ec) || entry_ec) continue;
    std::string name = it->path().filename().string();
    if (mod_file_matches(name, match_key) && zipfile::is_zip_file(it->path())) return name;
  }
  return std::nullopt;
}

void purge_dir_except(const fs::path& folder, const std::vector<std::string>& keep, std::string_view label) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  // All doomed paths are collected first and removed only after iteration, so removal never
  // disturbs the open iterator.
  std::vector<fs::path> doomed;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code entry_ec;
    const bool is_dir = it->is_directory(entry_ec);
    const std::string name = it->path().filename().string();
    bool kept = false;
    // Only files can be kept, by a case-insensitive name match; every subfolder is removed
    // whatever the keep list holds.
    if (!is_dir) {
      for (const std::string& keep_name : keep) kept = kept || text::iequals_ascii(keep_name, name);
    }
    if (!kept) doomed.push_back(it->path());
  }
  for (const fs::path& path : doomed) {
    debug_log::info("[ZarnoLock] Removed unauthorized " + std::string(label) + " entry: " + path.filename().string());
    std::error_code remove_ec;
    fs::remove_all(path, remove_ec);
  }
}

// Only the three bundled jars are removed from the instance's mods folder; Modrinth mods and the
// core folder stay as they are.
void disable_zarno_client(const fs::path& instance_dir) {
  for (std::string_view jar : {kClientJarName, kGuardJarName, kCoreJarName}) {
    remove_file_if_present(instance_dir / "mods" / jar);
  }
}

}  // namespace pack
