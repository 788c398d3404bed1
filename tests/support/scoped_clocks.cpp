/*
 * Replaces the process-wide wall and steady clocks with lambdas that read a mutex-guarded State,
 * so time moves only through advance and jump_wall. Each lambda holds its own shared_ptr to the
 * state. The destructor removes both overrides by passing nullptr.
 */
#include "support/scoped_clocks.h"

#include <ctime>
#include <mutex>

namespace testkit {

struct ScopedClocks::State {
  std::mutex mutex;
  clocks::WallTime wall;
  clocks::SteadyTime steady = clocks::SteadyTime(std::chrono::hours(1000));
};

ScopedClocks::ScopedClocks(clocks::WallTime wall_start) : state_(std::make_shared<State>()) {
  state_->wall = wall_start;
  auto state = state_;
  clocks::set_wall_clock_for_tests([state] {
    std::lock_guard lock(state->mutex);
    return state->wall;
  });
  clocks::set_steady_clock_for_tests([state] {
    std::lock_guard lock(state->mutex);
    return state->steady;
  });
}

ScopedClocks::~ScopedClocks() {
  clocks::set_wall_clock_for_tests(nullptr);
  clocks::set_steady_clock_for_tests(nullptr);
}

void ScopedClocks::advance(std::chrono::milliseconds by) {
  std::lock_guard lock(state_->mutex);
  state_->wall += by;
  state_->steady += by;
}

// The steady clock stays where it is, so durations measured with it see no change.
void ScopedClocks::jump_wall(std::chrono::milliseconds by) {
  std::lock_guard lock(state_->mutex);
  state_->wall += by;
}

// A tm_isdst of -1 lets mktime decide whether daylight saving applies. mktime also normalises
// out-of-range fields, so month 13 becomes January of the next year.
clocks::WallTime local_time(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

}  // namespace testkit
