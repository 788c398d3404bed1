/*
 * Opens a file read-only without following a final link and fsyncs it, keeping the fsync error
 * text before close can change errno.
 */
#include "platform/file_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/failure_text.h"

namespace platform {

Status sync_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return fail(failure_text::errno_text(errno));
  bool synced = ::fsync(fd) == 0;
  std::string reason = synced ? std::string() : failure_text::errno_text(errno);
  ::close(fd);
  if (!synced) return fail(reason);
  return ok_status();
}

}  // namespace platform
