// The page's launch request as the pipeline reads it, and the values derived from it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/json.h"

namespace launch_pipeline {

namespace fs = std::filesystem;

using Resolution = std::pair<std::uint32_t, std::uint32_t>;  // width, height

inline constexpr std::string_view kDefaultVersion = "1.21.4-Vanilla";
inline constexpr std::string_view kDefaultUsername = "Player";
inline constexpr std::string_view kOfflineToken = "0";
inline constexpr std::uint32_t kDefaultMemoryMb = 4096;

// Every key the pipeline reads, with unusable values replaced by their defaults.
struct LaunchParams {
  std::string version{kDefaultVersion};  // as sent, untrimmed
  std::string username{kDefaultUsername};
  std::string token{kOfflineToken};
  std::uint32_t memory_mb = kDefaultMemoryMb;
  bool fullscreen = false;
  bool close_on_launch = false;
  bool discord_rpc = true;
  std::string java_path;
  std::optional<Resolution> resolution;
  std::optional<std::string> version_name;
  std::optional<std::string> quick_play_server;
  std::string skin;
  std::string custom_skin;
  bool auto_login = true;
  std::string ostrel_url;  // the default authentication service when the page names none

  bool operator==(const LaunchParams&) const = default;
};

LaunchParams read_launch_request(const Json& request);

// A number of megabytes, or a small number meaning gigabytes; nullopt for an unusable value.
std::optional<std::uint32_t> read_memory_mb(const Json& ram);
// {"width", "height"} or a text such as "1920x1080"; "auto" and anything unreadable give none.
std::optional<Resolution> read_resolution(const Json& value);

// "1.21.4-Sodium-x" gives "1.21.4" and "Sodium"; a text without "-" is the game version of "Vanilla".
std::string game_version_of(std::string_view version_text);
std::string flavour_of(std::string_view version_text);

// The network's own edition: only the protected pack's ids (its launch empties the pack folders, so a
// user's instance whose id merely mentions "texture" is not one).
bool is_edition_launch(std::string_view version_text);
bool is_offline_session(std::string_view token);
// A game version becomes folder names and JVM arguments: one plain path segment, no blanks or quotes.
bool is_usable_game_version(std::string_view game_version);

// The edition profile branch is the one that keeps the edition's mods in the core folder.
enum class Branch { fabric, edition_profile, optifine, plain };
Branch choose_branch(bool edition, std::string_view game_version, std::string_view flavour);

// The requested memory kept between what the launcher's own JVM flags need and what the machine has
// (physical_mb 0: unknown).
std::uint32_t clamp_memory_mb(std::uint32_t requested_mb, std::uint64_t physical_mb);

// Inputs of the launcher's JVM argument text.
struct JvmTextInputs {
  bool edition = false;
  bool core_folder_mode = false;
  std::optional<std::uint32_t> java_major;  // of the resolved version
  fs::path core_dir;
  std::string launch_version_id;
  std::string ostrel_url;
  std::optional<std::string> ticket;
  std::optional<fs::path> internal_pack_path;
};

// One blank-separated text; arguments with paths or addresses are enclosed in double quotes.
std::string compose_jvm_text(const JvmTextInputs& inputs);

// The presence state while the game runs.
std::string presence_activity(const std::optional<std::string>& quick_play_server, std::string_view game_version);

// "error" for the game's error lines, else "data".
std::string_view classify_game_line(std::string_view line);

}  // namespace launch_pipeline
