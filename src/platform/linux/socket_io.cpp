#include "platform/linux/socket_io.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <cstring>

#include "common/failure_text.h"

namespace platform::linux_sockets {

namespace {

timeval to_timeval(std::chrono::milliseconds ms) {
  return timeval{static_cast<time_t>(ms.count() / 1000), static_cast<suseconds_t>((ms.count() % 1000) * 1000)};
}

}  // namespace

std::string system_error(int error) { return failure_text::errno_text(error); }

void set_timeouts(int fd, std::chrono::milliseconds read, std::chrono::milliseconds write) {
  timeval r = to_timeval(read), w = to_timeval(write);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &r, sizeof r);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &w, sizeof w);
}

Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return fail(system_error(sent < 0 ? errno : EPIPE));
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return ok_status();
}

Result<std::string> read_exact(int fd, std::size_t size) {
  std::string data(size, '\0');
  std::size_t have = 0;
  while (have < size) {
    ssize_t got = ::recv(fd, data.data() + have, size - have, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(system_error(errno == EAGAIN ? ETIMEDOUT : errno));
    if (got == 0) return fail("Bağlantı karşı taraftan kapatıldı");
    have += static_cast<std::size_t>(got);
  }
  return data;
}

}  // namespace platform::linux_sockets
