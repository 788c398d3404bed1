// Blocking whole writes and exact reads on a connected socket, shared by the socket kinds.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "common/result.h"

namespace platform::linux_sockets {

std::string system_error(int error);
// Send and receive time-outs; failures are ignored.
void set_timeouts(int fd, std::chrono::milliseconds read, std::chrono::milliseconds write);
// Never raises SIGPIPE.
Status write_all(int fd, std::string_view bytes);
// A closed connection or a time-out is a failure.
Result<std::string> read_exact(int fd, std::size_t size);

}  // namespace platform::linux_sockets
