// Diagnosing large game logs: a long clean log, and one full of error lines.
#include <benchmark/benchmark.h>

#include <string>

#include "launch/crash_analyzer.h"

namespace {

// Builds `lines` lines, each ending in "\r\n"; when `errors` is set, every third line (i = 0, 3,
// 6, …) is tagged ERROR, so 1,000 lines give 334 error lines.
std::string make_log(int lines, bool errors) {
  std::string log;
  for (int i = 0; i < lines; ++i) {
    log += "[12:00:00] [Render thread/" + std::string(errors && i % 3 == 0 ? "ERROR" : "INFO") +
           "]: line " + std::to_string(i) + " with some ordinary text about chunks and textures\r\n";
  }
  return log;
}

void BM_DiagnoseCleanLog(benchmark::State& state) {
  const std::string log = make_log(static_cast<int>(state.range(0)), false);
  // The clean case passes std::nullopt and 0 where the other case passes "crash text" and 1.
  for (auto _ : state) benchmark::DoNotOptimize(crash_analyzer::diagnose_text(log, std::nullopt, 0));
  // Bytes processed are iterations times the log size, so the reported rate is log bytes per
  // second.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.size()));
}

void BM_DiagnoseLogFullOfErrors(benchmark::State& state) {
  const std::string log = make_log(static_cast<int>(state.range(0)), true);
  for (auto _ : state) benchmark::DoNotOptimize(crash_analyzer::diagnose_text(log, "crash text", 1));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.size()));
}

// Both cases run at 1,000 and 100,000 lines and report in milliseconds.
BENCHMARK(BM_DiagnoseCleanLog)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiagnoseLogFullOfErrors)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
