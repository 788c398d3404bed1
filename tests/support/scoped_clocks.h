// Replaced wall and steady clocks that a test moves by hand; the real clocks return at scope end.
#pragma once

#include <chrono>
#include <memory>

#include "common/clock.h"

namespace testkit {

class ScopedClocks {
 public:
  // Starts at the given local wall time (and an arbitrary steady instant).
  explicit ScopedClocks(clocks::WallTime wall_start);
  ~ScopedClocks();
  ScopedClocks(const ScopedClocks&) = delete;
  ScopedClocks& operator=(const ScopedClocks&) = delete;

  // Moves both clocks forward.
  void advance(std::chrono::milliseconds by);
  // Moves only the wall clock (as a clock change by the user would).
  void jump_wall(std::chrono::milliseconds by);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// A local calendar time, for readable test set-ups.
clocks::WallTime local_time(int year, int month, int day, int hour, int minute, int second = 0);

}  // namespace testkit
