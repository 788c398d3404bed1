/*
 * Runs three detached threads for each game: two read stdout and stderr into Line events, and one
 * polls the child for its exit and then sends one Exit event. The readers share a ReadersRunning
 * counter, and the poller waits on it for up to kReaderGrace, so the last output lines normally
 * come before Exit. The poller and kill_game meet only through GameProcess's mutex and its child
 * pointer; if kill_game clears the pointer first, the poller reports no code.
 */
#include "launch/game_watch.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "common/text.h"

namespace game_process {

namespace {

// Exit is reported up to this long after the process actually ends.
constexpr auto kPollInterval = std::chrono::milliseconds(200);
// A process that escaped the group may hold a pipe open; the exit is not held back for it longer.
constexpr auto kReaderGrace = std::chrono::seconds(5);

// Counts the readers still running. wait_all returns at zero or after the grace period, so a stray
// process that keeps stdout open delays Exit by 5 s at most.
class ReadersRunning {
 public:
  explicit ReadersRunning(int count) : count_(count) {}

  void one_done() {
    {
      std::lock_guard lock(mutex_);
      --count_;
    }
    done_.notify_all();
  }

  void wait_all() {
    std::unique_lock lock(mutex_);
    done_.wait_for(lock, kReaderGrace, [&] { return count_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  int count_;
};

// Bad UTF-8 becomes replacement characters: stopping at it would hide the rest of the output.
void send_line(const GameEventSender& sender, const std::string& prefix, std::string line) {
  // Strips the CR of a CRLF line end.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  sender.send(GameEvent::Line(prefix + text::to_valid_utf8(line)));
}

void read_lines(platform::PipeReader& pipe, const std::string& prefix, const GameEventSender& sender) {
  char buffer[8192];
  std::string pending;
  while (true) {
    // A result of zero or less means end of pipe or a read error, and both stop reading.
    long n = pipe.read(buffer, sizeof buffer);
    if (n <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(n));
    std::size_t start = 0;
    // Sends every complete line in the buffered data; text after the last newline stays pending.
    // Reads of "ab\ncd" then "e\n" send "ab" and then "cde".
    for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n', start)) {
      send_line(sender, prefix, pending.substr(start, end - start));
      start = end + 1;
    }
    pending.erase(0, start);
  }
  // A final line without a newline is still sent once the pipe ends.
  if (!pending.empty()) send_line(sender, prefix, std::move(pending));
}

void start_reader(std::unique_ptr<platform::PipeReader> pipe, std::string prefix, GameEventSender sender,
                  std::shared_ptr<ReadersRunning> readers) {
  // Catching everything guarantees one_done, so the poller never waits the full grace period
  // because of a failed reader.
  std::thread([pipe = std::move(pipe), prefix = std::move(prefix), sender = std::move(sender), readers] {
    try {
      if (pipe) read_lines(*pipe, prefix, sender);
    } catch (...) {
    }
    readers->one_done();
  }).detach();
}

// Sleeps outside the lock and holds it only for try_wait, so kill_game can take it between polls.
std::optional<std::int32_t> poll_until_exit(GameProcess& game) {
  while (true) {
    std::this_thread::sleep_for(kPollInterval);
    std::lock_guard lock(game.mutex);
    if (!game.child) return std::nullopt;  // taken away by a kill
    auto status = game.child->try_wait();
    if (!status) continue;
    game.child.reset();
    if (!status->code) return std::nullopt;  // ended by a signal
    return static_cast<std::int32_t>(*status->code);
  }
}

}  // namespace

void start_game_watch(GameHandle handle, std::unique_ptr<platform::PipeReader> out,
                      std::unique_ptr<platform::PipeReader> err, GameEventSender sender) {
  auto readers = std::make_shared<ReadersRunning>(2);
  start_reader(std::move(out), "", sender, readers);
  start_reader(std::move(err), "[ERR] ", sender, readers);
  // If polling throws, code stays nullopt and an Exit without code is still sent.
  std::thread([handle = std::move(handle), sender = std::move(sender), readers] {
    std::optional<std::int32_t> code;
    try {
      code = poll_until_exit(*handle);
      readers->wait_all();
    } catch (...) {
    }
    // The sender's copy is destroyed when this thread ends, which lowers the channel's sender
    // count.
    sender.send(GameEvent::Exit(code));
  }).detach();
}

void kill_game(GameProcess& game) {
  std::lock_guard lock(game.mutex);
  if (!game.child) return;
  // Waits after the kill so the child is reaped; the empty pointer then makes the poller report no
  // code.
  game.child->kill();
  game.child->wait();
  game.child.reset();
}

}  // namespace game_process
