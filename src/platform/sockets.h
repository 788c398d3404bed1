// Socket options the standard library has no words for.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Lets a listening socket bind again right after a restart (SO_REUSEADDR) without letting a second
// process share the port (no SO_REUSEPORT).
void allow_rebinding_only(int socket);

// Lets a socket that listens already queue as many pending connections as the system allows.
void widen_listen_backlog(int socket);

// A socket that closes when a program is started from this process (close-on-exec); -1 on failure.
int open_socket_closed_on_exec(int family, int type, int protocol);

// The user id that owns the other end of a TCP connection made on this machine: the system's entry for
// the connection seen from that end (as /proc/net/tcp lists it), found by its two addresses and ports.
// nullopt when there is none (the other end is on another machine, or already gone).
std::optional<std::uint32_t> tcp_peer_user_id(int socket);

void close_socket(int socket);

using SocketDeadline = std::chrono::steady_clock::time_point;

// Reads what has arrived, waiting for something until the deadline: the byte count, 0 when the other end
// closed, -1 on an error or when the deadline passed.
long receive_before(int socket, char* buffer, std::size_t size, SocketDeadline deadline);
// Sends part or all of the bytes, waiting for room until the deadline; -1 on an error or at the deadline.
long send_before(int socket, const char* data, std::size_t size, SocketDeadline deadline);
// Whether data (or the other end's close) has arrived by the deadline.
bool readable_before(int socket, SocketDeadline deadline);
// Copies what has arrived without taking it: nullopt while nothing has, 0 once the other end closed or
// the socket failed.
std::optional<std::size_t> peek_arrived(int socket, char* buffer, std::size_t size);

struct SocketEndpoint {
  std::string address;  // dotted or IPv6 text; empty when unknown
  int port = 0;
};
SocketEndpoint peer_endpoint(int socket);
SocketEndpoint local_endpoint(int socket);

// One thread waits for many sockets until the bytes that have arrived on each (looked at, not taken)
// satisfy `complete`, its other end closes, or its deadline passes; `done` then gets the socket back,
// with true unless the deadline passed. Sockets are owned by the caller throughout.
class SocketArrivals {
 public:
  using Complete = std::function<bool(std::string_view arrived)>;
  using Done = std::function<void(int socket, bool arrived)>;
  virtual ~SocketArrivals() = default;
  virtual void watch(int socket, SocketDeadline deadline) = 0;
};
// `peek_limit` bytes at most are looked at; a socket with that many waiting counts as complete.
std::unique_ptr<SocketArrivals> start_socket_arrivals(SocketArrivals::Complete complete, SocketArrivals::Done done,
                                                      std::size_t peek_limit);

}  // namespace platform
