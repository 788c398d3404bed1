/*
 * Speaks Discord's local IPC protocol. Each frame is an 8-byte header of two little-endian 32-bit
 * values, opcode then body length, followed by a JSON body. A Client handshakes once when it
 * connects and must receive a READY dispatch. set_activity then sends a command tagged with a
 * random nonce and reads frames until one echoes that nonce. Every read goes through next_answer,
 * which answers pings itself.
 */
#include "services/discord_ipc.h"

#include "common/text.h"
#include "platform/file_system.h"

namespace discord_ipc {

namespace {

constexpr auto kIoTimeout = std::chrono::seconds(5);
// Dispatches the program may send between a command and its answer.
constexpr int kMaxFramesPerAnswer = 16;

void put_u32(std::string& out, std::uint32_t value) {
  // Writes the low byte first, so 0x01020304 appends the bytes 04 03 02 01.
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

std::uint32_t get_u32(std::string_view bytes) {
  std::uint32_t value = 0;
  // Starts at byte 3 and shifts each byte up, which undoes put_u32; the view must hold at least
  // four bytes.
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
  return value;
}

std::string text_at(const Json& payload, const char* key) {
  return payload.is_object() && payload.contains(key) && payload[key].is_string() ? payload[key].get<std::string>()
                                                                                  : "";
}

// The program's words for why it closed or refused.
std::string refusal_text(const Json& payload) {
  // Takes data.message when a "data" member exists, else a top-level "message", else a fixed
  // refusal text.
  const Json* data = payload.is_object() && payload.contains("data") ? &payload["data"] : &payload;
  std::string message = text_at(*data, "message");
  return message.empty() ? "Discord isteği reddetti." : message;
}

}  // namespace

std::string encode_frame(Opcode opcode, const Json& payload) {
  const std::string body = json_io::dump(payload);
  std::string frame;
  put_u32(frame, static_cast<std::uint32_t>(opcode));
  put_u32(frame, static_cast<std::uint32_t>(body.size()));
  return frame + body;
}

FrameHeader decode_header(std::string_view header) {
  return FrameHeader{get_u32(header.substr(0, 4)), get_u32(header.substr(4, 4))};
}

Result<Frame> read_frame(platform::IpcConnection& connection) {
  auto header_bytes = connection.read_exact(8);
  if (!header_bytes) return header_bytes.take_error();
  const FrameHeader header = decode_header(*header_bytes);
  // The length is checked before the body is read, so an oversized header fails without a read of
  // that size.
  if (header.length > kMaxFrameLength) return fail("Discord IPC çerçevesi çok uzun.");
  auto body = connection.read_exact(header.length);
  if (!body) return body.take_error();
  auto payload = json_io::parse_lenient(*body);
  if (!payload) return fail("Discord IPC çerçevesi JSON değil.");
  return Frame{header.opcode, std::move(*payload)};
}

Json handshake_payload(std::string_view client_id) { return Json{{"v", 1}, {"client_id", client_id}}; }

Json set_activity_payload(int pid, const Json& activity, std::string_view nonce) {
  return Json{{"cmd", "SET_ACTIVITY"}, {"args", {{"pid", pid}, {"activity", activity}}}, {"nonce", nonce}};
}

Result<Client> Client::connect(std::string_view client_id) {
  auto connection = platform::connect_discord_ipc(kIoTimeout);
  if (!connection) return connection.take_error();
  return handshake(std::move(*connection), client_id);
}

Result<Client> Client::handshake(std::unique_ptr<platform::IpcConnection> connection, std::string_view client_id) {
  Client client(std::move(connection));
  if (auto sent = client.connection_->write_all(encode_frame(Opcode::Handshake, handshake_payload(client_id))); !sent) {
    return sent.take_error();
  }
  auto answer = client.next_answer();
  if (!answer) return answer.take_error();
  // Any frame other than a Frame whose evt is READY, a Close included, fails with the program's
  // own message.
  if (answer->opcode != static_cast<std::uint32_t>(Opcode::Frame) || text_at(answer->payload, "evt") != "READY") {
    return fail(refusal_text(answer->payload));
  }
  return client;
}

Status Client::set_activity(const Json& activity) {
  const std::string nonce = text::random_uuid();
  auto sent = connection_->write_all(
      encode_frame(Opcode::Frame, set_activity_payload(platform::current_process_id(), activity, nonce)));
  if (!sent) return sent;
  // Frames that do not echo the nonce count as unrelated dispatches, and up to 16 are skipped; a
  // Close ends the wait at once.
  for (int i = 0; i < kMaxFramesPerAnswer; ++i) {
    auto answer = next_answer();
    if (!answer) return answer.take_error();
    if (answer->opcode == static_cast<std::uint32_t>(Opcode::Close)) return fail(refusal_text(answer->payload));
    if (text_at(answer->payload, "nonce") != nonce) continue;
    // The frame that echoes the nonce means success unless its evt is ERROR.
    if (text_at(answer->payload, "evt") == "ERROR") return fail(refusal_text(answer->payload));
    return ok_status();
  }
  return fail("Discord etkinliği yanıtlamadı.");
}

Result<Frame> Client::next_answer() {
  for (;;) {
    auto frame = read_frame(*connection_);
    // A read error or any frame other than a Ping is returned. A Ping gets a Pong with the same
    // payload, and reading goes on.
    if (!frame || frame->opcode != static_cast<std::uint32_t>(Opcode::Ping)) return frame;
    if (auto pong = connection_->write_all(encode_frame(Opcode::Pong, frame->payload)); !pong) return pong.take_error();
  }
}

}  // namespace discord_ipc
