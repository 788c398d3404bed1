// The network's client pack: its own jar and a fixed set of Modrinth mods, installed so that the sealed
// edition runs with exactly these files, and removed again for every other launch.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace pack {

namespace fs = std::filesystem;

// The launch pipeline's status line (logged and shown on the page).
using StatusReporter = std::function<void(std::string_view)>;

inline constexpr std::string_view kClientJarName = "zarno-client-1.0.0.jar";
inline constexpr std::string_view kCoreJarName = "zarno-core-26.2-1.0.0.jar";
inline constexpr std::string_view kGuardJarName = "zarno-guard-26.2-1.0.0.jar";

// Year-numbered versions (26.2, not 1.x) keep their mods in the core folder instead of the instance.
bool is_core_folder_mode(std::string_view game_version);

// <data root>/zarno-core/<game version>
fs::path zarno_core_dir(const fs::path& data_root, std::string_view game_version);

// Puts the network jar and the base Modrinth mods in place and removes everything else from the mods,
// resource pack, shader pack and data pack folders. Only folder creation and the network jar can fail.
Status install_zarno_client(const fs::path& data_root, const fs::path& instance_dir, std::string_view game_version,
                            const StatusReporter& status);

// A matching jar in target, else one copied from the cache, else the newest Modrinth file for the game
// version (verified against its published hash). The file name in target, or nullopt when none could be had.
std::optional<std::string> ensure_modrinth_mod(std::string_view slug, std::string_view match_key,
                                               std::string_view game_version, const fs::path& target_dir,
                                               const fs::path& cache_dir, const StatusReporter& status);

// True when the jar file name belongs to the mod: the words of the name before its version or loader tag
// are the key ("Sodium-Fabric-0.6.jar" is "sodium", "sodium-extra-0.6.jar" is not).
bool mod_file_matches(std::string_view file_name, std::string_view match_key);

// The first readable jar in folder that belongs to the mod.
std::optional<std::string> find_matching_mod_filename(const fs::path& folder, std::string_view match_key);

// Removes every sub-folder and every file whose name is not in keep (letter case ignored), logging each.
void purge_dir_except(const fs::path& folder, const std::vector<std::string>& keep, std::string_view label);

// Deletes the network jars from the instance's mods folder.
void disable_zarno_client(const fs::path& instance_dir);

}  // namespace pack
