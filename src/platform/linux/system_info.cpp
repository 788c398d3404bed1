/*
 * Reads machine and process figures from /proc and sysconf. open_system_info takes a first
 * /proc/stat reading, so each refresh_cpu_usage reports the busy share since the previous call.
 * refresh_process likewise keeps the last tick count and time for each pid, and reports CPU use
 * only from its second call for that pid. Memory comes from /proc/meminfo and /proc/<pid>/status,
 * processor names from /proc/cpuinfo, and the usable processor count from the scheduler affinity
 * mask.
 */
#include "platform/system_info.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

namespace {

std::optional<std::string> read_proc(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// "Name:   1234 kB" lines of /proc/meminfo and /proc/<pid>/status, in bytes.
std::optional<std::uint64_t> kib_field(const std::string& text, std::string_view name) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // The name must be followed directly by a colon, so a longer key that only starts with the
    // name does not match.
    if (line.size() <= name.size() || line.compare(0, name.size(), name) != 0 || line[name.size()] != ':') continue;
    std::istringstream value(line.substr(name.size() + 1));
    std::uint64_t kib = 0;
    if (!(value >> kib)) return std::nullopt;
    // Example: "MemTotal:  16384 kB" gives 16384 * 1024 = 16777216 bytes.
    return kib * 1024;
  }
  return std::nullopt;
}

struct CpuTimes {
  std::uint64_t busy = 0;
  std::uint64_t total = 0;
};

// The aggregate "cpu" line of /proc/stat; idle and iowait count as idle.
std::optional<CpuTimes> read_cpu_times() {
  auto stat = read_proc("/proc/stat");
  if (!stat || stat->compare(0, 4, "cpu ") != 0) return std::nullopt;
  // Only the first line is used, with its leading "cpu " cut off.
  std::istringstream line(stat->substr(4, stat->find('\n') - 4));
  std::vector<std::uint64_t> fields;
  std::uint64_t value = 0;
  while (fields.size() < 8 && line >> value) fields.push_back(value);
  if (fields.size() < 4) return std::nullopt;
  CpuTimes times;
  for (std::uint64_t f : fields) times.total += f;
  // Example: counters 100 50 30 800 20 give total 1000, idle 800 + 20 = 820 and busy 180.
  std::uint64_t idle = fields[3] + (fields.size() > 4 ? fields[4] : 0);
  times.busy = times.total - idle;
  return times;
}

// utime + stime of /proc/<pid>/stat in clock ticks. The command name may itself hold
// blanks and parentheses, so the fields are counted after its last ')'.
std::optional<std::uint64_t> read_process_ticks(int pid) {
  auto stat = read_proc("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return std::nullopt;
  std::size_t name_end = stat->rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  std::istringstream rest(stat->substr(name_end + 1));
  std::string field;
  std::uint64_t utime = 0, stime = 0;
  // index counts /proc/<pid>/stat fields, starting at 3 for the first one after the name, so 14
  // and 15 are utime and stime.
  for (int index = 3; index <= 15 && rest >> field; ++index) {
    try {
      if (index == 14) utime = std::stoull(field);
      if (index == 15) stime = std::stoull(field);
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  // Fails when the text ran out before field 15.
  if (!rest) return std::nullopt;
  return utime + stime;
}

// The memory figures of /proc/meminfo; nothing without a total.
std::optional<MemoryFigures> read_memory() {
  auto meminfo = read_proc("/proc/meminfo");
  if (!meminfo) return std::nullopt;
  auto total = kib_field(*meminfo, "MemTotal");
  if (!total) return std::nullopt;
  // A missing MemAvailable is reported as 0.
  return MemoryFigures{*total, kib_field(*meminfo, "MemAvailable").value_or(0)};
}

// "model name" of every processor block of /proc/cpuinfo, in order (empty where a block has none).
std::vector<std::string> processor_brands(const std::string& cpuinfo) {
  std::vector<std::string> brands;
  std::istringstream lines(cpuinfo);
  std::string line;
  while (std::getline(lines, line)) {
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, colon);
    key.erase(key.find_last_not_of(" \t") + 1);
    // colon + 2 skips the colon and the blank after it; min keeps substr in range when a line ends
    // at the colon.
    std::string value = line.substr(std::min(line.size(), colon + 2));
    // Each processor line opens a new entry, so a model name seen before any processor line is
    // dropped.
    if (key == "processor") brands.emplace_back();
    if (key == "model name" && !brands.empty()) brands.back() = value;
  }
  return brands;
}

class ProcSystemInfo final : public SystemInfo {
 public:
  ProcSystemInfo(CpuTimes first, long ticks_per_second) : last_cpu_(first), ticks_per_second_(ticks_per_second) {}

  MemoryFigures refresh_memory() override { return read_memory().value_or(MemoryFigures{}); }

  float refresh_cpu_usage() override {
    auto now = read_cpu_times();
    // A failed read keeps the old reading as the base for the next call.
    if (!now) return 0;
    CpuTimes previous = last_cpu_;
    last_cpu_ = *now;
    // iowait may run backwards on some kernels; such a reading counts as idle.
    if (now->total <= previous.total || now->busy < previous.busy) return 0;
    double busy = static_cast<double>(now->busy - previous.busy);
    // Example: busy grew by 90 while total grew by 300, giving 30. The result is capped at 100.
    return static_cast<float>(std::min(100.0, 100.0 * busy / static_cast<double>(now->total - previous.total)));
  }

  std::uint64_t logical_processors() override {
    long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    // Gives 0 when sysconf fails.
    return count > 0 ? static_cast<std::uint64_t>(count) : 0;
  }

  std::optional<ProcessFigures> refresh_process(int pid) override {
    auto ticks = read_process_ticks(pid);
    if (!ticks) {
      // A process that can no longer be read loses its stored reading, so a later process with the
      // same pid starts fresh.
      processes_.erase(pid);
      return std::nullopt;
    }
    auto now = std::chrono::steady_clock::now();
    ProcessFigures figures;
    auto status = read_proc("/proc/" + std::to_string(pid) + "/status");
    if (status) figures.memory_bytes = kib_field(*status, "VmRSS").value_or(0);
    auto previous = processes_.find(pid);
    // There is no percentage on the first reading for a pid, or when the counter went backwards.
    if (previous != processes_.end() && *ticks >= previous->second.ticks) {
      double seconds = std::chrono::duration<double>(now - previous->second.at).count();
      double used = static_cast<double>(*ticks - previous->second.ticks) / static_cast<double>(ticks_per_second_);
      // Not capped at 100. Example: 250 ticks at 100 per second over 2 seconds gives 125, since
      // several threads can run at once.
      if (seconds > 0) figures.cpu_percent = static_cast<float>(100.0 * used / seconds);
    }
    processes_[pid] = {*ticks, now};
    return figures;
  }

 private:
  struct ProcessReading {
    std::uint64_t ticks = 0;
    std::chrono::steady_clock::time_point at;
  };

  CpuTimes last_cpu_;
  long ticks_per_second_;
  std::map<int, ProcessReading> processes_;
};

}  // namespace

std::unique_ptr<SystemInfo> open_system_info() {
  auto first = read_cpu_times();
  long ticks = ::sysconf(_SC_CLK_TCK);
  // Returns no object when /proc/stat, the tick rate or /proc/meminfo is unavailable.
  if (!first || ticks <= 0 || !read_proc("/proc/meminfo")) return nullptr;
  return std::make_unique<ProcSystemInfo>(*first, ticks);
}

Result<MachineSnapshot> read_machine_snapshot() {
  auto memory = read_memory();
  if (!memory) return fail("Sistem bellek bilgisi okunamadı (/proc/meminfo).");
  // A missing /proc/cpuinfo gives an empty brand list rather than a failure.
  return MachineSnapshot{*memory, processor_brands(read_proc("/proc/cpuinfo").value_or(""))};
}

std::optional<std::uint64_t> usable_processor_count() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Counts the processors this process may run on, which can be fewer than those online.
  if (::sched_getaffinity(0, sizeof(set), &set) != 0) return std::nullopt;
  int count = CPU_COUNT(&set);
  if (count <= 0) return std::nullopt;
  return static_cast<std::uint64_t>(count);
}

}  // namespace platform
