// The data root, instance folders and a few derived values.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace config {

namespace fs = std::filesystem;

// APPDATA, else USERPROFILE, else HOME, joined with ".morvadi"; else the relative ".morvadi".
fs::path game_root_dir();
// <data root>/instances/<normalised id>; the id can never name a folder outside "instances".
fs::path instance_dir(std::string_view instance_id);
std::string normalize_instance_id(std::string_view instance_id);

fs::path session_file_path();
fs::path instances_file_path();

// Base URL of the local API server without trailing slashes.
std::string friends_api_base();

// Name-based (MD5, version 3) UUID of "OfflinePlayer:<name>" as 32 lower-case hex digits.
std::string offline_uuid(std::string_view player_name);

}  // namespace config
