// The one-click optimiser: a performance tier from the machine's memory, with a Java heap, G1 flags,
// notes and the core mod's in-game tweaks; applying writes the tweaks into every zarno-core.json.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "commands/machine_specs.h"
#include "common/json.h"

namespace commands {

// The recommendation for these hardware values; touches nothing else.
Json compute_system_optimization_for_specs(std::uint64_t total_ram_gb, std::uint64_t available_ram_gb,
                                           std::uint64_t processors, const std::string& processor_model);
Json compute_system_optimization_for_specs(const MachineSpecs& specs);

// The recommendation for this machine (one fresh reading).
Json handle_get_system_optimization();

// Sets the recommendation's tweak keys in the data root's config/zarno-core.json and in that of every
// instance folder, keeping every other key; files that are missing or not a JSON object stay untouched.
// Answers the recommendation with "applied" and "patchedCoreConfigs" (files written).
Json apply_system_optimization(const std::filesystem::path& game_root, Json recommendation);
Json handle_apply_system_optimization();

}  // namespace commands
