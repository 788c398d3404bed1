// Wall and steady clocks that tests can replace.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace clocks {

using WallTime = std::chrono::system_clock::time_point;
using SteadyTime = std::chrono::steady_clock::time_point;

WallTime wall_now();
SteadyTime steady_now();
std::int64_t unix_seconds();
std::int64_t unix_millis();

// Test hooks: replace a clock until reset (nullptr restores the real one).
void set_wall_clock_for_tests(std::function<WallTime()> clock);
void set_steady_clock_for_tests(std::function<SteadyTime()> clock);

}  // namespace clocks
