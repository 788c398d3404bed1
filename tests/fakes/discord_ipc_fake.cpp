/*
 * Serves one Unix stream socket. start() spawns an accept thread, and that thread spawns one serve
 * thread per connection; all threads go into threads_ under mutex_. Every frame is an 8-byte
 * header followed by a JSON body. serve() appends each frame to frames_ and signals changed_. The
 * waiting accessors rebuild their answer from frames_ on every wakeup. stop() and start() can
 * alternate, and frames_ and connections_ survive a restart.
 */
#include "fakes/discord_ipc_fake.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace fakes {

namespace {

// recv may return fewer bytes than asked, so this loops until `size` bytes have arrived. It
// returns false on end of stream or error, which ends the serve loop.
bool read_exact(int fd, std::string& out, std::size_t size) {
  out.assign(size, '\0');
  std::size_t have = 0;
  while (have < size) {
    ssize_t got = ::recv(fd, out.data() + have, size - have, 0);
    if (got <= 0) return false;
    have += static_cast<std::size_t>(got);
  }
  return true;
}

// This reads four bytes at `at`, lowest byte first. The bytes 10 00 00 00 give 16.
std::uint32_t little_endian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return value;
}

// The result is "" when the payload is not an object, lacks the key, or holds a non-string there.
std::string payload_text(const Json& payload, const char* key) {
  return payload.is_object() && payload.contains(key) && payload[key].is_string() ? payload[key].get<std::string>()
                                                                                  : "";
}

// A frame without args.activity yields a null Json.
Json activity_of(const Json& payload) {
  const Json::json_pointer at("/args/activity");
  return payload.contains(at) ? payload.at(at) : Json();
}

}  // namespace

DiscordIpcFake::DiscordIpcFake(std::filesystem::path socket_path) : path_(std::move(socket_path)) { start(); }

DiscordIpcFake::~DiscordIpcFake() { stop(); }

void DiscordIpcFake::start() {
  int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
  // A socket file left by an earlier stop or run would make bind fail, so it is removed first.
  std::filesystem::remove(path_);
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 8) != 0) {
    throw std::runtime_error("cannot listen on " + path_.string());
  }
  std::lock_guard lock(mutex_);
  listener_ = listener;
  stopping_ = false;
  // The listener is passed by value, so the accept loop never reads listener_, which stop() may
  // reset.
  threads_.emplace_back([this, listener] { accept_loop(listener); });
}

void DiscordIpcFake::stop() {
  // A connection accepted while stopping is closed by the accept loop itself; every thread is joined.
  for (;;) {
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      // Shutting down the listener makes accept4 fail so the accept loop returns. Shutting down
      // each connection makes recv return 0 so each serve thread ends.
      if (listener_ >= 0) ::shutdown(listener_, SHUT_RDWR);
      for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
      // The threads are joined outside the lock, because serve and accept threads need mutex_ to
      // finish.
      threads.swap(threads_);
    }
    // The loop repeats until a pass finds no threads, so any thread registered before stopping_
    // was seen is joined too.
    if (threads.empty()) break;
    for (auto& thread : threads) thread.join();
  }
  std::lock_guard lock(mutex_);
  // The listener is closed only after every thread has been joined, so the accept thread never
  // uses a closed or reused descriptor.
  if (listener_ >= 0) ::close(listener_);
  listener_ = -1;
  std::filesystem::remove(path_);
}

void DiscordIpcFake::accept_loop(int listener) {
  for (;;) {
    int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    std::lock_guard lock(mutex_);
    // stopping_ is checked under the same lock that stop() holds when it swaps threads_ out, so no
    // serve thread can be added after that swap.
    if (stopping_) {
      ::close(fd);
      return;
    }
    ++connections_;
    open_fds_.push_back(fd);
    threads_.emplace_back([this, fd] { serve(fd); });
  }
}

void DiscordIpcFake::serve(int fd) {
  std::string header, body;
  // The second read takes the length from header bytes 4 to 7, and the opcode comes from bytes 0
  // to 3.
  while (read_exact(fd, header, 8) && read_exact(fd, body, little_endian(header, 4))) {
    // Parsing has exceptions turned off, so a malformed body is still recorded as a frame.
    IpcFrame frame{little_endian(header, 0), Json::parse(body, nullptr, false)};
    bool refuse, refuse_handshake;
    {
      std::lock_guard lock(mutex_);
      // The frame is recorded and the refuse flags are sampled in one locked step, before any
      // answer is sent.
      frames_.push_back(frame);
      refuse = refuse_;
      refuse_handshake = refuse_handshakes_;
      changed_.notify_all();
    }
    // Opcode 0 is the handshake. When handshakes are refused, the loop ends with no reply and the
    // connection is closed below.
    if (frame.opcode == 0 && refuse_handshake) {
      break;
    } else if (frame.opcode == 0) {
      answer(fd, 1, {{"cmd", "DISPATCH"}, {"evt", "READY"}, {"data", {{"v", 1}}}});
    } else if (frame.opcode == 1) {
      // The reply echoes cmd and nonce. Frames with other opcodes are recorded but get no answer.
      Json reply = {{"cmd", payload_text(frame.payload, "cmd")}, {"nonce", payload_text(frame.payload, "nonce")}};
      if (refuse) {
        reply["evt"] = "ERROR";
        reply["data"] = {{"code", 4000}, {"message", "refused"}};
      } else {
        reply["evt"] = nullptr;
        // On success the received activity is sent back as data, or null if there was none.
        reply["data"] = activity_of(frame.payload);
      }
      answer(fd, 1, reply);
    }
  }
  std::lock_guard lock(mutex_);
  // The descriptor leaves open_fds_ before it is closed, under the lock, so stop() never shuts
  // down a reused number.
  open_fds_.erase(std::remove(open_fds_.begin(), open_fds_.end(), fd), open_fds_.end());
  ::close(fd);
}

void DiscordIpcFake::answer(int fd, std::uint32_t opcode, const Json& payload) {
  const std::string body = payload.dump();
  std::string frame;
  // Opcode 1 with a 10-byte body gives the header 01 00 00 00 0A 00 00 00. MSG_NOSIGNAL keeps a
  // peer that has already closed from raising SIGPIPE.
  for (std::uint32_t value : {opcode, static_cast<std::uint32_t>(body.size())}) {
    for (int i = 0; i < 4; ++i) frame += static_cast<char>((value >> (8 * i)) & 0xFF);
  }
  frame += body;
  (void)::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
}

void DiscordIpcFake::refuse_activities(bool refuse) {
  std::lock_guard lock(mutex_);
  refuse_ = refuse;
}

void DiscordIpcFake::refuse_handshakes(bool refuse) {
  std::lock_guard lock(mutex_);
  refuse_handshakes_ = refuse;
}

// This counts opcode-0 frames from every connection ever served, including those before a restart.
// After 10 s it returns the count even if that is short of `count`.
std::size_t DiscordIpcFake::wait_for_handshakes(std::size_t count) const {
  auto handshakes = [&] {
    return static_cast<std::size_t>(
        std::count_if(frames_.begin(), frames_.end(), [](const IpcFrame& frame) { return frame.opcode == 0; }));
  };
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, std::chrono::seconds(10), [&] { return handshakes() >= count; });
  return handshakes();
}

std::vector<IpcFrame> DiscordIpcFake::frames() const {
  std::lock_guard lock(mutex_);
  return frames_;
}

std::vector<Json> DiscordIpcFake::activities() const {
  // The predicate holds at once, so this returns the current snapshot without waiting.
  return wait_until([](const std::vector<Json>&) { return true; });
}

// A single deadline covers every wakeup, so spurious or unrelated notifications cannot stretch the
// wait past 10 s.
std::vector<Json> DiscordIpcFake::wait_until(const std::function<bool(const std::vector<Json>&)>& done) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::unique_lock lock(mutex_);
  for (;;) {
    std::vector<Json> found;
    for (const IpcFrame& frame : frames_) {
      if (frame.opcode == 1 && payload_text(frame.payload, "cmd") == "SET_ACTIVITY")
        found.push_back(activity_of(frame.payload));
    }
    // The list is rebuilt from all frames on each pass, then checked. On timeout, whatever was
    // found so far is returned.
    if (done(found) || changed_.wait_until(lock, deadline) == std::cv_status::timeout) return found;
  }
}

std::vector<Json> DiscordIpcFake::wait_for_activities(std::size_t count) const {
  return wait_until([count](const std::vector<Json>& found) { return found.size() >= count; });
}

std::vector<Json> DiscordIpcFake::wait_for_details(const std::string& details) const {
  return wait_until([&](const std::vector<Json>& found) {
    return std::any_of(found.begin(), found.end(), [&](const Json& a) { return a.value("details", "") == details; });
  });
}

// Every accepted connection is counted, and stop() never resets the count.
std::size_t DiscordIpcFake::connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

}  // namespace fakes
