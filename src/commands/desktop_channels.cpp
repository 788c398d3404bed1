// Outside links, folders in the file manager and the Discord status line. Opening always goes
// through the desktop's opener with one argument; folder names from the page never leave the data root.
#include <algorithm>
#include <array>
#include <optional>

#include "commands/channels.h"
#include "common/files.h"
#include "common/text.h"
#include "core/config.h"
#include "core/config_instances.h"
#include "core/config_links.h"
#include "core/debug_log.h"
#include "launch/crash_analyzer.h"

namespace commands {

namespace {

namespace fs = std::filesystem;

// The folders of the data root that the page opens by name.
constexpr std::array<std::string_view, 3> kSubFolders = {"screenshots", "shaderpacks", "resourcepacks"};

// open-directory answers this under "message" when the named text is the protected pack.
constexpr std::string_view kProtectedFolder = "Zarno Pack korumalı sürümdür; klasöre erişim engellendi.";
// open-directory answers this when the folder is relative, holds a NUL or lies outside the data
// root.
constexpr std::string_view kOutsideDataRoot = "Klasör açılamadı: yalnızca veri klasöründeki klasörler açılabilir.";

void open_link(const Json& payload) {
  // A payload that is not a string is ignored. The opener's status is dropped because a send has
  // no answer.
  if (payload.is_string()) (void)config::open_external_url(payload.get<std::string>());
}

std::optional<fs::path> sub_folder(const Json& payload) {
  fs::path root = config::game_root_dir();
  // An empty or non-string payload opens the data root itself.
  if (!payload.is_string() || payload.get<std::string>().empty()) return root;
  const std::string& name = payload.get_ref<const std::string&>();
  // The name must equal one of kSubFolders exactly, so a path or a name with ".." never matches.
  // safe_join is a second check on the joined result.
  if (std::find(kSubFolders.begin(), kSubFolders.end(), name) == kSubFolders.end()) return std::nullopt;
  auto joined = files::safe_join(root, name);
  if (!joined) return std::nullopt;
  return *joined;
}

// Used for the Discord fields. A missing, non-string or all-blank field gives nullopt, so
// set_activity gets no value instead of an empty line. Otherwise the trimmed text is returned.
std::optional<std::string> filled_payload_text(const Json& payload, std::string_view key) {
  if (!payload.is_object()) return std::nullopt;
  auto value = payload.find(key);
  if (value == payload.end() || !value->is_string()) return std::nullopt;
  std::string_view trimmed = text::trim(value->get_ref<const std::string&>());
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// An absolute folder inside the data root (or the data root itself when none is named).
std::optional<fs::path> folder_inside_data_root(const std::string& named) {
  fs::path root = config::game_root_dir();
  if (named.empty()) return root;
  fs::path folder(named);
  // A relative path is refused rather than resolved against the root. A NUL anywhere in the text
  // is also refused, and is_within keeps the folder under the root.
  if (!folder.is_absolute() || named.find('\0') != std::string::npos || !files::is_within(root, folder)) {
    return std::nullopt;
  }
  return folder;
}

}  // namespace

void open_external(const AppBackend&, const Json& payload) { open_link(payload); }

void open_game_folder(const AppBackend&, const Json&) {
  (void)config::open_folder_in_explorer(config::game_root_dir());
}

void open_sub_folder(const AppBackend&, const Json& payload) {
  if (auto folder = sub_folder(payload)) (void)config::open_folder_in_explorer(*folder);
}

void open_mods_folder(const AppBackend&, const Json& payload) {
  // A payload that is not a string opens the mods folder of the "default" instance.
  std::string id = payload.is_string() ? payload.get<std::string>() : "default";
  // This is checked before the path is built, so the protected pack's mods folder is only logged,
  // never opened.
  if (config::is_protected_instance_folder(id)) {
    debug_log::info("[ZarnoLock] Blocked open-mods-folder on protected Zarno Pack.");
    return;
  }
  (void)config::open_folder_in_explorer(config::instance_dir(id) / "mods");
}

void set_discord_activity(const AppBackend& backend, const Json& payload) {
  backend.rpc.set_activity(filled_payload_text(payload, "username"), filled_payload_text(payload, "details"));
}

Json open_directory(const AppBackend&, const InvokeArgs& args) {
  const std::string named = args.text_first();
  // Protection is tested on the raw text the page sent, before any path check.
  if (config::is_protected_zarno_instance(named)) return Json{{"success", false}, {"message", kProtectedFolder}};
  auto folder = folder_inside_data_root(named);
  if (!folder) return Json{{"success", false}, {"message", kOutsideDataRoot}};
  Status opened = config::open_folder_in_explorer(*folder);
  if (!opened) return Json{{"success", false}, {"message", opened.error()}};
  // The path is converted to valid UTF-8 so the JSON answer never holds broken bytes.
  return Json{{"success", true}, {"path", text::to_valid_utf8(folder->string())}};
}

Json open_screenshots_folder(const AppBackend&, const InvokeArgs&) {
  // Any failure to open is reported under "message", not "error".
  return status_answer(config::open_folder_in_explorer(config::game_root_dir() / "screenshots"), "message");
}

Json open_latest_log_folder(const AppBackend&, const InvokeArgs&) {
  fs::path root = config::game_root_dir();
  auto logs = crash_analyzer::find_latest_log_files(root);
  // This is the folder of the newest game log when one is found, else <root>/logs. Because
  // opening's status is dropped, the answer is always success.
  fs::path folder = logs.game_log && logs.game_log->has_parent_path() ? logs.game_log->parent_path() : root / "logs";
  (void)config::open_folder_in_explorer(folder);
  return Json{{"success", true}};
}

}  // namespace commands
