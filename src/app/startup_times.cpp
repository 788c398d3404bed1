#include "app/startup_times.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "common/environment.h"

namespace startup_times {

void mark(std::string_view moment) {
  static const bool enabled = environment::text("ZARNO_STARTUP_TIMES").has_value();
  if (!enabled) return;
  // The real monotonic clock, so the benchmark can compare it with its own.
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now().time_since_epoch())
                .count();
  std::string line = "startup-time " + std::string(moment) + " " + std::to_string(ms) + "\n";
  std::fputs(line.c_str(), stderr);
}

}  // namespace startup_times
