// File-system facilities the standard library lacks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "common/result.h"

namespace platform {

// Creates or truncates path, writes bytes, flushes them to disk; mode 0600 when private_mode.
Status write_file_synced(const std::filesystem::path& path, std::string_view bytes, bool private_mode);

int current_process_id();

// False only when no process with this id exists.
bool process_exists(int pid);

// The permission bits the process's umask takes away from new files (e.g. 022).
unsigned file_creation_mask();

// Modification time of a regular file (links followed) in nanoseconds since 1970, 0 before 1970;
// nullopt when there is no regular file.
std::optional<std::uint64_t> file_mtime_ns(const std::filesystem::path& path);

// Holds an exclusive advisory lock on a lock file for the lifetime of the object.
class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& lock_file);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool locked() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace platform
