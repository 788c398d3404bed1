/*
 * Linux socket primitives behind the platform socket interface: creation options, reads and writes
 * bounded by a deadline, endpoint text, the user id of a TCP peer, and a background watcher for
 * arriving data. The deadline calls first try a non-blocking recv or send and poll only when the
 * kernel answers EAGAIN. EpollArrivals keeps its epoll set, wake eventfd and deadline map in a
 * shared State that its detached thread co-owns. Destroying the front object therefore only asks
 * the thread to stop. The thread then hands every still-watched socket back through done before
 * State goes away.
 */
#include "platform/sockets.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace platform {

namespace {

// Gives the port in host byte order for IPv4 and IPv6, and nullopt for any other family, which
// endpoint_of turns into port 0.
std::optional<std::uint16_t> port_of(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return std::nullopt;
}

// The two ends of a connection as the diagnostics request names them, for either address family.
template <typename Address, typename Port, typename Host>
void set_ends(inet_diag_sockid& id, const Address& from, const Address& to, Port Address::*port, Host Address::*host) {
  // Ports are copied still in network byte order, as sockaddr holds them. For IPv4 the address
  // fills only the first 4 bytes of idiag_src and idiag_dst, and the rest stays zero from the
  // zeroed message.
  id.idiag_sport = from.*port;
  id.idiag_dport = to.*port;
  std::memcpy(id.idiag_src, &(from.*host), sizeof(Host));
  std::memcpy(id.idiag_dst, &(to.*host), sizeof(Host));
}

// The system's entry for one TCP connection, asked by its exact ends over the socket diagnostics
// netlink interface: reading the whole table (/proc/net/tcp) instead costs milliseconds on a machine
// with thousands of connections, for each connection served.
std::optional<std::uint32_t> connection_owner(const sockaddr_storage& source, const sockaddr_storage& destination) {
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST;
  message.request.sdiag_family = static_cast<std::uint8_t>(source.ss_family);
  message.request.sdiag_protocol = IPPROTO_TCP;
  // Every TCP state is accepted, so the entry matches whatever state the connection is in.
  message.request.idiag_states = ~0u;
  inet_diag_sockid& id = message.request.id;
  // With no cookie given, the kernel has to match the socket by its two ends alone.
  id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  // Any family other than IPv4 is treated as IPv6; tcp_peer_user_id only calls this with those two
  // families.
  if (source.ss_family == AF_INET) {
    set_ends(id, reinterpret_cast<const sockaddr_in&>(source), reinterpret_cast<const sockaddr_in&>(destination),
             &sockaddr_in::sin_port, &sockaddr_in::sin_addr);
  } else {
    set_ends(id, reinterpret_cast<const sockaddr_in6&>(source), reinterpret_cast<const sockaddr_in6&>(destination),
             &sockaddr_in6::sin6_port, &sockaddr_in6::sin6_addr);
  }
  int diagnostics = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (diagnostics < 0) return std::nullopt;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  std::optional<std::uint32_t> owner;
  alignas(nlmsghdr) char answer[8192];
  // Only the first reply message is read; a reply of any other type fails the type check and
  // leaves owner empty.
  if (::sendto(diagnostics, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) >= 0) {
    ssize_t got = ::recv(diagnostics, answer, sizeof answer, 0);
    const auto* header = reinterpret_cast<const nlmsghdr*>(answer);
    if (got >= 0 && NLMSG_OK(header, static_cast<unsigned>(got)) && header->nlmsg_type == SOCK_DIAG_BY_FAMILY) {
      // The uid that the kernel records for the matched socket.
      owner = static_cast<const inet_diag_msg*>(NLMSG_DATA(header))->idiag_uid;
    }
  }
  ::close(diagnostics);
  return owner;
}

int milliseconds_until(SocketDeadline deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
  // Clamped to 0..60000. A passed deadline gives 0, so poll returns at once, and a distant one is
  // cut to one minute, which ready_before repeats.
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

// Waits for the event until the deadline, across interruptions and the one-minute steps of the wait.
bool ready_before(int socket, short event, SocketDeadline deadline) {
  while (true) {
    pollfd watched{socket, event, 0};
    int ready = ::poll(&watched, 1, milliseconds_until(deadline));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
    // A zero result before the deadline only ends one minute-long step, so the loop polls again.
    if (ready == 0 && std::chrono::steady_clock::now() >= deadline) return false;
  }
}

SocketEndpoint endpoint_of(const sockaddr_storage& address) {
  // INET6_ADDRSTRLEN fits either family's text. On an unknown family or an inet_ntop failure the
  // address stays empty.
  char text[INET6_ADDRSTRLEN] = {};
  SocketEndpoint out;
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    if (::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text)) out.address = text;
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    if (::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text)) out.address = text;
  }
  out.port = port_of(address).value_or(0);
  return out;
}

// Watches sockets until one of four things happens: complete accepts their first bytes, the peer
// closes, peek_limit bytes are waiting, or the deadline passes. It then hands each socket back
// exactly once through done.
class EpollArrivals final : public SocketArrivals {
 public:
  EpollArrivals(Complete complete, Done done, std::size_t peek_limit)
      : state_(std::make_shared<State>(std::move(complete), std::move(done), peek_limit)) {
    // The detached thread holds its own shared_ptr to State, so State outlives this object until
    // run returns.
    std::thread([state = state_] { state->run(); }).detach();
  }
  // Only signals the thread, which finishes the remaining sockets and drops State on its own.
  ~EpollArrivals() override { state_->stop(); }

  void watch(int socket, SocketDeadline deadline) override { state_->watch(socket, deadline); }

 private:
  struct State {
    State(Complete c, Done d, std::size_t limit)
        : complete(std::move(c)), done(std::move(d)), peek_limit(limit),
          poller(::epoll_create1(EPOLL_CLOEXEC)), wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
      epoll_event event{};
      event.events = EPOLLIN;
      // The eventfd sits in the epoll set so that signal() can cut an epoll_wait short.
      event.data.fd = wake;
      ::epoll_ctl(poller, EPOLL_CTL_ADD, wake, &event);
    }
    ~State() {
      ::close(poller);
      ::close(wake);
    }

    void watch(int socket, SocketDeadline deadline) {
      {
        std::lock_guard lock(mutex);
        // The deadline is recorded before the socket joins the epoll set. Otherwise an early event
        // could reach finish while the map did not yet know the socket, and it would be ignored.
        deadlines[socket] = deadline;
      }
      // Edge-triggered: woken by each new arrival only, as what already arrived stays in place.
      epoll_event event{};
      event.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
      event.data.fd = socket;
      // A socket that cannot be added is handed back at once with arrived set to true.
      if (::epoll_ctl(poller, EPOLL_CTL_ADD, socket, &event) != 0) finish(socket, true);
      // Wakes the thread so that its next wait takes this deadline into account.
      signal();
    }

    void stop() {
      stopping = true;
      signal();
    }

    void signal() const {
      std::uint64_t one = 1;
      (void)!::write(wake, &one, sizeof one);
    }

    // The socket leaves the watch and goes back to its owner, once.
    void finish(int socket, bool arrived) {
      {
        std::lock_guard lock(mutex);
        // The erase decides who finishes. A socket already handed back by an event or by expiry is
        // ignored here, so done runs once per watch.
        if (deadlines.erase(socket) == 0) return;
      }
      ::epoll_ctl(poller, EPOLL_CTL_DEL, socket, nullptr);
      done(socket, arrived);
    }

    // Peeks without consuming, so the owner later reads the same bytes. Every edge rereads from
    // the start, so complete sees the whole prefix each time.
    void look_at(int socket, std::string& buffer) {
      buffer.resize(peek_limit);
      auto arrived = peek_arrived(socket, buffer.data(), buffer.size());
      if (!arrived) return;
      // Zero means the peer closed or recv failed, and a full buffer means complete can never be
      // shown more; both hand the socket back as arrived. Example: with peek_limit 4096 and 4096
      // bytes waiting, the socket finishes without complete being asked.
      if (*arrived == 0 || *arrived >= peek_limit || complete(std::string_view(buffer.data(), *arrived))) {
        finish(socket, true);
      }
    }

    void expire_overdue() {
      const auto now = std::chrono::steady_clock::now();
      std::vector<int> overdue;
      {
        std::lock_guard lock(mutex);
        for (const auto& [socket, deadline] : deadlines) {
          if (deadline <= now) overdue.push_back(socket);
        }
      }
      // finish is called outside the lock because it takes the mutex itself and then runs done.
      for (int socket : overdue) finish(socket, false);
    }

    int wait_ms() {
      std::lock_guard lock(mutex);
      SocketDeadline first = SocketDeadline::max();
      for (const auto& entry : deadlines) first = std::min(first, entry.second);
      // Waits at most one second, and less when a deadline is nearer, so expiry is checked at
      // least once a second.
      return first == SocketDeadline::max() ? 1000 : std::min(milliseconds_until(first), 1000);
    }

    void run() {
      std::vector<epoll_event> events(256);
      std::string buffer;
      while (!stopping) {
        // A negative count, such as on EINTR, skips the loop and goes straight to the expiry
        // check.
        int count = ::epoll_wait(poller, events.data(), static_cast<int>(events.size()), wait_ms());
        for (int i = 0; i < count; ++i) {
          if (events[i].data.fd == wake) {
            std::uint64_t drained = 0;
            (void)!::read(wake, &drained, sizeof drained);
            continue;
          }
          look_at(events[i].data.fd, buffer);
        }
        // Runs after every wake, event or timeout, so deadlines are kept even with no traffic.
        expire_overdue();
      }
      std::vector<int> left;
      {
        std::lock_guard lock(mutex);
        for (const auto& entry : deadlines) left.push_back(entry.first);
      }
      // After stop, sockets still under watch are handed back as not arrived.
      for (int socket : left) finish(socket, false);
    }

    const Complete complete;
    const Done done;
    const std::size_t peek_limit;
    const int poller;
    const int wake;
    std::atomic<bool> stopping = false;
    std::mutex mutex;
    // Maps each watched socket to its deadline; a socket's presence here means done has not yet
    // run for it.
    std::map<int, SocketDeadline> deadlines;
  };

  std::shared_ptr<State> state_;
};

}  // namespace

void allow_rebinding_only(int socket) {
  int yes = 1;
  ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

void widen_listen_backlog(int socket) { ::listen(socket, SOMAXCONN); }

int open_socket_closed_on_exec(int family, int type, int protocol) {
  return ::socket(family, type | SOCK_CLOEXEC, protocol);
}

// Both ends must be of one family, IPv4 or IPv6. If not, or if either address cannot be read, no
// user is reported.
std::optional<std::uint32_t> tcp_peer_user_id(int socket) {
  sockaddr_storage ours{}, theirs{};
  socklen_t ours_size = sizeof ours, theirs_size = sizeof theirs;
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&ours), &ours_size) != 0 ||
      ::getpeername(socket, reinterpret_cast<sockaddr*>(&theirs), &theirs_size) != 0 ||
      (theirs.ss_family != AF_INET && theirs.ss_family != AF_INET6) || theirs.ss_family != ours.ss_family) {
    return std::nullopt;
  }
  // The other end's entry: from its address and port to ours.
  return connection_owner(theirs, ours);
}

void close_socket(int socket) { ::close(socket); }

// Returns the byte count, 0 at end of stream, or -1 on an error or when the socket does not become
// readable before the deadline.
long receive_before(int socket, char* buffer, std::size_t size, SocketDeadline deadline) {
  while (true) {
    ssize_t got = ::recv(socket, buffer, size, MSG_DONTWAIT);
    if (got >= 0) return static_cast<long>(got);
    if (errno == EINTR) continue;
    if ((errno != EAGAIN && errno != EWOULDBLOCK) || !ready_before(socket, POLLIN, deadline)) return -1;
  }
}

long send_before(int socket, const char* data, std::size_t size, SocketDeadline deadline) {
  while (true) {
    // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; -1 covers errors and a deadline
    // passed while waiting for room.
    ssize_t sent = ::send(socket, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent >= 0) return static_cast<long>(sent);
    if (errno == EINTR) continue;
    if ((errno != EAGAIN && errno != EWOULDBLOCK) || !ready_before(socket, POLLOUT, deadline)) return -1;
  }
}

bool readable_before(int socket, SocketDeadline deadline) { return ready_before(socket, POLLIN, deadline); }

// nullopt means nothing is waiting yet. 0 covers both an orderly close and any recv error.
std::optional<std::size_t> peek_arrived(int socket, char* buffer, std::size_t size) {
  while (true) {
    ssize_t got = ::recv(socket, buffer, size, MSG_DONTWAIT | MSG_PEEK);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return std::nullopt;
    return 0;
  }
}

SocketEndpoint peer_endpoint(int socket) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (::getpeername(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) return {};
  return endpoint_of(address);
}

SocketEndpoint local_endpoint(int socket) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) return {};
  return endpoint_of(address);
}

// peek_limit sizes the peek buffer and caps how much complete is ever shown.
std::unique_ptr<SocketArrivals> start_socket_arrivals(SocketArrivals::Complete complete, SocketArrivals::Done done,
                                                      std::size_t peek_limit) {
  return std::make_unique<EpollArrivals>(std::move(complete), std::move(done), peek_limit);
}

}  // namespace platform
