// Child processes started from an argument vector (never through a shell).
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/result.h"

namespace platform {

struct SpawnOptions {
  std::vector<std::string> argv;  // argv[0] is the program; looked up in PATH when it has no slash
  std::optional<std::filesystem::path> working_dir;
  std::vector<std::pair<std::string, std::string>> env_set;  // added or replaced variables
  std::vector<std::string> env_unset;
  bool capture_stdout = true;  // otherwise inherited
  bool capture_stderr = true;
  bool own_process_group = true;  // so the whole tree can be stopped at once
  bool new_session = false;        // its own session (and group): nothing ties it to the launcher any more
};

struct ExitStatus {
  std::optional<int> code;  // empty when ended by a signal
  int signal = 0;
};

// The read end of one of a child's output pipes, owned apart from the child so that a reader
// thread may outlive the child's record. Reading blocks; 0 at the end, -1 on error.
class PipeReader {
 public:
  virtual ~PipeReader() = default;
  virtual long read(char* buffer, std::size_t size) = 0;
};

// Standard input is /dev/null. Reading blocks; a pipe read returns 0 at its end.
class ChildProcess {
 public:
  virtual ~ChildProcess() = default;
  virtual int pid() const = 0;
  // Reads up to size bytes; 0 at end of stream, -1 on error or when not captured.
  virtual long read_stdout(char* buffer, std::size_t size) = 0;
  virtual long read_stderr(char* buffer, std::size_t size) = 0;
  // Hands a captured pipe over to its own reader (nullptr when not captured or already taken);
  // the child's own read_* then report -1.
  virtual std::unique_ptr<PipeReader> take_stdout() { return nullptr; }
  virtual std::unique_ptr<PipeReader> take_stderr() { return nullptr; }
  virtual std::optional<ExitStatus> try_wait() = 0;
  virtual ExitStatus wait() = 0;
  // Ends the child's process group (or the child alone without one).
  virtual void kill() = 0;
};

Result<std::unique_ptr<ChildProcess>> spawn(const SpawnOptions& options);

struct CapturedRun {
  ExitStatus status;
  std::string out;
  std::string err;
  bool timed_out = false;
};

// Runs to the end reading both pipes at once; past the time-out the child is killed.
Result<CapturedRun> run_captured(const SpawnOptions& options, std::chrono::milliseconds timeout);

// Starts a program in its own session without waiting for it (its output inherited), in the given
// working folder if any.
Status start_detached(const std::vector<std::string>& argv,
                      const std::optional<std::filesystem::path>& working_dir = std::nullopt);

}  // namespace platform
