// The game's command line: natives, class path, placeholders, arguments; then the started, watched process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"
#include "launch/game_events.h"
#include "launch/game_watch.h"
#include "platform/target.h"

namespace version {
struct ResolvedVersion;
}

namespace game_process {

namespace fs = std::filesystem;

inline constexpr const char* kLauncherName = "Zarno Launcher";
inline constexpr const char* kLauncherVersion = "2.7.3";

struct LaunchOptions {
  fs::path game_root;  // the data root
  fs::path game_dir;   // the instance folder, the game's working directory
  fs::path java_path;
  std::string username;
  std::string access_token;
  std::string extra_jvm_args;  // the launcher's JVM argument text, split like a command line
  std::optional<std::string> quick_play_server;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> resolution;
  std::uint32_t memory_mb = 0;
  bool fullscreen = false;
};

// What launch_minecraft starts.
struct GameCommand {
  std::vector<std::string> argv;  // the Java executable first
  fs::path working_dir;
  std::uint32_t xmx_mb = 0;
};

using PlaceholderMap = std::map<std::string, std::string>;

// Extracts the natives, builds the command, starts Java and its three watchers.
// Lines for the page (missing natives, the start summary) go into sender before the start.
Result<GameHandle> launch_minecraft(const version::ResolvedVersion& resolved, LaunchOptions options,
                                    GameEventSender sender,
                                    const platform::Target& target = platform::host_target());

// Steps before the start: game folder, natives, class path, arguments.
Result<GameCommand> prepare_game_command(const version::ResolvedVersion& resolved, const LaunchOptions& options,
                                         const GameEventSender& sender, const platform::Target& target);

// One left-to-right pass: each "${name}" in the map is replaced; a value is never scanned again,
// so it cannot expand into another placeholder. Unknown placeholders stay as they are.
std::string substitute_vars(std::string_view argument, const PlaceholderMap& map);

// Splits the launcher's JVM text: blanks separate, double quotes group (and are dropped).
std::vector<std::string> split_jvm_text(std::string_view text);

// -Xmx and -Xms in MB for the requested memory.
std::pair<std::uint32_t, std::uint32_t> memory_flags(std::uint32_t memory_mb);

// The quick-play arguments for a server target, chosen by the game version (resolved jar); none for a
// target that is not a plain host name or address.
std::vector<std::string> quick_play_arguments(std::string_view server, std::string_view game_version);

// True when the folder tree holds any non-folder entry other than ".natives_stamp".
bool dir_has_extracted_natives(const fs::path& folder);

// Ensures the natives of the resolved version are extracted into folder (see natives.cpp).
Status ensure_natives(const version::ResolvedVersion& resolved, const fs::path& libraries_dir,
                      const fs::path& natives_dir, const GameEventSender& sender);

}  // namespace game_process
