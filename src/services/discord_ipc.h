// The desktop chat program's local IPC as rich presence uses it: frames of a u32 little-endian
// opcode, a u32 little-endian length and that many bytes of JSON; a handshake for an application
// id, then SET_ACTIVITY commands, each answered by a frame with the same nonce.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/json.h"
#include "common/result.h"
#include "platform/local_ipc.h"

namespace discord_ipc {

enum class Opcode : std::uint32_t { Handshake = 0, Frame = 1, Close = 2, Ping = 3, Pong = 4 };

struct FrameHeader {
  std::uint32_t opcode = 0;
  std::uint32_t length = 0;
};

// A frame longer than this is refused (the program's answers are a few kilobytes).
inline constexpr std::uint32_t kMaxFrameLength = 1 << 20;

std::string encode_frame(Opcode opcode, const Json& payload);
// The first 8 bytes of a frame.
FrameHeader decode_header(std::string_view header);

struct Frame {
  std::uint32_t opcode = 0;
  Json payload;
};
// One whole frame; a payload that is not JSON or is too long is a failure.
Result<Frame> read_frame(platform::IpcConnection& connection);

Json handshake_payload(std::string_view client_id);
Json set_activity_payload(int pid, const Json& activity, std::string_view nonce);

// One connected rich-presence client; closing is dropping it.
class Client {
 public:
  // Connects to the program and completes the handshake (it answers READY).
  static Result<Client> connect(std::string_view client_id);

  // Sends the activity for this process and waits for its answer; an ERROR answer is a failure.
  Status set_activity(const Json& activity);

 private:
  explicit Client(std::unique_ptr<platform::IpcConnection> connection) : connection_(std::move(connection)) {}
  static Result<Client> handshake(std::unique_ptr<platform::IpcConnection> connection, std::string_view client_id);
  // The next frame that is not a ping (pings are answered on the way).
  Result<Frame> next_answer();

  std::unique_ptr<platform::IpcConnection> connection_;
};

}  // namespace discord_ipc
