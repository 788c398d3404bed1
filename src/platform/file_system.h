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

// Appends bytes to path, creating it 0600; an existing file is narrowed to 0600 too.
Status append_private(const std::filesystem::path& path, std::string_view bytes);

int current_process_id();

// False only when no process with this id exists.
bool process_exists(int pid);

// The permission bits the process's umask takes away from new files (e.g. 022).
unsigned file_creation_mask();

// What one stat of a regular file (links followed) tells: size, modification time in nanoseconds since 1970
// (0 before 1970) and the file's number on its device; nullopt when there is no regular file.
struct RegularFileStat {
  std::uint64_t size = 0;
  std::uint64_t mtime_ns = 0;
  std::uint64_t inode = 0;
  bool operator==(const RegularFileStat&) const = default;
};
std::optional<RegularFileStat> regular_file_stat(const std::filesystem::path& path);


// A new folder with a random name (prefix + six characters) under parent, open to this user only (0700).
Result<std::filesystem::path> make_private_dir(const std::filesystem::path& parent, std::string_view prefix);

// A file created by this call: an existing file or link of that name is an error, never reused.
// Written piece by piece; closed (unflushed) when dropped.
class NewFile {
 public:
  // mode: the new file's permission bits (0600 for data, 0700 for a program).
  static Result<NewFile> create(const std::filesystem::path& path, unsigned mode);
  NewFile(NewFile&& other) noexcept;
  NewFile& operator=(NewFile&& other) noexcept;
  ~NewFile();

  Status write(std::string_view bytes);
  // Flushes to disk and closes.
  Status close();

 private:
  explicit NewFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// How remove_file_beneath ended when no system call failed.
enum class Removal { removed, missing, refused };

// Deletes the regular file root/relative without following a link anywhere below root (root itself
// may be one), so a linked folder cannot lead the deletion elsewhere. Refused, and nothing deleted,
// when a folder on the way or the file is a link or not of its kind, or relative is not made of
// plain names. Other failures carry the system's text.
Result<Removal> remove_file_beneath(const std::filesystem::path& root, const std::filesystem::path& relative);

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
