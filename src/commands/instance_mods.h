// The mods of one game instance: plain files in <instance folder>/mods, switched off by the extra
// suffix ".disabled". The network's protected pack can be listed but never changed.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"

namespace commands {

// The last component of a page-supplied text read as a Windows path ("/" and "\" separate, a drive
// prefix and "." components are ignored); nothing when there is none, or when it holds ".." or NUL.
std::optional<std::string> safe_filename_only(std::string_view text);

std::filesystem::path instance_mods_dir(std::string_view instance_id);

// File names ending in ".jar" or ".disabled" (letter case ignored), in byte order; [] when unreadable.
Json handle_get_installed_mods(const std::string& instance_id);

// Lets the user pick mod files and copies them in; the chooser is the native dialog unless a test
// gives its own (an empty list means the dialog was closed without a choice).
using FilesChooser = std::function<std::vector<std::filesystem::path>()>;
Json handle_add_mods_dialog(const std::string& instance_id, const FilesChooser& choose = {});

// Copies the named files (jar or disabled mods) into the mods folder; other paths are skipped.
Json handle_install_dropped_mods(const std::string& instance_id, const std::vector<std::string>& paths);

// Writes mods the page read from dropped files: items {"name", "dataBase64"}.
Json handle_install_dropped_mods_data(const std::string& instance_id, const std::vector<Json>& items);

Json handle_delete_mod(const std::string& instance_id, const std::string& filename);

// enable true drops a trailing ".disabled", false appends one (the exact lower-case suffix only).
Json handle_toggle_mod_state(const std::string& instance_id, const std::string& filename, bool enable);

// Whether foreign mod files sit in the folders of the pack that the version id names.
Json handle_check_zarno_pack_mods(const std::string& version_id);

// Shared with the Modrinth and asset commands.
// {"error": text, "success": false}
Json failure_answer(std::string_view error);
// A name ending in the suffix, letter case ignored.
bool ends_with_ci(std::string_view name, std::string_view suffix);
// A folder entry's name as text (invalid UTF-8 replaced).
std::string entry_name(const std::filesystem::path& path);
// The entries of a folder that could be read; none when the folder cannot be.
std::vector<std::filesystem::directory_entry> folder_entries(const std::filesystem::path& folder);
// Deletes the regular file of the folder that the page's name gives.
Json delete_file_in(const std::filesystem::path& folder, const std::string& filename);
// Renames the folder's entry on or off: enable drops a trailing ".disabled", disabling appends one.
Json toggle_file_in(const std::filesystem::path& folder, const std::string& filename, bool enable,
                    std::string_view not_found_text);

}  // namespace commands
