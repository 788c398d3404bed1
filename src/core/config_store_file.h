// The data root's JSON stores: whole-file atomic writes under a per-file lock.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/file_system.h"

namespace config::store {

namespace fs = std::filesystem;

// Held around every read-modify-write of one store file, so two writers (threads or
// launcher processes) never lose each other's change.
class FileGuard {
 public:
  explicit FileGuard(const fs::path& store_file);

 private:
  platform::FileLock lock_;
};

// The file's bytes, or nothing when it is missing or unreadable.
std::optional<std::string> read_text(const fs::path& store_file);

// Replaces the file atomically (0600 when it holds tokens or passwords); a failure is logged too.
// Temporary copies that crashed writers left beside it are removed first.
Status write_text(const fs::path& store_file, std::string_view text, bool private_mode);

}  // namespace config::store
