/*
 * Reports connect latency: a blank or unresolvable host, or a connection not opened within 2 s,
 * gives -1; otherwise whole milliseconds, truncated.
 */
#include "commands/server_latency.h"

#include <chrono>

#include "common/clock.h"
#include "common/text.h"
#include "platform/tcp_client.h"

namespace commands {

long long handle_ping_server(const std::string& host, std::uint16_t port) {
  using namespace std::chrono_literals;
  if (text::trim(host).empty()) return -1;
  auto address = platform::resolve_first_address(host, port);
  if (!address.ok()) return -1;
  // The clock starts after resolution, so name lookup time is not counted.
  clocks::SteadyTime started = clocks::steady_now();
  auto connection = platform::connect_tcp(*address, 2s);
  if (!connection.ok()) return -1;
  return std::chrono::duration_cast<std::chrono::milliseconds>(clocks::steady_now() - started).count();
}

}  // namespace commands
