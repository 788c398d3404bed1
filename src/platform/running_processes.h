// Processes found by the file they run, held so that exactly those processes can be stopped.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

namespace platform {

// One process of the current user, held by a handle that can never reach a later process
// that happens to get the same id.
class HeldProcess {
 public:
  virtual ~HeldProcess() = default;
  virtual int pid() const = 0;
  virtual bool running() const = 0;
  // Ends this process alone (never its group or its children).
  virtual void kill() = 0;
  // True when the process ended within the time-out.
  virtual bool wait_for_exit(std::chrono::milliseconds timeout) = 0;
};

// The processes whose executable is this very file, also when the file was replaced or deleted
// since they started. The path is compared after making it canonical.
std::vector<std::unique_ptr<HeldProcess>> processes_running(const std::filesystem::path& executable);

}  // namespace platform
