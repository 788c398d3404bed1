// One launcher per user: a lock file, and a local socket beside it through which a later start
// asks the first one to show its window and hands over its zarno:// link.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace platform {

// $XDG_RUNTIME_DIR/zarno-launcher.lock when that folder is ours and closed to others (as
// private_folder checks); else zarno-launcher.lock in the private folder /tmp/zarno-launcher-<uid>.
// An error when that folder cannot be had as ours.
Result<std::filesystem::path> single_instance_lock_path();

// base/name created 0700 when missing; refused unless it is a real folder (not a link) owned by
// this user with no access for group or others, so nobody else can plant the lock or the socket.
Result<std::filesystem::path> private_folder(const std::filesystem::path& base, std::string_view name);

// What a later start hands over: nothing but "show yourself", or a link to open as well.
using HandOver = std::function<void(std::optional<std::string> link)>;

// The longest link a later start may hand over.
inline constexpr std::size_t kMaxHandedLink = 64 * 1024;

class InstanceLock {
 public:
  virtual ~InstanceLock() = default;
  // Serves hand-overs of later starts (from this user only) on a thread of its own, for good:
  // a failing accept (descriptors used up, say) is retried after a short pause.
  virtual void listen(HandOver on_hand_over) = 0;
};

// The lock when this is the first instance (also when the lock file cannot be made: two launchers
// may then run side by side); nullptr when another instance holds it.
std::unique_ptr<InstanceLock> acquire_instance_lock(const std::filesystem::path& lock_path);

// From a later start: asks the first instance to show its window and gives it the link. Waits
// briefly for an instance that is still starting; false when nobody took it or the socket's owner
// is another user (nothing is sent to it).
bool hand_over_to_first_instance(const std::filesystem::path& lock_path, const std::optional<std::string>& link);

}  // namespace platform
