/*
 * Each clock read goes through a replaceable hook guarded by one shared mutex, and an empty hook
 * falls back to the real clock. The Unix-time helpers derive from wall_now, so a wall hook changes
 * them too.
 */
#include "common/clock.h"

#include <mutex>


namespace clocks {

namespace {

// Function-local statics are created on first use, so they are ready even if a clock is read
// during another file's static setup.
std::mutex& hook_mutex() {
  static std::mutex m;
  return m;
}
std::function<WallTime()>& wall_hook() {
  static std::function<WallTime()> hook;
  return hook;
}
std::function<SteadyTime()>& steady_hook() {
  static std::function<SteadyTime()> hook;
  return hook;
}

}  // namespace

WallTime wall_now() {
  std::lock_guard lock(hook_mutex());
  // The hook is called while the non-recursive mutex is held. A hook must therefore not call
  // wall_now, steady_now or the setters, or it would block forever.
  return wall_hook() ? wall_hook()() : std::chrono::system_clock::now();
}

SteadyTime steady_now() {
  std::lock_guard lock(hook_mutex());
  return steady_hook() ? steady_hook()() : std::chrono::steady_clock::now();
}

// duration_cast truncates toward zero: 1999 ms since the epoch gives 1 second.
std::int64_t unix_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(wall_now().time_since_epoch()).count();
}

std::int64_t unix_millis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(wall_now().time_since_epoch()).count();
}

// Passing an empty function restores the real system clock.
void set_wall_clock_for_tests(std::function<WallTime()> clock) {
  std::lock_guard lock(hook_mutex());
  wall_hook() = std::move(clock);
}

void set_steady_clock_for_tests(std::function<SteadyTime()> clock) {
  std::lock_guard lock(hook_mutex());
  steady_hook() = std::move(clock);
}

}  // namespace clocks
