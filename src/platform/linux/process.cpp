/*
 * Starts child processes with fork and execvpe and wraps them for reading, waiting and killing.
 * spawn prepares the arguments and the environment before forking, so the child makes only
 * async-signal-safe calls. It learns whether exec worked through a close-on-exec pipe, which
 * closes empty on success or carries the child's errno on failure. PosixChild owns the parent's
 * read ends and reaps the child once, under a mutex. run_captured and start_detached both build on
 * spawn: one collects both outputs before a deadline, the other reaps a new session in the
 * background.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "common/failure_text.h"
#include "platform/linux/web_view_environment.h"

// The process's own environment, which build_environment copies and filters.
extern char** environ;

namespace platform {

namespace {

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A normal exit fills code and a killing signal fills signal; the other field keeps its initial
// value.
ExitStatus decode_status(int status) {
  ExitStatus out;
  if (WIFEXITED(status)) out.code = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) out.signal = WTERMSIG(status);
  return out;
}

// Retries only on EINTR. Returns the bytes read, 0 at end of file or -1 with errno set, and also
// -1 for a pipe that was not captured or has already been taken.
long read_fd(int fd, char* buffer, std::size_t size) {
  if (fd < 0) return -1;
  while (true) {
    ssize_t n = ::read(fd, buffer, size);
    if (n < 0 && errno == EINTR) continue;
    return static_cast<long>(n);
  }
}

class PosixPipe final : public PipeReader {
 public:
  explicit PosixPipe(int fd) : fd_(fd) {}
  ~PosixPipe() override { close_fd(fd_); }
  long read(char* buffer, std::size_t size) override { return read_fd(fd_, buffer, size); }

 private:
  int fd_;
};

// Moves the descriptor into the reader and sets the child's copy to -1, so only the reader closes
// it and later reads through the child return -1.
std::unique_ptr<PipeReader> take_pipe(int& fd) {
  if (fd < 0) return nullptr;
  auto pipe = std::make_unique<PosixPipe>(fd);
  fd = -1;
  return pipe;
}

class PosixChild final : public ChildProcess {
 public:
  PosixChild(pid_t pid, int out_fd, int err_fd, bool group) : pid_(pid), out_(out_fd), err_(err_fd), group_(group) {}
  ~PosixChild() override {
    close_fd(out_);
    close_fd(err_);
  }

  int pid() const override { return pid_; }
  int out_fd() const { return out_; }
  int err_fd() const { return err_; }
  long read_stdout(char* buffer, std::size_t size) override { return read_fd(out_, buffer, size); }
  long read_stderr(char* buffer, std::size_t size) override { return read_fd(err_, buffer, size); }
  std::unique_ptr<PipeReader> take_stdout() override { return take_pipe(out_); }
  std::unique_ptr<PipeReader> take_stderr() override { return take_pipe(err_); }

  // Checks without blocking. Once the child is reaped its status is cached, because a pid can be
  // waited for only once.
  std::optional<ExitStatus> try_wait() override {
    std::lock_guard lock(mutex_);
    if (exited_) return exit_;
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) return record(status);
    return std::nullopt;
  }

  ExitStatus wait() override {
    while (true) {
      if (auto done = try_wait()) return *done;
      int status = 0;
      // Blocks without holding the lock, so try_wait and kill on other threads are not held up;
      // the result is checked under the lock because another thread may have reaped the child in
      // the meantime.
      pid_t r = ::waitpid(pid_, &status, 0);
      std::lock_guard lock(mutex_);
      if (exited_) return exit_;
      if (r == pid_) return record(status);
      if (r < 0 && errno != EINTR) return exit_;  // already reaped elsewhere
    }
  }

  void kill() override {
    std::lock_guard lock(mutex_);
    if (exited_) return;
    // A negative pid signals the whole process group, which also reaches the child's own children.
    if (group_) ::kill(-pid_, SIGKILL);
    else ::kill(pid_, SIGKILL);
  }

 private:
  // Caller holds mutex_.
  ExitStatus record(int status) {
    exited_ = true;
    exit_ = decode_status(status);
    if (group_) ::kill(-pid_, SIGKILL);  // leave no strays of the group behind
    return exit_;
  }

  pid_t pid_;
  int out_;
  int err_;
  bool group_;
  std::mutex mutex_;
  bool exited_ = false;
  ExitStatus exit_;
};

// Starts from the process environment, leaves out web-view-only variables and every name found in
// env_unset or env_set, then appends env_set. So env_set {PATH=/x} replaces PATH instead of adding
// a second entry.
std::vector<std::string> build_environment(const SpawnOptions& options) {
  std::vector<std::string> env;
  auto left_out = [&](const std::string& entry) {
    // An entry with no '=' is taken whole as its name.
    std::string name = entry.substr(0, entry.find('='));
    if (is_web_view_only_variable(name)) return true;
    for (const auto& u : options.env_unset) {
      if (u == name) return true;
    }
    for (const auto& [k, v] : options.env_set) {
      if (k == name) return true;
    }
    return false;
  };
  for (char** e = environ; *e; ++e) {
    if (!left_out(*e)) env.emplace_back(*e);
  }
  for (const auto& [k, v] : options.env_set) env.push_back(k + "=" + v);
  return env;
}

// Pointers into strings, ending with null as exec requires; strings must outlive the result and
// must not be changed.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// The highest descriptor number the fallback below has to look at.
int descriptor_ceiling() {
  rlimit limit{};
  // An unlimited or very large limit is capped at 1 << 20 (1048576), which keeps the fallback loop
  // bounded.
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > 1u << 20) {
    return 1 << 20;
  }
  return static_cast<int>(limit.rlim_cur);
}

// In the child, between fork and exec (async-signal-safe calls only): nothing the launcher holds
// open (web connections, the lock, the local API's sockets) may reach the program. Every descriptor
// above 2 closes at exec, which keeps the exec-report pipe usable until then.
void close_inherited_at_exec(int ceiling) {
  // close_range marks every descriptor from 3 up in one call; when it fails, the loop marks each
  // number below the ceiling.
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  for (int fd = 3; fd < ceiling; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

}  // namespace

Result<std::unique_ptr<ChildProcess>> spawn(const SpawnOptions& options) {
  // An empty argv fails before any pipe is created.
  if (options.argv.empty()) return fail("Başlatılacak program belirtilmedi");
  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  int exec_pipe[2] = {-1, -1};  // reports an exec failure to the parent
  auto close_all = [&] {
    for (int* p : {out_pipe, err_pipe, exec_pipe}) {
      close_fd(p[0]);
      close_fd(p[1]);
    }
  };
  // All pipes are close-on-exec; the child's dup2 onto 1 and 2 makes copies without that flag, and
  // only those copies survive exec.
  if ((options.capture_stdout && ::pipe2(out_pipe, O_CLOEXEC) != 0) ||
      (options.capture_stderr && ::pipe2(err_pipe, O_CLOEXEC) != 0) || ::pipe2(exec_pipe, O_CLOEXEC) != 0) {
    std::string reason = failure_text::errno_text(errno);
    close_all();
    return fail("Süreç başlatılamadı: " + reason);
  }
  std::vector<std::string> argv = options.argv;
  std::vector<std::string> env = build_environment(options);
  std::vector<char*> argv_c = c_strings(argv);
  std::vector<char*> env_c = c_strings(env);
  // Everything that allocates is done before fork, since only async-signal-safe calls may follow
  // in the child.
  std::string cwd = options.working_dir ? options.working_dir->string() : std::string();
  const int ceiling = descriptor_ceiling();

  pid_t pid = ::fork();
  if (pid < 0) {
    std::string reason = failure_text::errno_text(errno);
    close_all();
    return fail("Süreç başlatılamadı: " + reason);
  }
  if (pid == 0) {
    // setsid also starts a new process group, so setpgid is only needed without it.
    if (options.new_session) {
      ::setsid();
    } else if (options.own_process_group) {
      ::setpgid(0, 0);
    }
    // Standard input always reads from /dev/null, so the child never reads the launcher's input.
    int devnull = ::open("/dev/null", O_RDONLY);
    if (devnull >= 0) ::dup2(devnull, 0);
    if (options.capture_stdout) ::dup2(out_pipe[1], 1);
    if (options.capture_stderr) ::dup2(err_pipe[1], 2);
    // A failed chdir is reported through the exec pipe, the same way as a failed exec.
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) {
      int e = errno;
      (void)!::write(exec_pipe[1], &e, sizeof e);
      ::_exit(127);
    }
    ::signal(SIGPIPE, SIG_DFL);
    close_inherited_at_exec(ceiling);
    ::execvpe(argv_c[0], argv_c.data(), env_c.data());
    // Reached only when execvpe failed; its errno goes to the parent, and _exit skips the parent's
    // atexit handlers and stdio buffers.
    int e = errno;
    (void)!::write(exec_pipe[1], &e, sizeof e);
    ::_exit(127);
  }
  // Also here, so kill() works at once; a new session's leader must not be put in a group first.
  if (options.own_process_group && !options.new_session) ::setpgid(pid, pid);
  // The parent's write ends are closed here; otherwise they would keep the read below from ever
  // reaching end of file.
  close_fd(out_pipe[1]);
  close_fd(err_pipe[1]);
  close_fd(exec_pipe[1]);
  int child_errno = 0;
  ssize_t n;
  do {
    // Blocks until exec succeeds (end of file, n == 0) or until the child writes its errno (n
    // equals the size of an int).
    n = ::read(exec_pipe[0], &child_errno, sizeof child_errno);
  } while (n < 0 && errno == EINTR);
  close_fd(exec_pipe[0]);
  // The failed child has already called _exit(127); it is reaped here so it leaves no zombie.
  if (n == sizeof child_errno) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    close_fd(out_pipe[0]);
    close_fd(err_pipe[0]);
    return fail("Süreç başlatılamadı (" + options.argv[0] + "): " + failure_text::errno_text(child_errno));
  }
  // Group killing is on for new_session too, since a session leader also leads its own process
  // group.
  return std::unique_ptr<ChildProcess>(
      std::make_unique<PosixChild>(pid, out_pipe[0], err_pipe[0], options.own_process_group || options.new_session));
}

Result<CapturedRun> run_captured(const SpawnOptions& options, std::chrono::milliseconds timeout) {
  SpawnOptions opts = options;
  opts.capture_stdout = true;
  opts.capture_stderr = true;
  auto started = spawn(opts);
  if (!started) return started.take_error();
  // The cast relies on spawn always creating a PosixChild.
  auto& child = static_cast<PosixChild&>(**started);
  CapturedRun run;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // Both pipes are polled together so a child filling one of them never blocks.
  pollfd fds[2] = {{child.out_fd(), POLLIN, 0}, {child.err_fd(), POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  char buffer[8192];
  // Loops until both pipes reach end of file or fail, or until the deadline passes; on timeout the
  // child is killed and wait() below reaps it.
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.timed_out = true;
      child.kill();
      break;
    }
    // left is positive here, so poll never waits past the deadline.
    int ready = ::poll(fds, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      // A pipe leaves the set at end of file or on a read error other than EINTR; poll skips its
      // now negative descriptor.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) sinks[i]->append(buffer, static_cast<std::size_t>(n));
      else if (n == 0 || errno != EINTR) fds[i].fd = -1;
    }
  }
  // Waits even after both pipes have closed, since a child may close its outputs before it exits.
  run.status = child.wait();
  return run;
}

// Runs argv in a new session with no captured output and returns as soon as exec has succeeded.
Status start_detached(const std::vector<std::string>& argv, const std::optional<std::filesystem::path>& working_dir) {
  SpawnOptions options;
  options.argv = argv;
  options.working_dir = working_dir;
  options.capture_stdout = false;
  options.capture_stderr = false;
  options.new_session = true;
  auto started = spawn(options);
  if (!started) return started.take_error();
  // Reap it in the background so it never lingers as a zombie.
  std::shared_ptr<ChildProcess> child = std::move(*started);
  // The thread holds a shared reference, so the child object lives until it has been reaped;
  // exceptions are swallowed because one escaping a detached thread would terminate the program.
  std::thread([child] {
    try {
      child->wait();
    } catch (...) {
    }
  }).detach();
  return ok_status();
}

}  // namespace platform
