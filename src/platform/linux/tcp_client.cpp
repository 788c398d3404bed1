#include "platform/tcp_client.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

std::string system_error(int error) { return std::strerror(error); }

timeval to_timeval(std::chrono::milliseconds ms) {
  return timeval{static_cast<time_t>(ms.count() / 1000), static_cast<suseconds_t>((ms.count() % 1000) * 1000)};
}

class LinuxTcpConnection final : public TcpConnection {
 public:
  explicit LinuxTcpConnection(int fd) : fd_(fd) {}
  ~LinuxTcpConnection() override { ::close(fd_); }

  void set_timeouts(std::chrono::milliseconds read, std::chrono::milliseconds write) override {
    timeval r = to_timeval(read), w = to_timeval(write);
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &r, sizeof r);
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &w, sizeof w);
  }

  void set_no_delay() override {
    int yes = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  }

  Status write_all(std::string_view bytes) override {
    while (!bytes.empty()) {
      ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR) continue;
      if (sent <= 0) return fail(system_error(sent < 0 ? errno : EPIPE));
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return ok_status();
  }

  Result<std::string> read_exact(std::size_t size) override {
    std::string data(size, '\0');
    std::size_t have = 0;
    while (have < size) {
      ssize_t got = ::recv(fd_, data.data() + have, size - have, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return fail(system_error(errno == EAGAIN ? ETIMEDOUT : errno));
      if (got == 0) return fail("Bağlantı karşı taraftan kapatıldı");
      have += static_cast<std::size_t>(got);
    }
    return data;
  }

 private:
  int fd_;
};

}  // namespace

Result<SocketAddress> resolve_first_address(const std::string& host, std::uint16_t port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int status = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (status != 0 || !found) return fail(::gai_strerror(status));
  SocketAddress address;
  address.size = std::min<std::size_t>(found->ai_addrlen, address.bytes.size());
  std::memcpy(address.bytes.data(), found->ai_addr, address.size);
  ::freeaddrinfo(found);
  return address;
}

Result<std::unique_ptr<TcpConnection>> connect_tcp(const SocketAddress& address, std::chrono::milliseconds timeout) {
  const auto* target = reinterpret_cast<const sockaddr*>(address.bytes.data());
  int fd = ::socket(target->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return fail(system_error(errno));
  auto connection = std::make_unique<LinuxTcpConnection>(fd);
  if (::connect(fd, target, static_cast<socklen_t>(address.size)) != 0) {
    if (errno != EINPROGRESS) return fail(system_error(errno));
    pollfd waiting{fd, POLLOUT, 0};
    int ready;
    do ready = ::poll(&waiting, 1, static_cast<int>(timeout.count()));
    while (ready < 0 && errno == EINTR);
    if (ready == 0) return fail(system_error(ETIMEDOUT));
    int error = 0;
    socklen_t size = sizeof error;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
    if (ready < 0 || error != 0) return fail(system_error(ready < 0 ? errno : error));
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return std::unique_ptr<TcpConnection>(std::move(connection));
}

}  // namespace platform
