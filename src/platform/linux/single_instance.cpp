#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace platform {

namespace {

constexpr char kShowRequest[] = "show\n";

std::filesystem::path socket_path_for(const std::filesystem::path& lock_path) {
  std::filesystem::path socket = lock_path;
  socket.replace_extension(".sock");
  return socket;
}

bool fill_address(const std::filesystem::path& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

bool same_user(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

void serve(int listener, const std::function<void()>& on_show_request) {
  for (;;) {
    int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (errno == EINTR) continue;
      return;
    }
    timeval timeout{1, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    char buffer[16] = {};
    ssize_t n = ::read(client, buffer, sizeof buffer - 1);
    bool asked = n > 0 && std::strcmp(buffer, kShowRequest) == 0;
    if (asked && same_user(client)) on_show_request();
    ::close(client);
  }
}

class FileInstanceLock final : public InstanceLock {
 public:
  FileInstanceLock(int fd, std::filesystem::path socket_path) : fd_(fd), socket_path_(std::move(socket_path)) {}
  ~FileInstanceLock() override {
    if (fd_ >= 0) ::close(fd_);
  }

  void listen(std::function<void()> on_show_request) override {
    sockaddr_un address;
    if (fd_ < 0 || !fill_address(socket_path_, address)) return;
    int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) return;
    ::unlink(socket_path_.c_str());  // a socket left by an instance that ended; we hold the lock now
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 8) != 0) {
      ::close(listener);
      return;
    }
    ::chmod(socket_path_.c_str(), 0600);
    try {
      std::thread([listener, on_show_request = std::move(on_show_request)] {
        try {
          serve(listener, on_show_request);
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

}  // namespace

std::filesystem::path single_instance_lock_path() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime && std::filesystem::is_directory(runtime)) {
    return std::filesystem::path(runtime) / "zarno-launcher.lock";
  }
  return std::filesystem::path("/tmp") / ("zarno-launcher-" + std::to_string(::getuid()) + ".lock");
}

std::unique_ptr<InstanceLock> acquire_instance_lock(const std::filesystem::path& lock_path) {
  int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::make_unique<FileInstanceLock>(-1, socket_path_for(lock_path));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    bool held_elsewhere = errno == EWOULDBLOCK;
    ::close(fd);
    if (held_elsewhere) return nullptr;
    return std::make_unique<FileInstanceLock>(-1, socket_path_for(lock_path));
  }
  return std::make_unique<FileInstanceLock>(fd, socket_path_for(lock_path));
}

bool ask_first_instance_to_show(const std::filesystem::path& lock_path) {
  sockaddr_un address;
  if (!fill_address(socket_path_for(lock_path), address)) return false;
  for (int attempt = 0; attempt < 30; ++attempt) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      bool sent = ::write(fd, kShowRequest, sizeof kShowRequest - 1) == static_cast<ssize_t>(sizeof kShowRequest - 1);
      ::close(fd);
      return sent;
    }
    ::close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the first instance may still be starting
  }
  return false;
}

}  // namespace platform
