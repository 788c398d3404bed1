/*
 * Wraps POSIX calls on raw descriptors for file work the standard library cannot do. Every writer
 * goes through write_fully, which loops over short and interrupted writes. remove_file_beneath
 * walks down through a FolderHandle one openat at a time, so each step is resolved against the
 * folder already opened rather than against a path that could change meanwhile.
 */
#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "common/failure_text.h"

namespace platform {

namespace {

// A folder opened for walking down from it; closed when dropped.
class FolderHandle {
 public:
  // Owns one descriptor; replace closes the old one before taking the next, so the walk holds at
  // most one folder open.
  explicit FolderHandle(int fd) : fd_(fd) {}
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;
  ~FolderHandle() { replace(-1); }
  int fd() const { return fd_; }
  void replace(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// Rejects empty names, "." and ".." and anything with a slash, so no part can climb above root.
bool is_plain_name(const std::filesystem::path& part) {
  const std::string name = part.string();
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

Status write_fully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // A short write returns the count written and the rest is retried; EINTR retries with nothing
    // consumed.
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(failure_text::errno_text(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return ok_status();
}

// A missing entry, a link or an entry of the wrong kind on the way ends the walk as an outcome.
Result<Removal> removal_or_failure(int error) {
  // ELOOP comes from O_NOFOLLOW meeting a link, and ENOTDIR from a non-folder on the way.
  if (error == ENOENT) return Removal::missing;
  if (error == ELOOP || error == ENOTDIR) return Removal::refused;
  return fail(failure_text::errno_text(error));
}

}  // namespace

Status write_file_synced(const std::filesystem::path& path, std::string_view bytes, bool private_mode) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, private_mode ? 0600 : 0644);
  if (fd < 0) return fail(failure_text::errno_text(errno));
  // open leaves the mode of an existing file untouched, so fchmod narrows it to 0600.
  if (private_mode) ::fchmod(fd, 0600);
  if (Status written = write_fully(fd, bytes); !written) {
    ::close(fd);
    return written;
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) return fail(failure_text::errno_text(errno));
  return ok_status();
}

Status append_private(const std::filesystem::path& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return fail(failure_text::errno_text(errno));
  ::fchmod(fd, 0600);
  Status written = write_fully(fd, bytes);
  // A close error is reported only when the writes succeeded, so a write error takes precedence.
  if (::close(fd) != 0 && written) return fail(failure_text::errno_text(errno));
  return written;
}

int current_process_id() { return static_cast<int>(::getpid()); }

bool process_exists(int pid) {
  if (pid <= 0) return true;  // never a single process: assume it lives
  // Signal 0 only checks; EPERM means the process exists but cannot be signalled by this user.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

unsigned file_creation_mask() {
  // Reading it through umask() would change it for a moment under other threads' feet.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The Umask field is octal, so "0022" gives 022; without the field, 022 is assumed.
    if (line.rfind("Umask:", 0) == 0) return static_cast<unsigned>(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777;
  }
  return 022;
}

std::optional<RegularFileStat> regular_file_stat(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  RegularFileStat out;
  out.size = static_cast<std::uint64_t>(st.st_size);
  // Times before 1970 leave mtime_ns at 0; for example, 1 s and 5 ns give 1000000005.
  if (st.st_mtim.tv_sec >= 0) {
    out.mtime_ns = static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1'000'000'000ull + static_cast<std::uint64_t>(st.st_mtim.tv_nsec);
  }
  out.inode = static_cast<std::uint64_t>(st.st_ino);
  return out;
}

Result<std::filesystem::path> make_private_dir(const std::filesystem::path& parent, std::string_view prefix) {
  std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return fail(failure_text::errno_text(errno));
  return std::filesystem::path(pattern);
}

Result<NewFile> NewFile::create(const std::filesystem::path& path, unsigned mode) {
  // O_EXCL makes any existing name an error, even a link.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return fail(failure_text::errno_text(errno));
  ::fchmod(fd, static_cast<mode_t>(mode));  // the umask must not narrow a program's bits
  return NewFile(fd);
}

// A moved-from NewFile holds -1, so its destructor does nothing, and its write and close fail with
// EBADF.
NewFile::NewFile(NewFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

NewFile& NewFile::operator=(NewFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

NewFile::~NewFile() {
  if (fd_ >= 0) ::close(fd_);
}

Status NewFile::write(std::string_view bytes) {
  if (fd_ < 0) return fail(failure_text::errno_text(EBADF));
  return write_fully(fd_, bytes);
}

Status NewFile::close() {
  if (fd_ < 0) return fail(failure_text::errno_text(EBADF));
  // An fsync error wins over a close error, and the descriptor is given up either way, so a second
  // close reports EBADF.
  bool synced = ::fsync(fd_) == 0;
  std::string reason = synced ? std::string() : failure_text::errno_text(errno);
  if (::close(std::exchange(fd_, -1)) != 0 && synced) reason = failure_text::errno_text(errno);
  if (!reason.empty()) return fail(reason);
  return ok_status();
}

Result<Removal> remove_file_beneath(const std::filesystem::path& root, const std::filesystem::path& relative) {
  std::vector<std::filesystem::path> parts(relative.begin(), relative.end());
  // For example, "a/b.txt" gives the parts a and b.txt, while "../x", "/x", "a/./b" and "a/" are
  // refused before anything is opened.
  if (parts.empty() || relative.is_absolute() || !std::ranges::all_of(parts, is_plain_name)) return Removal::refused;
  FolderHandle folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.fd() < 0) return removal_or_failure(errno);
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    int next = ::openat(folder.fd(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return removal_or_failure(errno);
    folder.replace(next);
  }
  const char* name = parts.back().c_str();
  struct stat info {};
  // AT_SYMLINK_NOFOLLOW makes a link at the last step show as a link, which the S_ISREG check then
  // refuses.
  if (::fstatat(folder.fd(), name, &info, AT_SYMLINK_NOFOLLOW) != 0) return removal_or_failure(errno);
  if (!S_ISREG(info.st_mode)) return Removal::refused;
  // Swapped for a link meanwhile, only the link itself would go.
  if (::unlinkat(folder.fd(), name, 0) != 0) return removal_or_failure(errno);
  return Removal::removed;
}

FileLock::FileLock(const std::filesystem::path& lock_file) {
  fd_ = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // flock blocks until any other holder lets go; if it fails, the object stays unlocked.
  if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace platform
