/*
 * Turns one platform reading of the machine into the settings page's summary and into the hardware
 * figures for the advice. Both share rounded_gib and processor_model. Each clamps its memory
 * values to a floor, so a zero or tiny reading never shows as 0 GiB.
 */
#include "commands/machine_specs.h"

#include <algorithm>
#include <cmath>

#include "common/text.h"
#include "core/config.h"
#include "game/java.h"

namespace commands {

std::uint64_t rounded_gib(std::uint64_t bytes) {
  // Divides in floating point, then rounds. 17,179,869,184 bytes is exactly 16. 1,610,612,736
  // bytes (1.5 GiB) rounds up to 2. Anything under 0.5 GiB gives 0, which callers raise to their
  // floor.
  return static_cast<std::uint64_t>(std::llround(static_cast<double>(bytes) / 1024.0 / 1024.0 / 1024.0));
}

std::string processor_model(const platform::MachineSnapshot& snapshot) {
  if (snapshot.processor_brands.empty()) return std::string(kUnknownProcessor);
  // Only the first brand is used, even when the snapshot lists several processor entries.
  std::string_view brand = text::trim(snapshot.processor_brands.front());
  return brand.empty() ? std::string(kUnknownProcessor) : std::string(brand);
}

Json system_info_answer(const Result<platform::MachineSnapshot>& snapshot, const std::filesystem::path& game_root) {
  if (!snapshot) return Json{{"success", false}, {"message", snapshot.error()}};
  return Json{{"success", true},
              {"totalMemory", std::max<std::uint64_t>(1, rounded_gib(snapshot->memory.total_bytes))},
              {"gameRoot", text::to_valid_utf8(game_root.string())},
              {"cpuModel", processor_model(*snapshot)},
              {"javaExecutable", java::executable_name()}};
}

Json handle_get_system_info() { return system_info_answer(platform::read_machine_snapshot(), config::game_root_dir()); }

MachineSpecs machine_specs(const Result<platform::MachineSnapshot>& snapshot, std::optional<std::uint64_t> processors) {
  MachineSpecs specs;
  // The processor count is a separate argument, so it falls back to 4 even when the snapshot was
  // read fine.
  specs.processors = processors.value_or(4);
  // A failed reading keeps the struct's defaults: 8 GiB total, 4 GiB available, and the
  // unknown-processor text.
  if (!snapshot) return specs;
  specs.total_ram_gb = std::max<std::uint64_t>(2, rounded_gib(snapshot->memory.total_bytes));
  specs.available_ram_gb = std::max<std::uint64_t>(1, rounded_gib(snapshot->memory.available_bytes));
  specs.processor_model = processor_model(*snapshot);
  return specs;
}

}  // namespace commands
