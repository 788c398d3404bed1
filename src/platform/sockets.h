// Socket options the standard library has no words for.
#pragma once

namespace platform {

// Lets a listening socket bind again right after a restart (SO_REUSEADDR) without letting a second
// process share the port (no SO_REUSEPORT).
void allow_rebinding_only(int socket);

// Lets a socket that listens already queue as many pending connections as the system allows.
void widen_listen_backlog(int socket);

// A socket that closes when a program is started from this process (close-on-exec); -1 on failure.
int open_socket_closed_on_exec(int family, int type, int protocol);

}  // namespace platform
