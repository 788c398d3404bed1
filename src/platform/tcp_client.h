// Outgoing TCP connections with time-outs, over the system's name resolver.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/result.h"

namespace platform {

// One resolved socket address, kept as opaque bytes.
struct SocketAddress {
  std::array<unsigned char, 128> bytes{};
  std::size_t size = 0;
};

// The first address the resolver gives for host and port.
Result<SocketAddress> resolve_first_address(const std::string& host, std::uint16_t port);

// Closed when destroyed. Failures carry the system's error text.
class TcpConnection {
 public:
  virtual ~TcpConnection() = default;
  // Read and write time-outs and TCP no-delay; failures are ignored, as the callers want.
  virtual void set_timeouts(std::chrono::milliseconds read, std::chrono::milliseconds write) = 0;
  virtual void set_no_delay() = 0;
  virtual Status write_all(std::string_view bytes) = 0;
  // Exactly size bytes; a closed connection or a time-out is a failure.
  virtual Result<std::string> read_exact(std::size_t size) = 0;
  // From now on the reads together wait at most budget, besides each read's own time-out: a peer
  // that trickles its bytes cannot stretch them. Each call starts a new budget.
  virtual void limit_reads_to(std::chrono::milliseconds budget) = 0;
};

// Connects without blocking longer than the time-out.
Result<std::unique_ptr<TcpConnection>> connect_tcp(const SocketAddress& address, std::chrono::milliseconds timeout);

}  // namespace platform
