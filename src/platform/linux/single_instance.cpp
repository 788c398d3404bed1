/*
 * Keeps one running instance per user and lets later starts pass a request to it. The first
 * instance takes an exclusive flock on a lock file in a private folder, then listens on a Unix
 * socket next to it. A later start that finds the lock held connects to that socket and writes a
 * show request, or an open request with a link, then shuts down its write side. A detached thread
 * serves one client at a time: it checks that the peer is the same user, reads up to end of file
 * and passes the request to the HandOver callback.
 */
#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "common/failure_text.h"

namespace platform {

namespace {

// An open request is followed directly by the link, with no terminator.
constexpr std::string_view kShowRequest = "show\n";
constexpr std::string_view kOpenRequest = "open\n";
constexpr auto kAcceptRetryPause = std::chrono::milliseconds(200);

// The socket sits next to the lock: dir/x.lock gives dir/x.sock.
std::filesystem::path socket_path_for(const std::filesystem::path& lock_path) {
  std::filesystem::path socket = lock_path;
  socket.replace_extension(".sock");
  return socket;
}

bool fill_address(const std::filesystem::path& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // The path and its terminating null must fit in sun_path; a longer path fails instead of being
  // cut short.
  if (text.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

// Asked on both ends: whoever can create a socket where we look may be another user.
bool same_user(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

// Running out of descriptors or memory, or a client that gave up, passes; the listener stays.
bool passing_accept_failure(int error) {
  return error == EMFILE || error == ENFILE || error == ECONNABORTED || error == ENOBUFS || error == ENOMEM ||
         error == EPROTO;
}

// The whole request up to the client's end of writing; nullopt when it is too long or cut off.
std::optional<std::string> read_request(int client) {
  // A one-second receive timeout keeps a silent client from holding the only serving thread; when
  // it expires, the read fails and the request is dropped.
  timeval timeout{1, 0};
  ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  // A request is rejected as soon as it grows past the largest valid one.
  const std::size_t limit = kOpenRequest.size() + kMaxHandedLink;
  std::string request;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(client, buffer, sizeof buffer);
    if (n == 0) return request;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    request.append(buffer, static_cast<std::size_t>(n));
    if (request.size() > limit) return std::nullopt;
  }
}

void answer(int client, const HandOver& on_hand_over) {
  if (!same_user(client)) return;
  std::optional<std::string> request = read_request(client);
  if (!request) return;
  // A show request must match exactly, and an open request needs at least one byte of link;
  // anything else is dropped with no reply.
  if (*request == kShowRequest) {
    on_hand_over(std::nullopt);
  } else if (request->starts_with(kOpenRequest) && request->size() > kOpenRequest.size()) {
    on_hand_over(request->substr(kOpenRequest.size()));
  }
}

void serve(int listener, const HandOver& on_hand_over) {
  for (;;) {
    int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (errno == EINTR) continue;
      // Any other accept error ends serving, and the thread then closes the listener.
      if (!passing_accept_failure(errno)) return;
      // Pausing keeps a shortage of descriptors or memory from becoming a busy loop.
      std::this_thread::sleep_for(kAcceptRetryPause);
      continue;
    }
    answer(client, on_hand_over);
    ::close(client);
  }
}

// Holds the flock through its open descriptor, and closing it in the destructor releases the lock.
// A descriptor of -1 means no lock is held, and listen() then does nothing.
class FileInstanceLock final : public InstanceLock {
 public:
  FileInstanceLock(int fd, std::filesystem::path socket_path) : fd_(fd), socket_path_(std::move(socket_path)) {}
  ~FileInstanceLock() override {
    if (fd_ >= 0) ::close(fd_);
  }

  void listen(HandOver on_hand_over) override {
    sockaddr_un address;
    if (fd_ < 0 || !fill_address(socket_path_, address)) return;
    int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) return;
    ::unlink(socket_path_.c_str());  // a socket left by an instance that ended; we hold the lock now
    // A backlog of 8 lets a few later starts queue up while one request is being answered.
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 8) != 0) {
      ::close(listener);
      return;
    }
    ::chmod(socket_path_.c_str(), 0600);
    // If the thread cannot be started, the listener is closed and no requests are served.
    try {
      // The callback runs on this thread, not on the thread that called listen().
      std::thread([listener, on_hand_over = std::move(on_hand_over)] {
        try {
          serve(listener, on_hand_over);
        } catch (...) {
        }
        ::close(listener);
      }).detach();
    } catch (...) {
      ::close(listener);
    }
  }

 private:
  int fd_;
  std::filesystem::path socket_path_;
};

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE that would end the
    // process.
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A real folder (not a link) of this user with no access for group or others.
bool is_ours_and_closed(const std::filesystem::path& folder) {
  struct stat info{};
  // lstat rather than stat, so a symbolic link to some other folder fails the check.
  return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
         (info.st_mode & 077) == 0;
}

std::string request_for(const std::optional<std::string>& link) {
  // A missing link and an empty link both become a show request.
  if (!link || link->empty()) return std::string(kShowRequest);
  return std::string(kOpenRequest) + *link;
}

}  // namespace

Result<std::filesystem::path> private_folder(const std::filesystem::path& base, std::string_view name) {
  const std::filesystem::path folder = base / name;
  // An existing folder is accepted only if the check below passes, so a folder that another user
  // created first is refused.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return fail("Klasör oluşturulamadı: " + folder.string() + ": " + failure_text::errno_text(errno));
  }
  if (!is_ours_and_closed(folder)) return fail("Klasör bu kullanıcıya ait ve özel değil: " + folder.string());
  return folder;
}

Result<std::filesystem::path> single_instance_lock_path() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // The runtime folder is used only if it belongs to this user and is closed to others; otherwise
  // a folder under /tmp named with the uid is used.
  if (runtime && *runtime && is_ours_and_closed(runtime)) {
    return std::filesystem::path(runtime) / "zarno-launcher.lock";
  }
  auto folder = private_folder("/tmp", "zarno-launcher-" + std::to_string(::getuid()));
  if (!folder) return folder.take_error();
  return *folder / "zarno-launcher.lock";
}

std::unique_ptr<InstanceLock> acquire_instance_lock(const std::filesystem::path& lock_path) {
  // O_NOFOLLOW refuses a lock path that is a symbolic link.
  int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  // When the file cannot be opened, a lock holding nothing is returned, so the caller goes on as
  // the only instance but without a listener.
  if (fd < 0) return std::make_unique<FileInstanceLock>(-1, socket_path_for(lock_path));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    bool held_elsewhere = errno == EWOULDBLOCK;
    ::close(fd);
    // Only a lock held by another process returns null, which tells the caller that another
    // instance is running.
    if (held_elsewhere) return nullptr;
    return std::make_unique<FileInstanceLock>(-1, socket_path_for(lock_path));
  }
  return std::make_unique<FileInstanceLock>(fd, socket_path_for(lock_path));
}

bool hand_over_to_first_instance(const std::filesystem::path& lock_path, const std::optional<std::string>& link) {
  sockaddr_un address;
  if (!fill_address(socket_path_for(lock_path), address)) return false;
  const std::string request = request_for(link);
  // Refuses a request that read_request would reject as too long.
  if (request.size() > kOpenRequest.size() + kMaxHandedLink) return false;
  // Up to 30 tries 100 ms apart, about three seconds, to give the first instance time to bind its
  // socket after taking the lock.
  for (int attempt = 0; attempt < 30; ++attempt) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      // Shutting down the write side gives the server the end of file that read_request waits for.
      bool sent = same_user(fd) && write_all(fd, request) && ::shutdown(fd, SHUT_WR) == 0;
      ::close(fd);
      return sent;
    }
    ::close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the first instance may still be starting
  }
  return false;
}

}  // namespace platform
