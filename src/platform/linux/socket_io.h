// Blocking whole writes and exact reads on a connected socket, shared by the socket kinds.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace platform::linux_sockets {

std::string system_error(int error);
// Send and receive time-outs; failures are ignored.
void set_timeouts(int fd, std::chrono::milliseconds read, std::chrono::milliseconds write);
// Never raises SIGPIPE.
Status write_all(int fd, std::string_view bytes);
// A closed connection or a time-out is a failure; so is reaching the deadline, when there is one.
Result<std::string> read_exact(int fd, std::size_t size,
                               std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

}  // namespace platform::linux_sockets
