#include "platform/sockets.h"

#include <sys/socket.h>

namespace platform {

void allow_rebinding_only(int socket) {
  int yes = 1;
  ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

void widen_listen_backlog(int socket) { ::listen(socket, SOMAXCONN); }

int open_socket_closed_on_exec(int family, int type, int protocol) {
  return ::socket(family, type | SOCK_CLOEXEC, protocol);
}

}  // namespace platform
