// Local IPC with other programs of the same user: the desktop chat program's rich-presence socket.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace platform {

// Closed when destroyed. Failures carry the system's error text.
class IpcConnection {
 public:
  virtual ~IpcConnection() = default;
  virtual Status write_all(std::string_view bytes) = 0;
  // Exactly size bytes; a closed connection or the time-out is a failure.
  virtual Result<std::string> read_exact(std::size_t size) = 0;
};

// Where the desktop chat program listens, in the order tried: discord-ipc-0 to discord-ipc-9 in
// $XDG_RUNTIME_DIR, then in $TMPDIR, then in /tmp (unset or empty variables are skipped).
std::vector<std::filesystem::path> discord_ipc_paths();

// True when path (links followed) is a socket whose owner is the user id.
bool is_socket_owned_by(const std::filesystem::path& path, std::uint32_t user_id);
std::uint32_t current_user_id();

// The first of discord_ipc_paths() that is a socket of this user and takes the connection. A socket
// of another user is never connected to: in a shared folder anyone can create one. Reads and writes
// give up after io_timeout.
Result<std::unique_ptr<IpcConnection>> connect_discord_ipc(std::chrono::milliseconds io_timeout);

}  // namespace platform
