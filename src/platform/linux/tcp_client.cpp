/*
 * Resolves a host to its first address and opens TCP connections. connect_tcp connects in
 * non-blocking mode so that the timeout bounds the handshake, then returns the socket to blocking
 * mode. Later reads and writes block under the time-outs given to set_timeouts. Once
 * limit_reads_to is called, reads also share one deadline.
 */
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
#include <optional>

#include "common/failure_text.h"
#include "platform/linux/socket_io.h"

namespace platform {

namespace {

using linux_sockets::system_error;

class LinuxTcpConnection final : public TcpConnection {
 public:
  explicit LinuxTcpConnection(int fd) : fd_(fd) {}
  ~LinuxTcpConnection() override { ::close(fd_); }

  void set_timeouts(std::chrono::milliseconds read, std::chrono::milliseconds write) override {
    linux_sockets::set_timeouts(fd_, read, write);
  }

  void set_no_delay() override {
    int yes = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  }

  Status write_all(std::string_view bytes) override { return linux_sockets::write_all(fd_, bytes); }
  Result<std::string> read_exact(std::size_t size) override {
    return linux_sockets::read_exact(fd_, size, read_deadline_);
  }
  void limit_reads_to(std::chrono::milliseconds budget) override {
    // The deadline is absolute, so every later read_exact on this connection shares what is left
    // of the budget.
    read_deadline_ = std::chrono::steady_clock::now() + budget;
  }

 private:
  int fd_;
  std::optional<std::chrono::steady_clock::time_point> read_deadline_;
};

}  // namespace

Result<SocketAddress> resolve_first_address(const std::string& host, std::uint16_t port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int status = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  // Also fails when getaddrinfo succeeds but gives an empty list.
  if (status != 0 || !found) return fail(failure_text::describe(failure_text::Reason::name_not_resolved, ::gai_strerror(status)));
  SocketAddress address;
  // Only the first result is kept, cut to the capacity of bytes.
  address.size = std::min<std::size_t>(found->ai_addrlen, address.bytes.size());
  std::memcpy(address.bytes.data(), found->ai_addr, address.size);
  ::freeaddrinfo(found);
  return address;
}

Result<std::unique_ptr<TcpConnection>> connect_tcp(const SocketAddress& address, std::chrono::milliseconds timeout) {
  const auto* target = reinterpret_cast<const sockaddr*>(address.bytes.data());
  int fd = ::socket(target->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return fail(system_error(errno));
  // Wrapped at once, so every failure return below closes the descriptor.
  auto connection = std::make_unique<LinuxTcpConnection>(fd);
  if (::connect(fd, target, static_cast<socklen_t>(address.size)) != 0) {
    if (errno != EINPROGRESS) return fail(system_error(errno));
    pollfd waiting{fd, POLLOUT, 0};
    int ready;
    do ready = ::poll(&waiting, 1, static_cast<int>(timeout.count()));
    while (ready < 0 && errno == EINTR);
    // A zero from poll means the handshake did not finish within timeout.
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
