// The machine's figures as the page's commands show them: the machine summary of the settings page
// and the hardware reading behind the optimisation advice.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"
#include "common/result.h"
#include "platform/system_info.h"

namespace commands {

inline constexpr std::string_view kUnknownProcessor = "Bilinmeyen İşlemci";

// Bytes in GiB, rounded to the nearest whole number with halves away from zero.
std::uint64_t rounded_gib(std::uint64_t bytes);

// The first processor's brand trimmed; kUnknownProcessor when there is none or it is blank.
std::string processor_model(const platform::MachineSnapshot& snapshot);

// "get-system-info" from one reading of the machine:
// {"success": true, "totalMemory": GiB (at least 1), "gameRoot", "cpuModel", "javaExecutable" (the Java
// program's file name here, for the page's labels)}, or {"success": false, "message"}.
Json system_info_answer(const Result<platform::MachineSnapshot>& snapshot, const std::filesystem::path& game_root);
Json handle_get_system_info();

// The four hardware values the optimisation advice is computed from.
struct MachineSpecs {
  std::uint64_t total_ram_gb = 8;
  std::uint64_t available_ram_gb = 4;
  std::uint64_t processors = 4;
  std::string processor_model{kUnknownProcessor};
};

// Totals rounded to GiB (total at least 2, available at least 1); without a snapshot 8 and 4 GiB;
// without a processor count 4.
MachineSpecs machine_specs(const Result<platform::MachineSnapshot>& snapshot, std::optional<std::uint64_t> processors);

}  // namespace commands
