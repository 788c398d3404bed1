// The protected pack's guard: which mod files lie where only the network's own files may be.
// It only reads; a non-empty answer blocks the edition's launch.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pack {

namespace fs = std::filesystem;

// Lower-case file-name prefixes admitted outside core-folder mode, and in the core folder in that mode.
std::span<const std::string_view> client_mod_prefixes();
std::span<const std::string_view> core_mod_prefixes();

// Entries such as "mods/extras/OptiFine.jar" or "zarno-core/26.2/foo.zip", sorted by byte value, no repeats.
std::vector<std::string> find_foreign_zarno_mods(const fs::path& data_root, const fs::path& instance_dir,
                                                 std::string_view game_version, bool core_folder_mode);

// Appends label + "/" + the relative path of every mod file not admitted (no prefixes: none is admitted),
// going at most three folders deep and never into "cache" or ".fabric".
void scan_dir_for_foreign_mods(const fs::path& folder, const std::string& label,
                               std::span<const std::string_view> admitted_prefixes, int depth,
                               std::vector<std::string>& found);

// The launch error for a non-empty guard answer: the first four entries, then how many more.
std::string foreign_mods_error_text(const std::vector<std::string>& entries);

}  // namespace pack
