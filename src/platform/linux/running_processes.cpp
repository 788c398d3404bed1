#include "platform/running_processes.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

namespace {

// Through the system calls: the C library's own declarations lack C linkage in some versions.
int open_pidfd(int pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0u)); }
void send_kill(int pidfd) { (void)::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0u); }

// What /proc says the process runs; a replaced or deleted file keeps its old name with a suffix.
fs::path executable_of(int pid) {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
  if (ec) return {};
  constexpr std::string_view kDeleted = " (deleted)";
  std::string text = exe.string();
  if (text.ends_with(kDeleted)) text.resize(text.size() - kDeleted.size());
  return text;
}

std::optional<int> pid_of(std::string_view name) {
  int pid = 0;
  auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (error != std::errc() || end != name.data() + name.size() || pid <= 0) return std::nullopt;
  return pid;
}

class PidfdProcess final : public HeldProcess {
 public:
  PidfdProcess(int pid, int fd) : pid_(pid), fd_(fd) {}
  ~PidfdProcess() override { ::close(fd_); }

  int pid() const override { return pid_; }
  bool running() const override { return !readable(0); }
  void kill() override { send_kill(fd_); }
  bool wait_for_exit(std::chrono::milliseconds timeout) override { return readable(static_cast<int>(timeout.count())); }

 private:
  // A process descriptor becomes readable when the process has ended.
  bool readable(int timeout_ms) const {
    pollfd entry{fd_, POLLIN, 0};
    int ready;
    do {
      ready = ::poll(&entry, 1, timeout_ms);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
  }

  int pid_;
  int fd_;
};

}  // namespace

std::vector<std::unique_ptr<HeldProcess>> processes_running(const fs::path& executable) {
  std::error_code ec;
  fs::path wanted = fs::weakly_canonical(fs::absolute(executable, ec), ec);
  std::vector<std::unique_ptr<HeldProcess>> found;
  if (ec || wanted.empty()) return found;
  const int self = ::getpid();
  for (auto it = fs::directory_iterator("/proc", ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    auto pid = pid_of(it->path().filename().string());
    if (!pid || *pid == self || executable_of(*pid) != wanted) continue;
    int fd = open_pidfd(*pid);
    if (fd < 0) continue;
    // Checked again through the handle's process: the id may have been reused in between.
    if (executable_of(*pid) != wanted) {
      ::close(fd);
      continue;
    }
    found.push_back(std::make_unique<PidfdProcess>(*pid, fd));
  }
  return found;
}

}  // namespace platform
