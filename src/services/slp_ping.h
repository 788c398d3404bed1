// Minecraft Java Edition Server List Ping: asks a game server for its status and round-trip time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "common/json.h"
#include "common/result.h"
#include "platform/tcp_client.h"

namespace slp_ping {

// {"online", "host", "port", "latencyMs", ...}; never fails, failures are values inside the object.
Json ping_minecraft_server(const std::string& host, std::uint16_t port);

// Frames id and payload as one packet and writes it at once.
Status send_packet(platform::TcpConnection& connection, std::uint8_t id, std::string_view payload);

struct Packet {
  std::int32_t id = 0;
  std::string payload;
};
// Gives up when the whole packet has not come within the read time-out.
Result<Packet> read_packet(platform::TcpConnection& connection);

// Reads one VarInt at the cursor and moves the cursor past it.
Result<std::int32_t> read_varint(std::string_view& cursor);
std::string write_varint(std::int32_t value);

std::string flatten_motd(const Json& description);
void flatten_motd_inner(const Json& value, std::string& out);
std::string strip_mc_formatting(std::string_view text);

}  // namespace slp_ping
