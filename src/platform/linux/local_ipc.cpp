/*
 * Connects to a local IPC endpoint over Unix-domain stream sockets. The candidates are
 * discord-ipc-0 through discord-ipc-9 in XDG_RUNTIME_DIR, TMPDIR and /tmp, in that order.
 * connect_discord_ipc tries each candidate that is a socket owned by the current user and returns
 * the first connection that succeeds.
 */
#include "platform/local_ipc.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/environment.h"
#include "platform/linux/socket_io.h"

namespace platform {

namespace {

constexpr int kDiscordIpcSlots = 10;

// Closes its descriptor when destroyed; copying is deleted so that one descriptor is never closed
// twice.
class UnixIpcConnection final : public IpcConnection {
 public:
  explicit UnixIpcConnection(int fd) : fd_(fd) {}
  ~UnixIpcConnection() override { ::close(fd_); }
  UnixIpcConnection(const UnixIpcConnection&) = delete;
  UnixIpcConnection& operator=(const UnixIpcConnection&) = delete;

  Status write_all(std::string_view bytes) override { return linux_sockets::write_all(fd_, bytes); }
  Result<std::string> read_exact(std::size_t size) override { return linux_sockets::read_exact(fd_, size); }

 private:
  int fd_;
};

Result<std::unique_ptr<IpcConnection>> connect_unix(const std::filesystem::path& path,
                                                    std::chrono::milliseconds io_timeout) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = path.string();
  // sun_path needs room for the terminating NUL, so a name exactly its size is refused too.
  if (name.size() >= sizeof address.sun_path) return fail(linux_sockets::system_error(ENAMETOOLONG));
  std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(linux_sockets::system_error(errno));
  // The connection takes ownership before connect, so a failed connect still closes the socket.
  auto connection = std::make_unique<UnixIpcConnection>(fd);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return fail(linux_sockets::system_error(errno));
  }
  // Both timeouts are set to io_timeout, and only once the connection is made.
  linux_sockets::set_timeouts(fd, io_timeout, io_timeout);
  return std::unique_ptr<IpcConnection>(std::move(connection));
}

}  // namespace

std::vector<std::filesystem::path> discord_ipc_paths() {
  std::vector<std::filesystem::path> folders;
  for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    auto folder = environment::text(variable);
    // Unset or empty variables are skipped; with both set, 3 folders give 30 paths.
    if (folder && !folder->empty()) folders.emplace_back(*folder);
  }
  folders.emplace_back("/tmp");
  std::vector<std::filesystem::path> paths;
  for (const auto& folder : folders) {
    for (int slot = 0; slot < kDiscordIpcSlots; ++slot)
      paths.push_back(folder / ("discord-ipc-" + std::to_string(slot)));
  }
  return paths;
}

bool is_socket_owned_by(const std::filesystem::path& path, std::uint32_t user_id) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  return S_ISSOCK(info.st_mode) && info.st_uid == user_id;
}

std::uint32_t current_user_id() { return static_cast<std::uint32_t>(::getuid()); }

Result<std::unique_ptr<IpcConnection>> connect_discord_ipc(std::chrono::milliseconds io_timeout) {
  const std::uint32_t me = current_user_id();
  for (const auto& path : discord_ipc_paths()) {
    // Only a socket owned by this user is tried, so another user's socket of the same name is
    // passed over.
    if (!is_socket_owned_by(path, me)) continue;
    auto connection = connect_unix(path, io_timeout);
    if (connection) return connection;
  }
  return fail("Discord IPC soketi bulunamadı.");
}

}  // namespace platform
