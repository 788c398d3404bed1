// How long a TCP connection to a game server takes to open: the page's latency figure.
#pragma once

#include <cstdint>
#include <string>

namespace commands {

// Connection time in whole milliseconds to the host's first address, or -1.
long long handle_ping_server(const std::string& host, std::uint16_t port);

}  // namespace commands
