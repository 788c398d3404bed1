// Live performance figures of the machine, the running game and its in-game reports.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/json.h"
#include "core/app_types.h"

namespace telemetry {

struct LivePerfSnapshot {
  bool game_running = false;
  std::optional<std::uint32_t> game_pid;
  std::uint64_t game_ram_mb = 0;
  float game_cpu_pct = 0;  // share of the whole machine, 0 to 100
  std::uint64_t uptime_sec = 0;
  std::uint64_t sys_ram_used_mb = 0;
  std::uint64_t sys_ram_total_mb = 0;
  float sys_cpu_pct = 0;
  std::uint64_t cpu_cores = 0;
  bool in_game_active = false;
  std::uint32_t in_game_fps = 0;
  std::uint64_t heap_used_mb = 0;
  std::uint64_t heap_max_mb = 0;
  std::int32_t in_game_ping_ms = 0;
  std::string in_game_server;
};

// One sample; processor usage is measured since the previous sample.
LivePerfSnapshot sample_live_perf(const RunningGameSlot& slot);
// Keeps the client mod's latest report; it is shown while at most 7 whole seconds old.
void record_in_game_telemetry(std::uint32_t fps, std::uint64_t heap_used_mb, std::uint64_t heap_max_mb,
                              std::int32_t ping_ms, const std::string& server);
// Forgets the report and the tracked game (the game has ended).
void clear_in_game_telemetry();

// Keys in the record's order ("gameRunning" ... "inGameServer").
OrderedJson to_json(const LivePerfSnapshot& snapshot);

}  // namespace telemetry
