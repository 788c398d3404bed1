// The latency ping against loopback listeners.
#include <gtest/gtest.h>
#include <unistd.h>

#include "commands/server_latency.h"
#include "support/webdriver.h"

namespace {

// A listening socket lets the connect finish, giving a time of zero or more; a blank host and a
// port with no listener both give -1.
TEST(PingServer, ConnectTimeOrMinusOne) {
  auto [listener, bound] = testkit::listen_on_loopback();
  auto port = static_cast<std::uint16_t>(bound);

  EXPECT_GE(commands::handle_ping_server("127.0.0.1", port), 0);
  EXPECT_EQ(commands::handle_ping_server(" \t ", port), -1);
  ::close(listener);
  EXPECT_EQ(commands::handle_ping_server("127.0.0.1", static_cast<std::uint16_t>(testkit::free_loopback_port())),
            -1);
}

}  // namespace
