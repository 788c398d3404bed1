// The machine's memory and processor figures and those of one process.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace platform {

struct MemoryFigures {
  std::uint64_t total_bytes = 0;
  std::uint64_t available_bytes = 0;
};

struct ProcessFigures {
  std::uint64_t memory_bytes = 0;  // resident set
  float cpu_percent = 0;           // of one logical processor, since this process was last refreshed
};

// Keeps the previous readings, so processor usage is measured between two refreshes.
class SystemInfo {
 public:
  virtual ~SystemInfo() = default;
  virtual MemoryFigures refresh_memory() = 0;
  // Machine-wide load, 0 to 100, since the previous call.
  virtual float refresh_cpu_usage() = 0;
  virtual std::uint64_t logical_processors() = 0;
  // Nothing when the process has ended (it is then forgotten).
  virtual std::optional<ProcessFigures> refresh_process(int pid) = 0;
};

// Nothing when the system's figures cannot be read at all.
std::unique_ptr<SystemInfo> open_system_info();

// One full reading of the machine: its memory and the brand text of every logical processor.
struct MachineSnapshot {
  MemoryFigures memory;
  std::vector<std::string> processor_brands;
};

// Error: why the figures could not be read.
Result<MachineSnapshot> read_machine_snapshot();

// Logical processors this process may run on; nothing when the system does not say.
std::optional<std::uint64_t> usable_processor_count();

}  // namespace platform
