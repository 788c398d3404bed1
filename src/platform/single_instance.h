// One launcher per user: a lock file, and a local socket beside it through which a later start
// asks the first one to show its window.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

namespace platform {

// $XDG_RUNTIME_DIR/zarno-launcher.lock, else /tmp/zarno-launcher-<uid>.lock.
std::filesystem::path single_instance_lock_path();

class InstanceLock {
 public:
  virtual ~InstanceLock() = default;
  // Serves show requests of later starts (from this user only) on a thread of its own.
  virtual void listen(std::function<void()> on_show_request) = 0;
};

// The lock when this is the first instance (also when the lock file cannot be made: two launchers
// may then run side by side); nullptr when another instance holds it.
std::unique_ptr<InstanceLock> acquire_instance_lock(const std::filesystem::path& lock_path);

// From a later start: asks the first instance to show its window. Waits briefly for an instance
// that is still starting; false when nobody answered.
bool ask_first_instance_to_show(const std::filesystem::path& lock_path);

}  // namespace platform
