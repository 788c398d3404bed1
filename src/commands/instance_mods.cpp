/*
 * Manages the mod files of an instance folder and provides the file helpers that the asset and
 * Modrinth commands share. Names from the page go through safe_filename_only, which cuts them to
 * one path component before they are joined to a folder. Dropped paths must be real .jar or
 * .disabled files and are copied in; dropped data is base64-decoded and written atomically. Every
 * handle_ command that changes mods first refuses the protected pack folder. Switching a mod on or
 * off is a rename that adds or removes ".disabled".
 */
#include "commands/instance_mods.h"

#include <algorithm>
#include <system_error>

#include "common/failure_text.h"
#include "common/files.h"
#include "common/text.h"
#include "core/config.h"
#include "core/config_instances.h"
#include "launch/pack_guard.h"
#include "platform/atomic_write.h"
#include "platform/file_dialog.h"

namespace commands {

// Example: "A.JAR" with ".jar" compares ".JAR" with ".jar" ignoring ASCII case, so the result is
// true. A name shorter than the suffix is false.
bool ends_with_ci(std::string_view name, std::string_view suffix) {
  return name.size() >= suffix.size() && text::iequals_ascii(name.substr(name.size() - suffix.size()), suffix);
}

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDisabledSuffix = ".disabled";
constexpr std::string_view kRefusedAdd = "Zarno Pack korumalı sürümdür; ekstra mod eklenemez.";
constexpr std::string_view kRefusedDelete = "Zarno Pack korumalı sürümdür; mod silinemez.";
constexpr std::string_view kRefusedToggle = "Zarno Pack korumalı sürümdür; mod durumu değiştirilemez.";
constexpr std::string_view kInvalidName = "Geçersiz dosya adı";
// Version id used when the page asks about the pack with a blank id; pack_game_version turns it
// into "26.2".
constexpr std::string_view kDefaultPackVersion = "26.2-Sodium-zarno-pack-default";

bool is_separator(char c) { return c == '/' || c == '\\'; }

// The last component that is neither empty nor "."; both separators count.
std::string_view last_component(std::string_view path) {
  std::string_view last;
  // Example: "a/./b\" gives the parts "a", "." and "b", so the result is "b". An input of "" or
  // "/" gives an empty view. ".." is kept as a part, and safe_filename_only refuses it later.
  while (!path.empty()) {
    auto end = std::find_if(path.begin(), path.end(), is_separator);
    std::string_view part(path.begin(), end);
    if (!part.empty() && part != ".") last = part;
    // The separator is removed together with its part; at the end of the text there is no
    // separator to remove.
    path.remove_prefix(part.size() + (end == path.end() ? 0 : 1));
  }
  return last;
}

// A letter followed by ':', so "C:mod.jar" loses "C:" even without a separator after it.
bool has_drive_prefix(std::string_view text) {
  if (text.size() < 2 || text[1] != ':') return false;
  const char letter = text[0];
  return (letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z');
}

// Any ".disabled" name counts, whatever comes before it, so "notes.txt.disabled" is treated as a
// mod.
bool is_mod_name(std::string_view name) { return ends_with_ci(name, ".jar") || ends_with_ci(name, kDisabledSuffix); }

// The dropped file's own name; it names a real file, yet still lands only inside the folder.
std::optional<fs::path> dropped_target(const fs::path& mods, std::string_view path_text) {
  std::string_view name = last_component(path_text);
  if (name.empty()) return std::nullopt;
  // A failed safe_join drops the file instead of failing the whole install.
  Result<fs::path> joined = files::safe_join(mods, name);
  if (!joined) return std::nullopt;
  return *joined;
}

bool is_droppable_file(const std::string& path_text) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::path(path_text), ec)) return false;
  // The path must name an existing regular file on this machine, and its name is checked with
  // is_mod_name on the full path text.
  return path_text.size() > 3 && is_mod_name(path_text);
}

Status create_mods_dir(const fs::path& mods) {
  std::error_code ec;
  fs::create_directories(mods, ec);
  if (ec) return fail(failure_text::system_text(ec));
  return {};
}

// The game version is the id's part before its first '-' when that starts with a digit.
std::string pack_game_version(std::string_view version_id) {
  // Examples: "1.21.4-fabric" gives "1.21.4", an id without '-' is used whole, and "fabric-1.20"
  // gives config::kDefaultGameVersion.
  std::string_view head = version_id.substr(0, version_id.find('-'));
  if (head.empty() || head.front() < '0' || head.front() > '9') return std::string(config::kDefaultGameVersion);
  return std::string(head);
}

// Only the exact lower-case suffix counts here.
std::string toggled_name(const std::string& name, bool enable) {
  // Only lower-case ".disabled" counts: disabling "a.jar" gives "a.jar.disabled", while enabling
  // "a.jar.DISABLED" leaves the name as it is.
  const bool disabled = name.ends_with(kDisabledSuffix);
  if (enable) return disabled ? name.substr(0, name.size() - kDisabledSuffix.size()) : name;
  return disabled ? name : name + std::string(kDisabledSuffix);
}

}  // namespace

Json failure_answer(std::string_view error) { return Json{{"success", false}, {"error", error}}; }

std::string entry_name(const fs::path& path) { return text::to_valid_utf8(path.filename().string()); }

std::vector<fs::directory_entry> folder_entries(const fs::path& folder) {
  std::vector<fs::directory_entry> entries;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  // Reading stops at the first iteration error, and the entries read before it are kept.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) entries.push_back(*it);
  return entries;
}

// The name is made safe before it is joined to the folder, so only a file directly in that folder
// can be removed.
Json delete_file_in(const fs::path& folder, const std::string& filename) {
  std::optional<std::string> name = safe_filename_only(filename);
  if (!name) return failure_answer(kInvalidName);
  const fs::path path = folder / *name;
  std::error_code ec;
  // is_regular_file follows symlinks, and a directory or a missing entry gets the not-found
  // answer.
  if (!fs::is_regular_file(path, ec)) return failure_answer("Dosya bulunamadı");
  fs::remove(path, ec);
  if (ec) return failure_answer(failure_text::system_text(ec));
  return Json{{"success", true}};
}

// The rename is made even when the name stays, as the page expects an answer from the disk.
Json toggle_file_in(const fs::path& folder, const std::string& filename, bool enable, std::string_view not_found_text) {
  std::optional<std::string> name = safe_filename_only(filename);
  if (!name) return failure_answer(kInvalidName);
  const std::string new_name = toggled_name(*name, enable);
  std::error_code ec;
  // symlink_status does not follow the link, so a broken symlink still counts as present and can
  // be renamed.
  if (!fs::exists(fs::symlink_status(folder / *name, ec))) return failure_answer(not_found_text);
  fs::rename(folder / *name, folder / new_name, ec);
  if (ec) return failure_answer(failure_text::system_text(ec));
  return Json{{"success", true}, {"newFilename", new_name}};
}

std::optional<std::string> safe_filename_only(std::string_view text) {
  // A NUL is refused before any cutting. Example: "C:\mods\a.jar" loses "C:", and last_component
  // gives "a.jar"; "x..jar" is refused because it contains "..".
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  if (has_drive_prefix(text)) text.remove_prefix(2);
  std::string_view name = last_component(text);
  if (name.empty() || name.find("..") != std::string_view::npos) return std::nullopt;
  return std::string(name);
}

fs::path instance_mods_dir(std::string_view instance_id) { return config::instance_dir(instance_id) / "mods"; }

Json handle_get_installed_mods(const std::string& instance_id) {
  const fs::path mods = instance_mods_dir(instance_id);
  std::error_code ec;
  // A missing or unreadable folder gives [], the same answer as an empty folder.
  if (!fs::is_directory(mods, ec)) return Json::array();
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : folder_entries(mods)) {
    std::string name = entry_name(entry.path());
    // Entries are chosen by name only, not by type, and the plain sort orders them by bytes.
    if (is_mod_name(name)) names.push_back(std::move(name));
  }
  std::stable_sort(names.begin(), names.end());
  return names;
}

Json handle_add_mods_dialog(const std::string& instance_id, const FilesChooser& choose) {
  // The refusal comes before the dialog opens, so the user is never asked to choose files for the
  // protected pack.
  if (config::is_protected_instance_folder(instance_id)) return failure_answer(kRefusedAdd);
  // The pattern spells out both letter cases: GTK matches patterns case-sensitively.
  std::vector<fs::path> chosen =
      choose ? choose() : platform::choose_files("Mod Dosyalarını Seç (.jar)", {"Minecraft Mods", {"*.[jJ][aA][rR]"}});
  if (chosen.empty()) return Json{{"success", false}, {"canceled", true}};
  std::vector<std::string> paths;
  // Chosen paths go through the same checks and copying as dropped files.
  for (const fs::path& path : chosen) paths.push_back(text::to_valid_utf8(path.string()));
  return handle_install_dropped_mods(instance_id, paths);
}

Json handle_install_dropped_mods(const std::string& instance_id, const std::vector<std::string>& paths) {
  if (config::is_protected_instance_folder(instance_id)) return failure_answer(kRefusedAdd);
  const fs::path mods = instance_mods_dir(instance_id);
  if (Status created = create_mods_dir(mods); !created) return failure_answer(created.error());
  // copiedCount counts only files that copied without error. Skipped or failed files do not fail
  // the call, so success can come with 0.
  int copied = 0;
  for (const std::string& path_text : paths) {
    if (!is_droppable_file(path_text)) continue;
    std::optional<fs::path> target = dropped_target(mods, path_text);
    if (!target) continue;
    std::error_code ec;
    // overwrite_existing replaces a mod that already has the same name.
    fs::copy_file(fs::path(path_text), *target, fs::copy_options::overwrite_existing, ec);
    if (!ec) ++copied;
  }
  return Json{{"success", true}, {"copiedCount", copied}};
}

Json handle_install_dropped_mods_data(const std::string& instance_id, const std::vector<Json>& items) {
  if (config::is_protected_instance_folder(instance_id)) return failure_answer(kRefusedAdd);
  const fs::path mods = instance_mods_dir(instance_id);
  if (Status created = create_mods_dir(mods); !created) return failure_answer(created.error());
  int copied = 0;
  for (const Json& item : items) {
    if (!item.is_object() || !item.contains("name") || !item["name"].is_string()) continue;
    std::optional<std::string> name = safe_filename_only(item["name"].get<std::string>());
    // The name is checked after it is cut to one component, so a path-like name still lands
    // directly in the mods folder.
    if (!name || !is_mod_name(*name)) continue;
    if (!item.contains("dataBase64") || !item["dataBase64"].is_string()) continue;
    std::optional<std::string> bytes = text::base64_decode(item["dataBase64"].get<std::string>());
    if (!bytes) continue;
    // create_parents is false because create_mods_dir has already made the folder.
    if (files::write_atomic(mods / *name, *bytes, {.create_parents = false})) ++copied;
  }
  return Json{{"success", true}, {"copiedCount", copied}};
}

Json handle_delete_mod(const std::string& instance_id, const std::string& filename) {
  if (config::is_protected_instance_folder(instance_id)) return failure_answer(kRefusedDelete);
  return delete_file_in(instance_mods_dir(instance_id), filename);
}

Json handle_toggle_mod_state(const std::string& instance_id, const std::string& filename, bool enable) {
  if (config::is_protected_instance_folder(instance_id)) return failure_answer(kRefusedToggle);
  return toggle_file_in(instance_mods_dir(instance_id), filename, enable, "Mod dosyası bulunamadı");
}

Json handle_check_zarno_pack_mods(const std::string& requested) {
  std::string version_id(text::trim(requested));
  // A blank or all-space request means the default pack version.
  if (version_id.empty()) version_id = kDefaultPackVersion;
  std::string game_version = pack_game_version(version_id);
  // Example: "26.2" gives true, while "1.21.4" gives false.
  bool current_numbering = !text::trim(game_version).starts_with("1.");
  std::vector<std::string> foreign = pack::find_foreign_zarno_mods(
      config::game_root_dir(), config::instance_dir(version_id), game_version, current_numbering);
  return Json{{"blocked", !foreign.empty()}, {"foreignMods", foreign}};
}

}  // namespace commands
