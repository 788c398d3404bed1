/*
 * Finds mod files that are not on an admitted list in three kinds of place: the instance's mods
 * folder, the mods folders of the known public pack instances, and the core folder for the game
 * version. A non-empty result is turned into the launch error. find_foreign_zarno_mods chooses the
 * prefix list for each folder and passes the folder to the recursive scan. The scan appends
 * labelled relative paths to one shared vector, which is then sorted and stripped of repeats.
 * Nothing is changed on disk.
 */
#include "launch/pack_guard.h"

#include <algorithm>
#include <array>
#include <system_error>

#include "common/text.h"
#include "launch/pack_client.h"

namespace pack {
namespace {

// Each prefix is matched with starts_with against the lower-cased file name, so "sodium" admits
// "sodium-fabric-0.6.jar".
constexpr std::array<std::string_view, 10> kClientModPrefixes = {
    "zarno-client-", "fabric-api", "sodium", "iris", "lithium", "modmenu", "voicechat", "replaymod", "xaero",
    "litematica"};

constexpr std::array<std::string_view, 8> kCoreModPrefixes = {
    "zarno-core-", "fabric-api", "sodium", "iris", "lithium", "ferrite", "entityculling", "krypton"};

// Folders where the pack's instance may live under other names.
constexpr std::array<std::string_view, 4> kPublicPackFolders = {
    "26.2_Sodium_zarno_pack_default", "zarno-pack-default", "zarno_pack_default", "default"};

// The top folder is depth 0, so sub-folders down to three levels below it are scanned and deeper
// ones are not.
constexpr int kMaxScanDepth = 3;
constexpr std::size_t kEntriesInError = 4;

bool is_mod_file(std::string_view lower_name) {
  for (std::string_view suffix : {".jar", ".disabled", ".litemod", ".zip"}) {
    if (lower_name.ends_with(suffix)) return true;
  }
  return false;
}

// Only a .jar can be admitted, so "sodium-0.6.jar.disabled" is a mod file that is always reported.
// An empty prefix list admits nothing.
bool is_admitted(std::string_view lower_name, std::span<const std::string_view> prefixes) {
  if (!lower_name.ends_with(".jar")) return false;
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [&](std::string_view prefix) { return lower_name.starts_with(prefix); });
}

// Drops a trailing separator, so "instances/default/" and "instances/default" compare equal.
fs::path comparable(const fs::path& path) {
  fs::path normal = path.lexically_normal();
  return normal.has_filename() ? normal : normal.parent_path();
}

}  // namespace

std::span<const std::string_view> client_mod_prefixes() { return kClientModPrefixes; }
std::span<const std::string_view> core_mod_prefixes() { return kCoreModPrefixes; }

std::vector<std::string> find_foreign_zarno_mods(const fs::path& data_root, const fs::path& instance_dir,
                                                 std::string_view game_version, bool core_folder_mode) {
  // In core-folder mode the instance folders admit no prefixes, so every mod file in them is
  // foreign; only the core folder admits the core list.
  const std::span<const std::string_view> public_admitted =
      core_folder_mode ? std::span<const std::string_view>() : client_mod_prefixes();
  std::vector<std::string> found;
  scan_dir_for_foreign_mods(instance_dir / "mods", "mods", public_admitted, 0, found);
  for (std::string_view name : kPublicPackFolders) {
    const fs::path folder = data_root / "instances" / name;
    if (comparable(folder) == comparable(instance_dir)) continue;  // already scanned as "mods"
    scan_dir_for_foreign_mods(folder / "mods", std::string(name) + "/mods", public_admitted, 0, found);
  }
  scan_dir_for_foreign_mods(zarno_core_dir(data_root, game_version), "zarno-core/" + std::string(game_version),
                            core_folder_mode ? core_mod_prefixes() : client_mod_prefixes(), 0, found);
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

void scan_dir_for_foreign_mods(const fs::path& folder, const std::string& label,
                               std::span<const std::string_view> admitted_prefixes, int depth,
                               std::vector<std::string>& found) {
  std::error_code ec;
  if (depth > kMaxScanDepth || !fs::is_directory(folder, ec)) return;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  // An iteration error silently ends the scan of this folder, and entries already found are kept.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    const std::string lower = text::to_lower_ascii(name);
    std::error_code entry_ec;
    if (it->is_directory(entry_ec)) {
      if (lower != "cache" && lower != ".fabric") {
        scan_dir_for_foreign_mods(it->path(), label + "/" + name, admitted_prefixes, depth + 1, found);
      }
    } else if (it->is_regular_file(entry_ec) && is_mod_file(lower) && !is_admitted(lower, admitted_prefixes)) {
      found.push_back(label + "/" + name);
    }
  }
}

// With six entries the text names the first four, separated by ", ", followed by "(+2" and the
// word for the rest.
std::string foreign_mods_error_text(const std::vector<std::string>& entries) {
  std::string named;
  for (std::size_t i = 0; i < entries.size() && i < kEntriesInError; ++i) {
    if (i > 0) named += ", ";
    named += entries[i];
  }
  if (entries.size() > kEntriesInError) {
    named += " (+" + std::to_string(entries.size() - kEntriesInError) + " diğer)";
  }
  return "Zarno Pack harici mod tespit edildi (" + named +
         "). Güvenlik nedeniyle açılış otomatik olarak engellendi; lütfen harici modları kaldırın.";
}

}  // namespace pack
