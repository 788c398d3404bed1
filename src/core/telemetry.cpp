/*
 * Builds each live performance sample from three sources: the running game's process id read from
 * its slot, machine and process figures from one shared system reader, and the last in-game
 * report. All three share one sampler state guarded by one mutex. The tracked pid and the time it
 * was first seen give the uptime, and a new pid restarts it. Reports stored by
 * record_in_game_telemetry join a sample only while fresh, and clear_in_game_telemetry or the
 * game's end drops them.
 */
#include "core/telemetry.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>

#include "common/clock.h"
#include "common/text.h"
#include "platform/system_info.h"

namespace telemetry {

namespace {

constexpr std::uint64_t kMiB = 1'048'576;
// The age is truncated to whole seconds before the comparison, so a report 7.9 seconds old still
// counts as fresh.
constexpr std::chrono::seconds kReportFreshFor{7};

struct InGameReport {
  std::string server;
  std::optional<clocks::SteadyTime> received_at;
  std::uint64_t heap_used_mb = 0;
  std::uint64_t heap_max_mb = 0;
  std::uint32_t fps = 0;
  std::int32_t ping_ms = 0;
};

// Kept between samples. The reader stays open so that each sample measures from the previous one.
struct SamplerState {
  std::unique_ptr<platform::SystemInfo> system_info;
  std::optional<int> tracked_pid;
  std::optional<clocks::SteadyTime> tracked_since;
  InGameReport last_report;
};

std::mutex& sampler_mutex() {
  static std::mutex m;
  return m;
}

SamplerState& sampler_state() {
  static SamplerState state;
  return state;
}

// Slot lock, then the record's lock, both released before the sampler lock is taken.
std::optional<int> running_game_pid(const RunningGameSlot& slot) {
  if (!slot) return std::nullopt;
  std::lock_guard slot_lock(slot->mutex);
  if (!slot->game) return std::nullopt;
  std::lock_guard game_lock(slot->game->mutex);
  if (!slot->game->child) return std::nullopt;
  return slot->game->child->pid();
}

// The report is dropped with the pid, so a report from a game that has ended never appears beside
// the next game.
void stop_tracking(SamplerState& state) {
  state.tracked_pid.reset();
  state.tracked_since.reset();
  state.last_report = InGameReport{};
}

std::uint64_t whole_seconds_since(clocks::SteadyTime since) {
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(clocks::steady_now() - since).count();
  // A negative difference becomes 0 rather than wrapping round in the unsigned cast.
  return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

float percent(float value) { return std::clamp(value, 0.0f, 100.0f); }

void fill_system_figures(platform::SystemInfo& info, LivePerfSnapshot& snapshot) {
  platform::MemoryFigures memory = info.refresh_memory();
  float cpu = info.refresh_cpu_usage();
  // This is at least 1, so the division in fill_game_figures never divides by zero. For that
  // reason this function must run before that one.
  snapshot.cpu_cores = std::max<std::uint64_t>(info.logical_processors(), 1);
  snapshot.sys_cpu_pct = percent(cpu);
  snapshot.sys_ram_total_mb = std::max<std::uint64_t>(memory.total_bytes / kMiB, 1);
  // A reading where available memory exceeds the total gives 0 instead of an unsigned underflow.
  // For example, 8,589,934,592 total and 2,147,483,648 available give 6144.
  snapshot.sys_ram_used_mb =
      memory.available_bytes > memory.total_bytes ? 0 : (memory.total_bytes - memory.available_bytes) / kMiB;
}

void fill_game_figures(platform::SystemInfo& info, int pid, LivePerfSnapshot& snapshot) {
  auto figures = info.refresh_process(pid);
  if (!figures) return;
  snapshot.game_ram_mb = figures->memory_bytes / kMiB;
  // The process figure is divided by the core count: 400 on 8 cores gives 50.
  snapshot.game_cpu_pct = percent(figures->cpu_percent / static_cast<float>(snapshot.cpu_cores));
}

void fill_in_game_figures(const InGameReport& report, LivePerfSnapshot& snapshot) {
  bool fresh = report.received_at &&
               std::chrono::duration_cast<std::chrono::seconds>(clocks::steady_now() - *report.received_at) <= kReportFreshFor;
  // A fresh report is skipped only when it shows 0 fps while no game runs. With a game running, 0
  // fps is still shown.
  if (!fresh || (report.fps == 0 && !snapshot.game_running)) return;
  snapshot.in_game_active = true;
  snapshot.in_game_fps = report.fps;
  snapshot.heap_used_mb = report.heap_used_mb;
  snapshot.heap_max_mb = report.heap_max_mb;
  snapshot.in_game_ping_ms = report.ping_ms;
  snapshot.in_game_server = report.server;
}

}  // namespace

LivePerfSnapshot sample_live_perf(const RunningGameSlot& slot) {
  LivePerfSnapshot snapshot;
  // The pid is read before the sampler lock is taken, so the slot's locks are never held together
  // with it.
  std::optional<int> pid = running_game_pid(slot);
  snapshot.game_running = pid.has_value();
  if (pid) snapshot.game_pid = static_cast<std::uint32_t>(*pid);

  std::lock_guard lock(sampler_mutex());
  SamplerState& state = sampler_state();
  if (pid) {
    // A different pid, such as after a relaunch, restarts the uptime from now. The same pid keeps
    // the earlier start.
    if (state.tracked_pid != pid) {
      state.tracked_pid = pid;
      state.tracked_since = clocks::steady_now();
    }
  } else if (state.tracked_pid) {
    stop_tracking(state);
  }
  if (state.tracked_since) snapshot.uptime_sec = whole_seconds_since(*state.tracked_since);

  // When opening fails, the next sample tries again. Until then the system and game figures stay
  // 0.
  if (!state.system_info) state.system_info = platform::open_system_info();
  if (state.system_info) {
    fill_system_figures(*state.system_info, snapshot);
    if (pid) fill_game_figures(*state.system_info, *pid, snapshot);
  }
  fill_in_game_figures(state.last_report, snapshot);
  return snapshot;
}

void record_in_game_telemetry(std::uint32_t fps, std::uint64_t heap_used_mb, std::uint64_t heap_max_mb,
                              std::int32_t ping_ms, const std::string& server) {
  std::lock_guard lock(sampler_mutex());
  // The server name is trimmed, and the receipt time starts the freshness window.
  sampler_state().last_report =
      InGameReport{std::string(text::trim(server)), clocks::steady_now(), heap_used_mb, heap_max_mb, fps, ping_ms};
}

void clear_in_game_telemetry() {
  std::lock_guard lock(sampler_mutex());
  stop_tracking(sampler_state());
}

OrderedJson to_json(const LivePerfSnapshot& s) {
  OrderedJson out = OrderedJson::object();
  out["gameRunning"] = s.game_running;
  // The value is null when no game is running.
  out["gamePid"] = s.game_pid ? OrderedJson(*s.game_pid) : OrderedJson(nullptr);
  out["gameRamMb"] = s.game_ram_mb;
  out["gameCpuPct"] = s.game_cpu_pct;
  out["uptimeSec"] = s.uptime_sec;
  out["sysRamUsedMb"] = s.sys_ram_used_mb;
  out["sysRamTotalMb"] = s.sys_ram_total_mb;
  out["sysCpuPct"] = s.sys_cpu_pct;
  out["cpuCores"] = s.cpu_cores;
  out["inGameActive"] = s.in_game_active;
  out["inGameFps"] = s.in_game_fps;
  out["heapUsedMb"] = s.heap_used_mb;
  out["heapMaxMb"] = s.heap_max_mb;
  out["inGamePingMs"] = s.in_game_ping_ms;
  out["inGameServer"] = s.in_game_server;
  return out;
}

}  // namespace telemetry
