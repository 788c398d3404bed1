/*
 * Asks a game server for its status over one TCP connection and turns the reply into a JSON answer
 * for the page. ping_minecraft_server resolves and connects, frames a handshake and a status
 * request with send_packet, reads the status packet with read_packet, then times a second ping
 * exchange for the latency. Each packet is a VarInt length, then a VarInt id, then the payload,
 * built and parsed by write_varint and read_varint. The status JSON is read leniently and reduced
 * to player counts, a version name, a one-line MOTD without formatting codes and an optional PNG
 * favicon.
 */
#include "services/slp_ping.h"

#include <chrono>

#include "common/clock.h"
#include "common/text.h"

namespace slp_ping {

namespace {

using namespace std::chrono_literals;

constexpr std::int32_t kProtocolVersion = 770;
// Longest host name accepted; empty or longer names fail before any address lookup.
constexpr std::size_t kMaxHostBytes = 253;
// A declared packet length outside 1 to this many bytes is rejected before its body is read.
constexpr std::int32_t kMaxPacketBytes = 2 * 1024 * 1024;
constexpr std::uint32_t kMaxStatusBytes = 1024 * 1024;
// Bounds the connect, the socket reads and writes, and each whole packet read.
constexpr auto kTimeout = 2500ms;

long long elapsed_ms(clocks::SteadyTime since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clocks::steady_now() - since).count();
}

Json base_answer(const std::string& host, std::uint16_t port, bool online, long long latency) {
  return Json{{"online", online}, {"host", host}, {"port", port}, {"latencyMs", latency}};
}

Json failure(const std::string& host, std::uint16_t port, const std::string& error) {
  // A latency of -1 marks every failure answer; successful answers carry at least 1.
  Json answer = base_answer(host, port, false, -1);
  answer["error"] = error;
  return answer;
}

// Layout: VarInt protocol version, VarInt host length, host bytes, the port as two bytes with the
// high byte first (25565 gives 0x63 0xDD), and a final VarInt 1 that asks for the status exchange
// the empty 0x00 packet then starts.
std::string handshake(const std::string& host, std::uint16_t port) {
  std::string payload = write_varint(kProtocolVersion);
  payload += write_varint(static_cast<std::int32_t>(host.size()));
  payload += host;
  payload += static_cast<char>(port >> 8);
  payload += static_cast<char>(port & 0xff);
  payload += write_varint(1);
  return payload;
}

// The JSON text of a status payload; an empty object when it cannot be read.
Json status_of(std::string_view payload) {
  auto count = read_varint(payload);
  // A negative length turns into a huge unsigned value here, so it fails the size check and gives
  // the empty object too.
  if (!count.ok() || static_cast<std::uint32_t>(*count) > kMaxStatusBytes) return Json::object();
  // substr clips to the bytes actually present, so a length larger than the payload reads only
  // what is there.
  std::string text = text::to_valid_utf8(payload.substr(0, static_cast<std::uint32_t>(*count)));
  auto status = json_io::parse_lenient(text);
  return status ? *status : Json::object();
}

long long integer_at(const Json& status, const char* pointer) {
  Json::json_pointer at(pointer);
  // Missing keys, non-objects, floats, strings and other non-integers all read as 0.
  if (!status.is_object() || !status.contains(at)) return 0;
  const Json& value = status.at(at);
  if (value.is_number_unsigned()) {
    auto number = value.get<std::uint64_t>();
    // Unsigned values above INT64_MAX become 0 instead of wrapping to a negative count.
    return number <= static_cast<std::uint64_t>(INT64_MAX) ? static_cast<long long>(number) : 0;
  }
  return value.is_number_integer() ? value.get<long long>() : 0;
}

Json answer_from_status(const std::string& host, std::uint16_t port, long long latency, const Json& status) {
  Json answer = base_answer(host, port, true, latency);
  answer["playersOnline"] = integer_at(status, "/players/online");
  answer["playersMax"] = integer_at(status, "/players/max");
  Json::json_pointer version("/version/name");
  bool has_version = status.is_object() && status.contains(version) && status.at(version).is_string();
  answer["versionName"] = has_version ? strip_mc_formatting(status.at(version).get<std::string>()) : "";
  std::string motd = status.is_object() && status.contains("description") ? flatten_motd(status["description"]) : "";
  // An empty or missing description falls back to a fixed default MOTD text.
  answer["motd"] = motd.empty() ? "Çevrimiçi Minecraft Sunucusu" : motd;
  const Json* favicon = status.is_object() && status.contains("favicon") ? &status["favicon"] : nullptr;
  // The favicon is kept only as a PNG data URL string; anything else becomes null.
  bool png = favicon && favicon->is_string() && favicon->get<std::string>().starts_with("data:image/png;base64,");
  answer["favicon"] = png ? *favicon : Json(nullptr);
  return answer;
}

}  // namespace

std::string write_varint(std::int32_t value) {
  // Seven bits at a time, lowest first, with 0x80 set on each byte that has more to follow: 300
  // gives 0xAC 0x02. Negative values, cast to unsigned, always take five bytes.
  auto bits = static_cast<std::uint32_t>(value);
  std::string out;
  do {
    auto group = static_cast<unsigned char>(bits & 0x7f);
    bits >>= 7;
    out += static_cast<char>(bits ? group | 0x80 : group);
  } while (bits);
  return out;
}

Result<std::int32_t> read_varint(std::string_view& cursor) {
  std::uint32_t value = 0;
  // At most five bytes are read; the cursor has already moved past the consumed bytes when it
  // fails.
  for (int index = 0; index < 5; ++index) {
    if (cursor.empty()) return fail("VarInt ended early");
    auto byte = static_cast<unsigned char>(cursor.front());
    cursor.remove_prefix(1);
    value |= static_cast<std::uint32_t>(byte & 0x7f) << (7 * index);
    if (!(byte & 0x80)) return static_cast<std::int32_t>(value);
  }
  return fail("VarInt too big");
}

Status send_packet(platform::TcpConnection& connection, std::uint8_t id, std::string_view payload) {
  // The length prefix counts the id byte too, so the empty status request goes out as 0x01 0x00.
  std::string body(1, static_cast<char>(id));
  body += payload;
  return connection.write_all(write_varint(static_cast<std::int32_t>(body.size())) + body);
}

Result<Packet> read_packet(platform::TcpConnection& connection) {
  // One time-out for the whole packet, not for each of its bytes.
  connection.limit_reads_to(kTimeout);
  std::uint32_t length = 0;
  for (int index = 0;; ++index) {
    auto byte = connection.read_exact(1);
    if (!byte.ok()) return byte.take_error();
    // The sixth byte is read before this check, so a sixth length byte with nothing behind it
    // reports the read error instead.
    if (index == 5) return fail("VarInt too big");
    auto bits = static_cast<unsigned char>((*byte)[0]);
    length |= static_cast<std::uint32_t>(bits & 0x7f) << (7 * index);
    if (!(bits & 0x80)) break;
  }
  auto signed_length = static_cast<std::int32_t>(length);
  // Declared lengths of 0x80000000 or more turn negative after the cast and fail here with the
  // other out-of-range values.
  if (signed_length < 1 || signed_length > kMaxPacketBytes) {
    return fail("Invalid packet length: " + std::to_string(signed_length));
  }
  auto body = connection.read_exact(static_cast<std::size_t>(signed_length));
  if (!body.ok()) return body.take_error();
  std::string_view cursor = *body;
  // The id is a VarInt at the start of the body; everything after it is the payload.
  auto id = read_varint(cursor);
  if (!id.ok()) return id.take_error();
  return Packet{*id, std::string(cursor)};
}

// Appends strings, walks arrays in order and takes an object's "text" before its "extra"; numbers,
// booleans and null add nothing.
void flatten_motd_inner(const Json& value, std::string& out) {
  if (value.is_string()) {
    out += value.get<std::string>();
  } else if (value.is_array()) {
    for (const auto& element : value) flatten_motd_inner(element, out);
  } else if (value.is_object()) {
    if (auto text = value.find("text"); text != value.end() && text->is_string()) out += text->get<std::string>();
    if (auto extra = value.find("extra"); extra != value.end()) flatten_motd_inner(*extra, out);
  }
}

std::string flatten_motd(const Json& description) {
  std::string flat;
  flatten_motd_inner(description, flat);
  std::string joined;
  // Lines are split after stripping codes, trimmed, blank ones dropped and the rest joined with a
  // bullet: a flattened "A\n\n B" becomes "A • B".
  for (const auto& line : text::split(strip_mc_formatting(flat), '\n')) {
    std::string_view trimmed = text::trim(line);
    if (trimmed.empty()) continue;
    if (!joined.empty()) joined += " \u2022 ";
    joined += trimmed;
  }
  return joined;
}

std::string strip_mc_formatting(std::string_view text) {
  static constexpr std::string_view kSection = "\u00a7";
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    // A section sign removes itself and the whole UTF-8 character after it, so "§aHi" gives "Hi";
    // a trailing lone sign is dropped.
    if (text.substr(at, kSection.size()) == kSection) {
      at += kSection.size();
      if (at < text.size()) at += text::utf8_char_length(text, at);
      continue;
    }
    out += text[at++];
  }
  return out;
}

Json ping_minecraft_server(const std::string& raw_host, std::uint16_t port) {
  std::string host(text::trim(raw_host));
  if (host.empty() || host.size() > kMaxHostBytes) return failure(host, port, "Geçersiz sunucu adresi");
  auto address = platform::resolve_first_address(host, port);
  if (!address.ok()) return failure(host, port, "Sunucu adresi çözümlenemedi");

  clocks::SteadyTime connect_started = clocks::steady_now();
  auto connected = platform::connect_tcp(*address, kTimeout);
  if (!connected.ok()) return failure(host, port, connected.error());
  // Connect time is the fallback latency when the ping exchange fails.
  long long connect_ms = elapsed_ms(connect_started);
  auto& connection = **connected;
  connection.set_timeouts(kTimeout, kTimeout);
  connection.set_no_delay();

  Status sent = send_packet(connection, 0x00, handshake(host, port));
  if (sent.ok()) sent = send_packet(connection, 0x00, "");
  if (!sent.ok()) return failure(host, port, sent.error());

  auto response = read_packet(connection);
  // A server that accepted the connection but gave no usable status still counts as online, with
  // zeros and a fixed MOTD.
  if (!response.ok() || response->id != 0) {
    Json answer = base_answer(host, port, true, connect_ms);
    answer.update({{"playersOnline", 0}, {"playersMax", 0}, {"motd", "Minecraft Sunucusu"}, {"versionName", ""},
                   {"favicon", nullptr}});
    return answer;
  }
  Json status = status_of(response->payload);

  clocks::SteadyTime ping_started = clocks::steady_now();
  long long latency = connect_ms;
  // Eight payload bytes are sent; any packet that reads back ends the timing, and on failure the
  // connect time stays.
  if (send_packet(connection, 0x01, "ZARNOPIN").ok() && read_packet(connection).ok()) {
    latency = elapsed_ms(ping_started);
  }
  return answer_from_status(host, port, std::max(latency, 1LL), status);
}

}  // namespace slp_ping
