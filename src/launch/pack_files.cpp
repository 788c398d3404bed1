/*
 * Compares a file's current bytes with the wanted bytes and replaces the file atomically only when
 * they differ, so callers can tell whether anything was written.
 */
#include "launch/pack_files.h"

#include <system_error>

#include "common/files.h"
#include "platform/atomic_write.h"

namespace pack {
namespace {

// The size check skips reading a file whose length already differs; a missing file fails it.
bool holds_exactly(const std::filesystem::path& path, std::string_view bytes) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size != bytes.size()) return false;
  Result<std::string> old = files::read_all(path);
  return old && *old == bytes;
}

}  // namespace

Result<bool> write_file_if_changed(const std::filesystem::path& path, std::string_view bytes) {
  if (holds_exactly(path, bytes)) return false;
  Status written = files::write_atomic(path, bytes, {.create_parents = false});
  if (!written) return written.take_error();
  return true;
}

}  // namespace pack
