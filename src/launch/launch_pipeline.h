// The launch pipeline: from the page's launch request to a running, watched game, reported to the page.
// Also the launch-time account services (launch_accounts.h) live in this namespace.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "core/app_types.h"

class DiscordRpcHandle;

namespace launch_pipeline {

namespace fs = std::filesystem;

// Starts the launch thread and returns at once. While a launch is being prepared or its game runs, a
// further request is refused with an error on the page.
void spawn_launch_game(Json request, DiscordRpcHandle rpc, EventEmitter emit, WindowVisibilityCallback visibility,
                       RunningGameSlot game);

// Empties the slot and ends the game's process group; the running launch then reports the end.
void kill_running_game(const RunningGameSlot& game);

// The request's Java when it suits the version, else a managed or installed one, else the closest found.
Result<fs::path> resolve_launch_java(const fs::path& data_root, const std::string& game_version,
                                     const std::string& java_path, std::optional<std::uint32_t> required_major);

// Deletes versions/<id>/<id>.jar when it is not a readable zip archive, so the download fetches it again.
void validate_and_fix_jar(const fs::path& data_root, const std::string& version_id);

// An installed OptiFine profile for the game version.
std::optional<std::string> find_optifine_version_id(const fs::path& data_root, const std::string& game_version);

// Tests replace the system folders searched for Java (nullopt: the usual ones).
void set_java_system_roots_for_tests(std::optional<std::vector<fs::path>> roots);

}  // namespace launch_pipeline
