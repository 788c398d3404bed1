// The data root, instance folders, the debug log and a few derived values.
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

// USERPROFILE, else HOME, joined with "zarno-debug.log"; else the relative "zarno-debug.log".
fs::path debug_log_path();

// One line "[YYYY-MM-DD HH:MM:SS] message\n" under a process-wide lock; never fails. Secrets in
// the message are masked and control characters escaped, so no value can forge or hide a line.
// A line that would take the log over 5,242,880 bytes rotates it first.
void log_info(std::string_view message);
// The same with "[ERROR] " before the message.
void log_error(std::string_view message);
// A log over 5,242,880 bytes becomes zarno-debug.old.log (or is emptied when renaming fails).
void rotate_debug_log_if_oversized();
// Line feed, carriage return and tab as \n \r \t, other C0 controls and DEL as \xHH, C1 controls
// as \u00HH; everything else unchanged.
std::string escape_control_characters(std::string_view text);

// Base URL of the local API server without trailing slashes.
std::string friends_api_base();

// Name-based (MD5, version 3) UUID of "OfflinePlayer:<name>" as 32 lower-case hex digits.
std::string offline_uuid(std::string_view player_name);

}  // namespace config
