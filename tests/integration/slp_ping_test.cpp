// The ping client against a tiny status server on loopback that speaks the real protocol bytes.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

#include "services/slp_ping.h"
#include "support/webdriver.h"

namespace {

using namespace std::chrono_literals;

// Reads bytes from a client socket the way the client writes them.
struct Peer {
  // The connected client socket; the server thread closes it after the script returns, so Peer
  // itself never closes it.
  int fd;
  // Loops on recv because one call may return fewer bytes than asked. The empty string stands both
  // for a closed or failed socket and for a request of zero bytes, so callers cannot tell those
  // apart.
  std::string take(std::size_t size) {
    std::string data(size, '\0');
    std::size_t have = 0;
    while (have < size) {
      ssize_t got = ::recv(fd, data.data() + have, size - have, 0);
      if (got <= 0) return "";
      have += static_cast<std::size_t>(got);
    }
    return data;
  }
  // One framed packet: its id byte and payload.
  std::string packet() {
    // Decodes the VarInt length prefix: seven low bits per byte, lowest group first, and a set
    // high bit means another byte follows. For example 0xAC 0x02 gives 44 + (2 << 7) = 300. At
    // most five bytes are read; if a fifth byte still has its high bit set, the value gathered so
    // far is used.
    std::uint32_t length = 0;
    for (int shift = 0; shift < 35; shift += 7) {
      std::string byte = take(1);
      if (byte.empty()) return "";
      length |= static_cast<std::uint32_t>(byte[0] & 0x7f) << shift;
      if (!(byte[0] & 0x80)) break;
    }
    // The length covers the id byte and the payload, so the returned string starts with the packet
    // id.
    return take(length);
  }
  // MSG_NOSIGNAL keeps a write to a socket the client already closed from raising SIGPIPE and
  // ending the test process; the result is ignored.
  void send_raw(std::string_view bytes) { (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  void send_packet(char id, std::string_view payload) {
    // The frame length counts the id byte plus the payload, matching what packet() reads back.
    std::string body = std::string(1, id) + std::string(payload);
    send_raw(slp_ping::write_varint(static_cast<std::int32_t>(body.size())) + body);
  }
  void send_status(std::string_view json) {
    // A status reply is packet id 0 whose payload is the JSON text behind its own VarInt length.
    send_packet(0, slp_ping::write_varint(static_cast<std::int32_t>(json.size())) + std::string(json));
  }
};

// Accepts one connection and hands it to the script; the handshake it read is kept.
class StatusServer {
 public:
  // The listener is bound before the thread starts, so port() is valid as soon as the constructor
  // returns and the client can connect at once.
  explicit StatusServer(std::function<void(Peer&)> script) : script_(std::move(script)) {
    auto [fd, port] = testkit::listen_on_loopback();
    listener_ = fd;
    port_ = static_cast<std::uint16_t>(port);
    thread_ = std::thread([this] {
      int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      Peer peer{client};
      // The first two packets the client sends are consumed here before the script runs, so a
      // script sees only what follows the request.
      handshake_ = peer.packet();
      request_ = peer.packet();
      script_(peer);
      ::close(client);
    });
  }
  ~StatusServer() {
    // Joining before closing the listener keeps the descriptor open while the thread may still be
    // blocked in accept.
    finish();
    ::close(listener_);
  }
  std::uint16_t port() const { return port_; }
  std::string handshake() {
    // Joining first makes sure the thread has written handshake_ before it is read; calling this
    // while the script still waits on the client would block.
    finish();
    return handshake_;
  }

 private:
  // Shutting the listener down makes an accept that is still waiting return an error, so the join
  // cannot hang when no client ever connected. A second call skips the join because the thread is
  // no longer joinable.
  void finish() {
    ::shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
  }

  std::function<void(Peer&)> script_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
  std::string handshake_, request_;
};

void answer_ping(Peer& peer) {
  std::string ping = peer.packet();
  // Pongs only for the exact ping expected, id 1 with an eight-byte payload. A client that sends
  // other bytes gets no pong and runs into its read time-out.
  if (ping == std::string("\x01ZARNOPIN")) peer.send_packet(1, "ZARNOPIN");
}

TEST(SlpPing, ReadsAStatusAndSendsTheProtocolBytes) {
  StatusServer server([](Peer& peer) {
    peer.send_status(R"({"version": {"name": "§aPaper 1.21.4", "protocol": 769},
                         "players": {"online": 12, "max": 500},
                         "description": {"text": "§6Zarno", "extra": [{"text": "\n §7Ağ "}]},
                         "favicon": "data:image/png;base64,AAAA"})");
    answer_ping(peer);
  });
  // The host is passed with spaces around it; the host in the answer shows that they are trimmed.
  Json answer = slp_ping::ping_minecraft_server("  127.0.0.1 ", server.port());
  EXPECT_EQ(answer["online"], true);
  EXPECT_EQ(answer["host"], "127.0.0.1");
  EXPECT_EQ(answer["port"], server.port());
  EXPECT_EQ(answer["playersOnline"], 12);
  EXPECT_EQ(answer["playersMax"], 500);
  // Colour codes (the section sign and the character after it) are dropped, outer spaces are
  // trimmed, and the newline between text and extra comes back as a bullet separator.
  EXPECT_EQ(answer["motd"], "Zarno • Ağ");
  EXPECT_EQ(answer["versionName"], "Paper 1.21.4");
  EXPECT_EQ(answer["favicon"], "data:image/png;base64,AAAA");
  EXPECT_GE(answer["latencyMs"].get<long long>(), 1);
  EXPECT_FALSE(answer.contains("error"));

  // The explicit length 13 is needed because the literal starts with a NUL: four prefix bytes plus
  // nine host characters. The port follows high byte first, and the handshake ends with the byte
  // 1.
  std::string expected = std::string("\x00\x82\x06\x09" "127.0.0.1", 13);
  expected += static_cast<char>(server.port() >> 8);
  expected += static_cast<char>(server.port() & 0xff);
  expected += '\x01';
  EXPECT_EQ(server.handshake(), expected);
}

// A fractional player count becomes 0 while a negative integer passes through. A description that
// is blank after colour stripping, or JSON that does not parse, gives the default motd. Only a png
// data URI is kept as the favicon, even one with no data.
TEST(SlpPing, OddStatusValuesTakeTheirDefaults) {
  struct Case {
    const char* status;
    long long online;
    const char* motd;
    Json favicon;
  } cases[] = {
      {R"({"players": {"online": 3.5, "max": -5}, "favicon": "data:image/jpeg;base64,AA"})", 0,
       "Çevrimiçi Minecraft Sunucusu", nullptr},
      {R"({"description": "§a  ", "favicon": "data:image/png;base64,"})", 0, "Çevrimiçi Minecraft Sunucusu",
       "data:image/png;base64,"},
      {R"(not json at all)", 0, "Çevrimiçi Minecraft Sunucusu", nullptr},
      {R"({"players": {"online": -5}, "favicon": 7})", -5, "Çevrimiçi Minecraft Sunucusu", nullptr},
  };
  for (const auto& c : cases) {
    std::string status = c.status;
    // The lambda holds status by reference; server is declared after status, so it is destroyed
    // and its thread joined first, and the reference stays valid.
    StatusServer server([&](Peer& peer) {
      peer.send_status(status);
      answer_ping(peer);
    });
    Json answer = slp_ping::ping_minecraft_server("127.0.0.1", server.port());
    EXPECT_EQ(answer["online"], true) << status;
    EXPECT_EQ(answer["playersOnline"], c.online) << status;
    EXPECT_EQ(answer["motd"], c.motd) << status;
    EXPECT_EQ(answer["favicon"], c.favicon) << status;
    EXPECT_EQ(answer["versionName"], "") << status;
  }
}

// Each script misbehaves after the request: it closes, sends a six-byte length VarInt with every
// high bit set, declares 3 MiB, or uses a packet id other than 0. Each still counts as online,
// with the fallback motd and a latency of at least 0 rather than 1.
TEST(SlpPing, ServersThatDoNotAnswerProperlyAreStillOnline) {
  struct Case {
    const char* name;
    std::function<void(Peer&)> script;
  } cases[] = {
      {"closes after the request", [](Peer&) {}},
      {"malformed length VarInt", [](Peer& peer) { peer.send_raw("\xff\xff\xff\xff\xff\xff"); }},
      {"3 MiB packet declared", [](Peer& peer) { peer.send_raw(slp_ping::write_varint(3 * 1024 * 1024)); }},
      {"wrong packet id", [](Peer& peer) { peer.send_packet(5, "x"); }},
  };
  for (const auto& c : cases) {
    StatusServer server(c.script);
    Json answer = slp_ping::ping_minecraft_server("127.0.0.1", server.port());
    EXPECT_EQ(answer["online"], true) << c.name;
    EXPECT_EQ(answer["motd"], "Minecraft Sunucusu") << c.name;
    EXPECT_EQ(answer["playersOnline"], 0) << c.name;
    EXPECT_EQ(answer["versionName"], "") << c.name;
    EXPECT_TRUE(answer["favicon"].is_null()) << c.name;
    EXPECT_GE(answer["latencyMs"].get<long long>(), 0) << c.name;
  }
}

TEST(SlpPing, AStatusWithoutPongWaitsForTheReadTimeOut) {
  std::atomic<bool> done = false;
  StatusServer server([&](Peer& peer) {
    peer.send_status(R"({"description": "Bekleyen"})");
    while (!done) std::this_thread::sleep_for(20ms);
  });
  auto started = std::chrono::steady_clock::now();
  Json answer = slp_ping::ping_minecraft_server("127.0.0.1", server.port());
  // done must be set before server goes out of scope, or the destructor's join would wait forever
  // on the sleeping script.
  done = true;
  // The client gives up only at its read time-out, so the call lasts at least about 2.4 s. The
  // motd still comes from the string description, since the status arrived before the pong was
  // awaited.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 2400ms);
  EXPECT_EQ(answer["motd"], "Bekleyen");
  EXPECT_GE(answer["latencyMs"].get<long long>(), 1);
}

TEST(SlpPing, AServerTricklingItsStatusCannotStretchThePing) {
  // The whole status, a byte every 150 ms: some 16 s if each byte had a time-out of its own.
  StatusServer server([](Peer& peer) {
    // One id byte, one VarInt byte for 100 and 100 spaces make a 102-byte body; with its one-byte
    // length prefix that is 103 single-byte sends.
    std::string body = std::string(1, '\0') + slp_ping::write_varint(100) + std::string(100, ' ');
    std::string packet = slp_ping::write_varint(static_cast<std::int32_t>(body.size())) + body;
    for (char byte : packet) {
      if (::send(peer.fd, &byte, 1, MSG_NOSIGNAL) != 1) return;  // the client has given up
      std::this_thread::sleep_for(150ms);
    }
  });
  auto started = std::chrono::steady_clock::now();
  Json answer = slp_ping::ping_minecraft_server("127.0.0.1", server.port());
  // Staying under 8 s shows that one deadline bounds the whole status read; the incomplete status
  // gives the fallback motd.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 8s);
  EXPECT_EQ(answer["online"], true);
  EXPECT_EQ(answer["motd"], "Minecraft Sunucusu");
}

TEST(SlpPing, BadAddressesAndClosedPortsAreOffline) {
  // A blank host or a 254-character one is rejected before any connection is made, with latency
  // -1.
  std::string long_host(254, 'a');
  for (const std::string& host : {std::string("   "), long_host}) {
    Json answer = slp_ping::ping_minecraft_server(host, 25565);
    EXPECT_EQ(answer["online"], false);
    EXPECT_EQ(answer["error"], "Geçersiz sunucu adresi");
    EXPECT_EQ(answer["latencyMs"], -1);
  }

  // free_loopback_port yields a port nothing listens on, so the connect is refused; an offline
  // answer carries no motd key.
  Json refused = slp_ping::ping_minecraft_server("127.0.0.1", static_cast<std::uint16_t>(testkit::free_loopback_port()));
  EXPECT_EQ(refused["online"], false);
  EXPECT_EQ(refused["latencyMs"], -1);
  EXPECT_EQ(refused["error"], "sunucu bağlantıyı reddetti");  // beside a Turkish status, never the system's English
  EXPECT_FALSE(refused.contains("motd"));
}

}  // namespace
