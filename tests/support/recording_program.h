// A stand-in for an outside program (xdg-open, ...): found first on PATH, it records the
// arguments of every call and exits at once.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace testkit {

class RecordingProgram {
 public:
  explicit RecordingProgram(const std::string& name);

  fs::path program() const { return dir_ / "bin" / name_; }

  // Waits until at least count calls were recorded (or the time-out passed) and returns them all.
  std::vector<std::vector<std::string>> calls(std::size_t count = 1,
                                              std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

 private:
  std::string name_;
  TempDir dir_;
  ScopedEnv path_;
};

}  // namespace testkit
