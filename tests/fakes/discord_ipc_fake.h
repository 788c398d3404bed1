// The desktop chat program's rich-presence socket: a Unix socket server that decodes every frame it
// gets (u32 little-endian opcode and length, JSON), answers the handshake with READY and each
// SET_ACTIVITY with its nonce, and can go away and come back at the same path.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "common/json.h"

namespace fakes {

struct IpcFrame {
  std::uint32_t opcode = 0;
  Json payload;
};

class DiscordIpcFake {
 public:
  explicit DiscordIpcFake(std::filesystem::path socket_path);
  ~DiscordIpcFake();
  DiscordIpcFake(const DiscordIpcFake&) = delete;
  DiscordIpcFake& operator=(const DiscordIpcFake&) = delete;

  // Closes every connection and removes the socket.
  void stop();
  // Listens again at the same path.
  void start();
  // SET_ACTIVITY answers an ERROR event while set.
  void refuse_activities(bool refuse);
  // The handshake is answered by closing the connection while set.
  void refuse_handshakes(bool refuse);

  std::vector<IpcFrame> frames() const;
  // The "activity" of every SET_ACTIVITY received, in order.
  std::vector<Json> activities() const;
  // Waits (up to 10 s) until at least count activities arrived.
  std::vector<Json> wait_for_activities(std::size_t count) const;
  // Waits (up to 10 s) until an activity with these details arrived.
  std::vector<Json> wait_for_details(const std::string& details) const;
  std::size_t connections() const;
  // Waits (up to 10 s) until at least count handshakes arrived; their number.
  std::size_t wait_for_handshakes(std::size_t count) const;

 private:
  void accept_loop(int listener);
  void serve(int fd);
  void answer(int fd, std::uint32_t opcode, const Json& payload);
  // The activities so far once done(activities) holds, or after 10 s.
  std::vector<Json> wait_until(const std::function<bool(const std::vector<Json>&)>& done) const;

  std::filesystem::path path_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<IpcFrame> frames_;
  std::vector<int> open_fds_;
  std::size_t connections_ = 0;
  bool refuse_ = false;
  bool refuse_handshakes_ = false;
  bool stopping_ = false;
  int listener_ = -1;
  std::vector<std::thread> threads_;
};

}  // namespace fakes
