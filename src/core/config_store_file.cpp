#include "core/config_store_file.h"

#include <system_error>

#include "common/files.h"
#include "core/config.h"
#include "core/debug_log.h"
#include "platform/atomic_write.h"

namespace config::store {

namespace {

fs::path lock_path(const fs::path& store_file) {
  // The folder must exist before the lock file can be created in it.
  std::error_code ec;
  if (store_file.has_parent_path()) fs::create_directories(store_file.parent_path(), ec);
  fs::path lock = store_file;
  lock += ".lock";
  return lock;
}

}  // namespace

FileGuard::FileGuard(const fs::path& store_file) : lock_(lock_path(store_file)) {}

std::optional<std::string> read_text(const fs::path& store_file) {
  auto text = files::read_all(store_file);
  if (!text) return std::nullopt;
  return std::move(*text);
}

Status write_text(const fs::path& store_file, std::string_view text, bool private_mode) {
  files::remove_stale_temporaries(store_file);  // a crashed writer's copy may hold tokens
  Status written = files::write_atomic(store_file, text, {.private_mode = private_mode});
  if (!written) debug_log::error("[Config] " + written.error());
  return written;
}

}  // namespace config::store
