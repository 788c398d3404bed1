// The local API over real loopback connections: the frame, the gate, the limits and the status routes.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <set>
#include <stdexcept>
#include <thread>

#include "common/network_config.h"
#include "core/config.h"
#include "core/config_accounts.h"
#include "server_api/embedded_server.h"
#include "server_api/launcher_accounts.h"
#include "support/local_api_db.h"
#include "support/test_support.h"

namespace {

using namespace std::chrono_literals;

struct LocalApi : ::testing::Test {
  testkit::ScopedHome home;
  // The database routes find no database: port 1 on loopback refuses at once.
  testkit::ScopedEnv db_host{"DB_HOST", "127.0.0.1"};
  testkit::ScopedEnv db_port{"DB_PORT", "1"};
  testkit::ScopedEnv db_ssl{"DB_SSL", "false"};
  RunningGameSlot game = make_running_game_slot();
  std::uint16_t port = 0;

  void SetUp() override {
    auto bound = server_api::start_embedded_server_on(0, DiscordRpcHandle::start(), [](const std::string&, const Json&) {},
                                                      [](WindowAction) {}, game);
    ASSERT_TRUE(bound);
    port = bound->api;
  }

  httplib::Client client() const {
    httplib::Client c("127.0.0.1", port);
    c.set_connection_timeout(3);
    c.set_read_timeout(5);
    c.set_url_encode(false);  // targets go out exactly as written
    return c;
  }
};

Json body_of(const httplib::Result& answer) { return Json::parse(answer->body); }

// Sends a GET with no body, or a POST with "{}", to every entry of the route table. It checks that
// each gets an answer that is not the generic 404 body and carries the JSON content type, except
// the two named paths.
TEST_F(LocalApi, EveryRouteOfTheTableAnswers) {
  auto c = client();
  std::set<std::string_view> paths;
  int gets = 0, posts = 0;
  for (const auto& route : server_api::all_routes()) {
    std::string path(route.path);
    // POST routes get an empty JSON object, so a handler that parses its body gets valid JSON.
    auto answer = route.method == server_api::HttpMethod::Get ? c.Get(path) : c.Post(path, "{}", "application/json");
    ASSERT_TRUE(answer) << path;
    // Media control answers 404 of its own when no player runs.
    EXPECT_NE(answer->body, R"({"message":"Not found","success":false})") << path;
    // The video page and the cover image are the only answers that are not JSON.
    if (path != "/ytplayer" && path != "/api/client/media/cover") {
      EXPECT_EQ(answer->get_header_value("Content-Type"), "application/json; charset=utf-8") << path;
    }
    (route.method == server_api::HttpMethod::Get ? gets : posts)++;
    paths.insert(route.path);
  }
  // 17 GETs plus 24 POSTs make 41 table entries but only 39 distinct paths, so two paths appear
  // twice. Any change to the route table must update all three counts.
  EXPECT_EQ(gets, 17);
  EXPECT_EQ(posts, 24);
  EXPECT_EQ(paths.size(), 39u);
}

// Near misses of real routes must all fall to the same JSON 404: a trailing slash, changed case,
// the wrong method, unknown methods and an encoded slash.
TEST_F(LocalApi, AnythingOutsideTheTableIsAJson404) {
  struct Case {
    const char* method;
    const char* target;
  };
  const Case cases[] = {
      {"GET", "/nothing"},      {"GET", "/health/"},       {"GET", "/HEALTH"},    {"GET", "/api/shoutbox/"},
      {"POST", "/health"},      {"GET", "/api/auth/login"}, {"PUT", "/health"},    {"DELETE", "/health"},
      {"GET", "/api%2Fnews"},   {"POST", "/api/web/status"},
  };
  auto c = client();
  for (const auto& m : cases) {
    httplib::Request req;
    req.method = m.method;
    req.path = m.target;
    // send() with a hand-built request lets PUT and DELETE go out under their own method names.
    auto answer = c.send(req);
    ASSERT_TRUE(answer) << m.method << " " << m.target;
    EXPECT_EQ(answer->status, 404) << m.method << " " << m.target;
    EXPECT_EQ(answer->body, R"({"message":"Not found","success":false})") << m.method << " " << m.target;
    // The CORS methods header is present even on a 404.
    EXPECT_EQ(answer->get_header_value("Access-Control-Allow-Methods"), "GET, POST, OPTIONS");
  }
  // HEAD is not matched to the GET route of the same path.
  auto head = c.Head("/health");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 404);
  // Matching ignores the query string, so "/health?x=1" still reaches "/health".
  auto with_query = c.Get("/health?x=1");
  ASSERT_TRUE(with_query);
  EXPECT_EQ(with_query->status, 200);
}

// Three preflights go to a plain route and to a web route. The allowed site gets 204 with the full
// CORS set. A request without Origin gets 204 with no grant. A foreign origin gets 403.
TEST_F(LocalApi, PreflightGrantsCorsOnlyToAllowedOrigins) {
  auto c = client();
  const std::string site(network_config::web_origin());
  for (const char* path : {"/health", "/api/web/launch"}) {
    auto allowed = c.Options(path, httplib::Headers{{"Origin", site}});
    ASSERT_TRUE(allowed);
    EXPECT_EQ(allowed->status, 204) << path;
    EXPECT_EQ(allowed->body, "");
    // A 204 carries no body, so it has no content type either.
    EXPECT_FALSE(allowed->has_header("Content-Type"));
    EXPECT_EQ(allowed->get_header_value("Access-Control-Allow-Origin"), site);
    EXPECT_EQ(allowed->get_header_value("Vary"), "Origin");
    EXPECT_EQ(allowed->get_header_value("Access-Control-Allow-Methods"), "GET, POST, OPTIONS");
    EXPECT_EQ(allowed->get_header_value("Access-Control-Allow-Headers"), "Content-Type");
    EXPECT_EQ(allowed->get_header_value("Access-Control-Allow-Private-Network"), "true");

    auto without_origin = c.Options(path);
    ASSERT_TRUE(without_origin);
    EXPECT_EQ(without_origin->status, 204);
    EXPECT_FALSE(without_origin->has_header("Access-Control-Allow-Origin"));
    EXPECT_FALSE(without_origin->has_header("Access-Control-Allow-Private-Network"));

    auto foreign = c.Options(path, httplib::Headers{{"Origin", "https://evil.example"}});
    ASSERT_TRUE(foreign);
    EXPECT_EQ(foreign->status, 403);
    EXPECT_FALSE(foreign->has_header("Access-Control-Allow-Origin"));
    EXPECT_FALSE(foreign->has_header("Access-Control-Allow-Private-Network"));
  }
  // A custom-scheme origin is also allowed, and on an ordinary GET it is echoed back in
  // Allow-Origin.
  auto app = c.Get("/health", httplib::Headers{{"Origin", "zarevuvo://localhost"}});
  ASSERT_TRUE(app);
  EXPECT_EQ(app->status, 200);
  EXPECT_EQ(app->get_header_value("Access-Control-Allow-Origin"), "zarevuvo://localhost");
}

// The gate checks three things. The Host header must name loopback with the server's own port. A
// present Origin must be allowed. Sec-Fetch-Site "cross-site" passes only when the Origin is the
// allowed site.
TEST_F(LocalApi, GateRefusesOtherHostsAndSites) {
  auto c = client();
  const std::string here = "127.0.0.1:" + std::to_string(port);
  struct Case {
    httplib::Headers headers;
    int status;
  };
  const Case cases[] = {
      {{{"Host", "evil.example:" + std::to_string(port)}}, 403},
      {{{"Host", "127.0.0.1:1"}}, 403},
      {{{"Host", "localhost:" + std::to_string(port)}}, 200},
      {{{"Host", here}, {"Origin", "https://evil.example"}}, 403},
      {{{"Host", here}, {"Origin", "null"}}, 403},
      {{{"Host", here}, {"Sec-Fetch-Site", "cross-site"}}, 403},
      {{{"Host", here}, {"Origin", std::string(network_config::web_origin())}, {"Sec-Fetch-Site", "cross-site"}}, 200},
  };
  for (const auto& gate_case : cases) {
    auto answer = c.Get("/health", gate_case.headers);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, gate_case.status) << gate_case.headers.begin()->second;
  }
}

// Only the decoded name matches the signed-in "Ali Veli": '+' stays itself, a bad escape stays as sent.
TEST_F(LocalApi, QueryIsReadFromTheRawTarget) {
  // The test signs in "Ali Veli" and then asks for that profile in three spellings.
  testkit::sign_in("Ali Veli");
  auto c = client();
  const std::pair<const char*, bool> cases[] = {{"/api/survival/profile?username=Ali+Veli", false},
                                                {"/api/survival/profile?username=Ali%20Veli", true},
                                                {"/api/survival/profile?username=%C3", false}};
  for (const auto& [target, signed_in] : cases) {
    auto answer = c.Get(target);
    ASSERT_TRUE(answer);
    // Only whether the guard refused (403) is compared. What a request that passes the guard gets
    // is left open.
    EXPECT_EQ(answer->status == 403, !signed_in) << target;
  }
}

// Each case checks one guard outcome. A missing name or an all-blank name gets 400 even with an
// online session, which shows the name is checked before the session. An offline active account
// gets 403 with offlineBlocked and the route's own empty fields.
TEST_F(LocalApi, GuardsCheckTheNameThenTheSession) {
  const char* const profile_text = "Profil sistemi çevrimdışı modda devre dışıdır. Zarno Resmi Hesabı ile giriş yapın.";
  struct Case {
    const char* target;
    bool online;
    int status;
    Json body;
  };
  const Case cases[] = {
      {"/api/survival/profile", true, 400, {{"success", false}, {"message", "Geçersiz kullanıcı adı."}}},
      {"/api/profile/server-stats?username=%20%20", true, 400,
       {{"success", false}, {"message", "Geçersiz kullanıcı adı."}}},
      {"/api/leaderos/profile?username=ali", false, 403,
       {{"success", false}, {"offlineBlocked", true}, {"message", "Profil sistemi çevrimdışı modda devre dışıdır."}}},
      {"/api/survival/profile?username=ali", false, 403,
       {{"success", false}, {"offlineBlocked", true}, {"synced", false}, {"message", profile_text}}},
      {"/api/survival/leaderboards", false, 403,
       {{"success", false},
        {"offlineBlocked", true},
        {"entries", Json::array()},
        {"message", "Profil ve sıralama sistemi çevrimdışı modda devre dışıdır."}}},
      {"/api/profile/server-stats?username=ali", false, 403,
       {{"success", false}, {"offlineBlocked", true}, {"servers", Json::array()}, {"message", profile_text}}},
  };
  auto c = client();
  for (const auto& guard_case : cases) {
    // Online cases sign in. Offline cases write a store whose active user "ali" has no saved
    // account.
    if (guard_case.online) testkit::sign_in("ali");
    else testkit::write_file(home.data_root() / "saved-accounts.json", R"({"activeUsername": "ali", "accounts": []})");
    auto answer = c.Get(guard_case.target);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, guard_case.status) << guard_case.target;
    EXPECT_EQ(body_of(answer), guard_case.body) << guard_case.target;
  }
  // Leaderboards: a valid name is judged by its own session, without one the active session decides.
  testkit::sign_in("ali");
  // With "ali" signed in, a different valid name ("veli") is judged by its own session and is
  // refused. The upper-case "ALI" passes. A blank name falls back to the active session and
  // passes.
  for (const auto& [target, status_403] : {std::pair{"/api/survival/leaderboards?username=veli", true},
                                           std::pair{"/api/survival/leaderboards?username=ALI", false},
                                           std::pair{"/api/survival/leaderboards?username=%20", false}}) {
    auto answer = c.Get(target);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status == 403, status_403) << target;
  }
}

// Over HTTP the profile route is guarded: with nobody signed in it answers 403. The in-process
// call answers 200 without offlineBlocked. It still rejects a 33-character name with 400.
TEST_F(LocalApi, TheRoleLookupReadsAnyProfileInProcessWithoutTheGuard) {
  auto guarded = client().Get("/api/leaderos/profile?username=ali");
  ASSERT_TRUE(guarded);
  EXPECT_EQ(guarded->status, 403);
  auto lookup = server_api::launcher_accounts().profile("ali");
  EXPECT_EQ(lookup.status, 200);
  EXPECT_EQ(lookup.body.value("offlineBlocked", false), false);
  EXPECT_EQ(server_api::launcher_accounts().profile(std::string(33, 'a')).status, 400);
}

TEST_F(LocalApi, AnEscapingHandlerIsAnswered500AndTheServerCarriesOn) {
  // The sign-on prompt shows the window first: a window that throws escapes the route.
  auto bound = server_api::start_embedded_server_on(0, DiscordRpcHandle::start(), [](const std::string&, const Json&) {},
                                                    [](WindowAction) { throw std::runtime_error("boom"); }, game);
  ASSERT_TRUE(bound);
  httplib::Client c("127.0.0.1", bound->api);
  c.set_connection_timeout(3);
  c.set_read_timeout(5);
  // Three failing calls in a row, then a health check, show that a thrown handler does not stop
  // the server from answering later requests.
  for (int i = 0; i < 3; ++i) {
    auto failed = c.Post("/api/web/sso", "{}", "application/json");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 500);
    EXPECT_EQ(body_of(failed)["success"], false);
  }
  auto health = c.Get("/health");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
}

// Head and Content-Length body arrived (a kept-alive connection is not closed after an answer).
bool whole_answer(const std::string& answer) {
  auto head_end = answer.find("\r\n\r\n");
  if (head_end == std::string::npos) return false;
  auto length_at = answer.find("Content-Length: ");
  // When no Content-Length appears before the blank line, the head alone is the whole answer.
  if (length_at == std::string::npos || length_at > head_end) return true;
  // 16 is the length of "Content-Length: ". For example, a head ending at offset 100 with length
  // 13 needs at least 100 + 4 + 13 = 117 bytes.
  std::size_t length = std::stoul(answer.substr(length_at + 16));
  return answer.size() >= head_end + 4 + length;
}

// A raw exchange on one loopback connection: the request head goes out first, then the body (from a
// thread of its own, send errors ignored), and one answer is read.
std::string raw_exchange(std::uint16_t port, const std::string& head, const std::vector<std::string>& body_pieces) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A failed connect returns an empty string, which fails every starts_with check of the callers.
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (fd >= 0) ::close(fd);
    return "";
  }
  // The 5 s receive timeout ends the read loop when the server never answers.
  timeval timeout{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
  // The body goes out from its own thread so that a server that answers early and stops reading
  // cannot block the test in send. MSG_NOSIGNAL turns a closed peer into an error instead of
  // SIGPIPE.
  std::thread writer([&] {
    for (const auto& piece : body_pieces) {
      if (::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL) < 0) break;
    }
  });
  std::string answer;
  char buffer[4096];
  for (long got; !whole_answer(answer) && (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  ::shutdown(fd, SHUT_RDWR);
  writer.join();
  ::close(fd);
  return answer;
}

TEST_F(LocalApi, LargeAndCompressedBodiesAreRefused) {
  const std::string head = "POST /api/web/deeplink HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                           "\r\nContent-Type: application/json\r\n";
  // A declared 2 MiB body is refused before a byte of it is read.
  std::string declared = raw_exchange(port, head + "Content-Length: 2097152\r\n\r\n", {});
  EXPECT_TRUE(declared.starts_with("HTTP/1.1 413")) << declared;
  EXPECT_NE(declared.find(R"("success":false)"), std::string::npos);

  // Without a declared length the limit holds while reading.
  std::vector<std::string> chunks(32, "10000\r\n" + std::string(0x10000, ' ') + "\r\n");
  chunks.push_back("0\r\n\r\n");
  std::string chunked = raw_exchange(port, head + "Transfer-Encoding: chunked\r\n\r\n", chunks);
  EXPECT_TRUE(chunked.starts_with("HTTP/1.1 413")) << chunked;

  auto c = client();
  // Any Content-Encoding is refused with 415, in upper or lower case, whatever the bytes are.
  for (const char* encoding : {"gzip", "deflate", "br", "GZIP"}) {
    auto compressed = c.Post("/api/web/deeplink", httplib::Headers{{"Content-Encoding", encoding}},
                             std::string("\x1f\x8b\x08\x00", 4), "application/json");
    ASSERT_TRUE(compressed) << encoding;
    EXPECT_EQ(compressed->status, 415) << encoding;
  }
  // A small plain body still gets 200, which shows the refusals above come from size and encoding
  // alone.
  auto small = c.Post("/api/web/deeplink", R"({"uri": "zarno://open"})", "application/json");
  ASSERT_TRUE(small);
  EXPECT_EQ(small->status, 200);
}

// A request line that cannot be parsed (400) and a 9000-character target (414) are refused before
// any route runs. Both must still come back with the JSON content type and a success:false body.
TEST_F(LocalApi, RequestsTheLibraryRefusesStillGetJson) {
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  struct Case {
    std::string request;
    const char* status_line;
  };
  const Case cases[] = {
      {"NONSENSE\r\n\r\n", "HTTP/1.1 400"},
      {"GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 414"},
  };
  for (const auto& c : cases) {
    std::string answer = raw_exchange(port, c.request, {});
    EXPECT_TRUE(answer.starts_with(c.status_line)) << answer.substr(0, 200);
    EXPECT_NE(answer.find("Content-Type: application/json; charset=utf-8"), std::string::npos) << answer.substr(0, 200);
    EXPECT_NE(answer.find(R"("success":false)"), std::string::npos) << answer.substr(0, 200);
  }
}

// Raw loopback connections that send nothing, or a header line now and then.
class HeldSockets {
 public:
  // Connections that fail are dropped, so size() can be below count. Callers assert on it.
  HeldSockets(std::uint16_t port, int count) {
    for (int i = 0; i < count; ++i) {
      int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(port);
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        fds_.push_back(fd);
      } else if (fd >= 0) {
        ::close(fd);
      }
    }
  }
  ~HeldSockets() {
    for (int fd : fds_) ::close(fd);
  }
  std::size_t size() const { return fds_.size(); }
  // Sends to at most the first count sockets, ignoring send errors.
  void send_to_first(std::size_t count, std::string_view bytes) {
    for (std::size_t i = 0; i < count && i < fds_.size(); ++i) ::send(fds_[i], bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }
  // Whether the server has closed the connection (nothing else is ever sent to these).
  std::size_t closed_by_server() const {
    std::size_t closed = 0;
    char byte = 0;
    // With MSG_DONTWAIT, recv gives 0 only at an orderly close. A socket that is still open gives
    // -1 at once, and so does a reset, so neither is counted.
    for (int fd : fds_) closed += ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0 ? 1 : 0;
    return closed;
  }

 private:
  std::vector<int> fds_;
};

// Enough descriptors for both ends of many loopback connections, for the test's duration.
class OpenFileLimit {
 public:
  // Raises the soft limit toward wanted but never above the hard limit, and never lowers it.
  // Errors are ignored. For example, soft 1024 and hard 4096 with wanted 4096 gives 4096. A soft
  // limit of 8192 stays 8192.
  explicit OpenFileLimit(rlim_t wanted) {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit raised = saved_;
    raised.rlim_cur = std::max(saved_.rlim_cur, std::min(wanted, saved_.rlim_max));
    ::setrlimit(RLIMIT_NOFILE, &raised);
  }
  // Restores the limits as they were before the test.
  ~OpenFileLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  rlimit saved_{};
};

// Half of a thousand clients send a byte of their head now and then, the other half nothing: none of
// them holds a worker, each is closed at its head's deadline, and "/health" answers throughout.
TEST_F(LocalApi, HealthAnswersWhileAThousandSlowClientsAreConnected) {
  // The server runs in this process, so 1000 client ends plus their 1000 accepted ends all count
  // against one descriptor limit.
  OpenFileLimit limit(4096);
  HeldSockets held(port, 1000);
  ASSERT_EQ(held.size(), 1000u);
  // Only the first 500 get bytes. Each one gets "G" now and then "E" about once a second, so their
  // heads keep growing without ever ending.
  held.send_to_first(500, "G");
  auto c = client();
  auto trickled = std::chrono::steady_clock::now();
  int round = 0;
  // Until the head deadline of 10 s has closed them all.
  const bool all_closed = testkit::wait_until([&] {
    if (std::chrono::steady_clock::now() - trickled >= 1s) {
      held.send_to_first(500, "E");
      trickled = std::chrono::steady_clock::now();
    }
    const auto asked = std::chrono::steady_clock::now();
    auto health = c.Get("/health");
    ++round;
    if (!health) {
      ADD_FAILURE() << "no answer in round " << round;
      return true;
    }
    EXPECT_EQ(health->status, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 2s) << "round " << round;
    return held.closed_by_server() == 1000u;
  }, 30s);
  EXPECT_TRUE(all_closed) << held.closed_by_server() << " of 1000 closed";
}

// The loopback is open to every user of the machine: a connection whose other end belongs to another
// user is closed before its request is read.
TEST_F(LocalApi, ConnectionsOfOtherUsersAreClosedUnanswered) {
  auto c = client();
  // The same request from this process's own user is answered, so a closed connection below can
  // only come from the user check.
  auto mine = c.Get("/api/client/accounts");
  ASSERT_TRUE(mine);
  EXPECT_EQ(mine->status, 200);
  if (::geteuid() != 0) GTEST_SKIP() << "switching to another user id needs root; run as root to check it";

  const std::string request = "GET /api/client/accounts HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
  // The child switches to another user and makes the request. Its exit code reports the outcome to
  // the parent. _exit skips the exit handlers and test teardown the child copied from the parent.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only calls safe after a fork of a threaded process: 0 closed unanswered, 1 answered, 2 failed.
    if (::setgid(12345) != 0 || ::setuid(12345) != 0) ::_exit(2);
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(2);
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) < 0) ::_exit(2);
    char byte = 0;
    // Closed with the request unread: an orderly close or a reset.
    ssize_t got = ::recv(fd, &byte, 1, 0);
    ::_exit(got == 0 || (got < 0 && errno == ECONNRESET) ? 0 : got > 0 ? 1 : 2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: answered, 2: the connection failed";
}

// A child process that never exits (try_wait gives nullopt) and whose reads fail. Setting it as a
// game's child makes the status report a running game without launching anything.
struct FakeChild : platform::ChildProcess {
  int pid() const override { return 1; }
  long read_stdout(char*, std::size_t) override { return -1; }
  long read_stderr(char*, std::size_t) override { return -1; }
  std::optional<platform::ExitStatus> try_wait() override { return std::nullopt; }
  platform::ExitStatus wait() override { return {}; }
  void kill() override {}
};

TEST_F(LocalApi, StatusReportsTheSavedActiveAccountAndTheGame) {
  auto c = client();
  // On a fresh home the status shows no active user, offline, and no game.
  auto bare = c.Get("/health");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->body, R"({"activeUsername":"","app":"Zarno Launcher","gameRunning":false,"isOffline":true,)"
                        R"("ok":true,"protocol":"zarno://","success":true,"version":"2.7.3"})");

  struct Case {
    Json store;
    std::string active;
    bool offline;
  };
  // The expected values come from these cases. The active name is trimmed and compared without
  // regard to case, so "  Ali " finds "ALI". An account name with a leading space does not match.
  // An account without a boolean isOffline counts as offline. Among several accounts the matching
  // one decides. A non-string active name gives an empty name and offline.
  const Case cases[] = {
      {{{"activeUsername", "  Ali "}, {"accounts", {{{"username", "ALI"}, {"isOffline", false}}}}}, "Ali", false},
      {{{"activeUsername", "Ali"}, {"accounts", {{{"username", " Ali"}, {"isOffline", false}}}}}, "Ali", true},
      {{{"activeUsername", "Ali"}, {"accounts", {{{"username", "Ali"}, {"token", "t"}}}}}, "Ali", true},
      {{{"activeUsername", "Ali"}, {"accounts", {{{"username", "Ali"}, {"isOffline", "false"}}}}}, "Ali", true},
      {{{"activeUsername", "Ali"},
        {"accounts", {{{"username", "Veli"}, {"isOffline", true}}, {{"username", "ali"}, {"isOffline", false}}}}},
       "Ali",
       false},
      {{{"activeUsername", 5}, {"accounts", {{{"username", "5"}, {"isOffline", false}}}}}, "", true},
  };
  // The status comes from the store in memory: only the launcher's own reads and writes of it update it.
  testkit::write_file(config::game_root_dir() / "saved-accounts.json", cases[0].store.dump());
  auto unread = c.Get("/health");
  ASSERT_TRUE(unread);
  EXPECT_EQ(unread->body, bare->body);
  for (const auto& status_case : cases) {
    testkit::write_file(config::game_root_dir() / "saved-accounts.json", status_case.store.dump());
    (void)config::load_saved_accounts();
    auto answer = c.Get("/api/web/status");
    ASSERT_TRUE(answer);
    Json body = body_of(answer);
    EXPECT_EQ(body["activeUsername"], status_case.active) << status_case.store;
    EXPECT_EQ(body["isOffline"], status_case.offline) << status_case.store;
    auto health = c.Get("/health");
    ASSERT_TRUE(health);
    // /health and /api/web/status give identical bodies.
    EXPECT_EQ(health->body, answer->body);
  }

  // A game process with no child reports not running. Adding a child that has not exited makes it
  // report running.
  auto process = std::make_shared<GameProcess>();
  game->game = process;
  auto reaped = c.Get("/health");
  ASSERT_TRUE(reaped);
  EXPECT_EQ(body_of(reaped)["gameRunning"], false);
  process->child = std::make_unique<FakeChild>();
  auto running = c.Get("/health");
  ASSERT_TRUE(running);
  EXPECT_EQ(body_of(running)["gameRunning"], true);
}

// The database points at loopback port 1, so the news route fails at once with a fixed 500 body.
// Health still answers 200 afterwards.
TEST_F(LocalApi, NewsWithoutADatabaseIsA500) {
  auto c = client();
  auto news = c.Get("/api/news");
  ASSERT_TRUE(news);
  EXPECT_EQ(news->status, 500);
  EXPECT_EQ(body_of(news), (Json{{"success", false}, {"message", "MySQL bağlantısı başarısız."}}));
  auto health = c.Get("/health");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
}

}  // namespace
