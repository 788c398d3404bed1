/*
 * Blocking socket helpers. write_all repeats send until every byte has gone. read_exact repeats
 * recv into a presized string until exactly the asked count has arrived. set_timeouts installs the
 * kernel send and receive time-outs, which make a blocking call give up with EAGAIN. When
 * read_exact has a deadline, each recv is preceded by wait_readable, which polls in steps of at
 * most one minute so that a distant deadline still fits poll's int timeout.
 */
#include "platform/linux/socket_io.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/failure_text.h"

namespace platform::linux_sockets {

namespace {

timeval to_timeval(std::chrono::milliseconds ms) {
  // Splits milliseconds into seconds and microseconds: 1500 ms gives {1, 500000}.
  return timeval{static_cast<time_t>(ms.count() / 1000), static_cast<suseconds_t>((ms.count() % 1000) * 1000)};
}

// False when the deadline passes first; a failing poll leaves the verdict to the read.
bool wait_readable(int fd, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    // Rounded up, so 0.3 ms left becomes a 1 ms poll instead of an immediate time-out.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd waiting{fd, POLLIN, 0};
    int ready = ::poll(&waiting, 1, static_cast<int>(std::min<long long>(left.count(), 60'000)));
    if (ready != 0 && !(ready < 0 && errno == EINTR)) return true;
  }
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
    // A send of zero bytes carries no errno, so it is reported as EPIPE.
    if (sent <= 0) return fail(system_error(sent < 0 ? errno : EPIPE));
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return ok_status();
}

Result<std::string> read_exact(int fd, std::size_t size, std::optional<std::chrono::steady_clock::time_point> deadline) {
  std::string data(size, '\0');
  std::size_t have = 0;
  while (have < size) {
    if (deadline && !wait_readable(fd, *deadline)) return fail(system_error(ETIMEDOUT));
    ssize_t got = ::recv(fd, data.data() + have, size - have, 0);
    if (got < 0 && errno == EINTR) continue;
    // On a blocking socket, EAGAIN is the SO_RCVTIMEO time-out firing, so it is reported as
    // ETIMEDOUT.
    if (got < 0) return fail(system_error(errno == EAGAIN ? ETIMEDOUT : errno));
    if (got == 0) return fail("Bağlantı karşı taraftan kapatıldı");
    have += static_cast<std::size_t>(got);
  }
  return data;
}

}  // namespace platform::linux_sockets
