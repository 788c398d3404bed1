/*
 * Writes files atomically through a temporary "<target>.tmp-<pid>-<n>" beside the target, renamed
 * into place once written, and clears such temporaries left by processes that no longer exist.
 * write_atomic takes the pid from the platform layer and n from a process-wide atomic counter, so
 * concurrent writers in one process never share a name. remove_stale_temporaries parses the same
 * pattern back through temporary_owner.
 */
#include "platform/atomic_write.h"

#include <atomic>
#include <charconv>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

#include "common/failure_text.h"
#include "common/files.h"
#include "platform/file_system.h"

namespace files {

namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";

// A whole decimal number, nothing around it.
std::optional<unsigned> whole_number(std::string_view digits) {
  unsigned value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Rejects empty text, a sign, spaces and anything after the digits; values beyond unsigned's
  // range fail through ec.
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// The writer's process id of "<name>.tmp-<pid>-<n>".
std::optional<int> temporary_owner(std::string_view file_name, std::string_view name) {
  if (!file_name.starts_with(name)) return std::nullopt;
  std::string_view rest = file_name.substr(name.size());
  if (!rest.starts_with(kTemporaryMark)) return std::nullopt;
  rest.remove_prefix(kTemporaryMark.size());
  std::size_t dash = rest.find('-');
  // Example: name "a.json" and file "a.json.tmp-4711-3" give 4711; the counter part must also be a
  // whole number.
  if (dash == std::string_view::npos || !whole_number(rest.substr(dash + 1))) return std::nullopt;
  auto pid = whole_number(rest.substr(0, dash));
  // Zero and values above int's maximum are not taken as process ids.
  if (!pid || *pid == 0 || *pid > static_cast<unsigned>(std::numeric_limits<int>::max())) return std::nullopt;
  return static_cast<int>(*pid);
}

}  // namespace

void remove_stale_temporaries(const fs::path& path) {
  const std::string name = path.filename().string();
  const int own = platform::current_process_id();
  std::error_code ec;
  fs::directory_iterator it(path.has_parent_path() ? path.parent_path() : fs::path("."), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    auto owner = temporary_owner(it->path().filename().string(), name);
    // This process's own files are skipped since one of its writes may be in progress; a directory
    // error ends the scan silently, and failed removals are ignored.
    if (!owner || *owner == own || platform::process_exists(*owner)) continue;
    std::error_code remove_ec;
    fs::remove(it->path(), remove_ec);
  }
}

Status write_atomic(const fs::path& path, std::string_view bytes, WriteOptions options) {
  // Shared by all threads; the atomic increment gives each call its own suffix.
  static std::atomic<unsigned> counter{0};
  std::error_code ec;
  if (options.create_parents && path.has_parent_path()) {
    fs::create_directories(path.parent_path(), ec);
    if (ec) return fail(write_error(path, failure_text::system_text(ec)));
  }
  fs::path temp = path;
  temp += std::string(kTemporaryMark) + std::to_string(platform::current_process_id()) + "-" + std::to_string(counter++);
  Status written = platform::write_file_synced(temp, bytes, options.private_mode);
  if (!written) {
    // The temporary is removed on either failure, so the target keeps its old content and no stray
    // file remains.
    fs::remove(temp, ec);
    return fail(write_error(path, written.error()));
  }
  // fs::rename replaces an existing target in one step.
  fs::rename(temp, path, ec);
  if (ec) {
    fs::remove(temp, ec);
    return fail(write_error(path, failure_text::system_text(ec)));
  }
  return ok_status();
}

}  // namespace files
