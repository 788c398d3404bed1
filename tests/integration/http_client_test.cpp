/*
 * Integration tests run the program's HTTP client against an in-process fake server. A UrlRewrite
 * sends every request for the https origin to that fake. Each test registers routes on `fake`,
 * calls a client built by the helper, and then checks both the returned answer and the requests
 * the fake recorded. The cases cover scheme refusal, status handling, HEAD, POST bodies,
 * time-outs, dropped connections, redirects, streaming sinks, connection reuse, close-on-exec of
 * kept sockets and one client shared by many threads. Each test gets a fresh fixture, so routes
 * and recorded requests never carry over from one test to the next.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "common/failure_text.h"
#include "fakes/fake_server.h"
#include "services/http.h"
#include "services/zarno_api_http.h"
#include "support/test_support.h"

namespace {

using fakes::Failure;
using fakes::FakeServer;
using fakes::Reply;
using fakes::UrlRewrite;

// Builds a client from the program's own factory, passing the time-out through. EXPECT is used
// instead of ASSERT because gtest's ASSERT macros only work in functions returning void.
http::Client client(std::uint64_t timeout = 10) {
  auto built = zarno_api::http_client(timeout);
  EXPECT_TRUE(built.ok()) << built.error();
  return *built;
}

struct HttpClientTest : ::testing::Test {
  FakeServer fake;
  UrlRewrite rewrite;
  // The mapping is added in the constructor so it is active before any test body sends a request.
  // Members are destroyed in reverse order, so the rewrite goes away before the server it points
  // at.
  HttpClientTest() { rewrite.add("https://api.example.com", fake); }
};

TEST_F(HttpClientTest, HttpsAddressRewrittenToTheFakeKeepsPathQueryAndUserAgent) {
  fake.on_get("/v2/project/*", Reply::json({{"id", "sodium"}}));
  // The query holds a percent-encoded JSON array, which must pass through the rewrite without
  // being decoded.
  auto answer = client().get("https://api.example.com/v2/project/sodium?loaders=%5B%22fabric%22%5D");
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(answer->status, 200);
  // The answer reports the original https address, not the fake's real origin, so callers never
  // see the rewrite.
  EXPECT_EQ(answer->url, "https://api.example.com/v2/project/sodium?loaders=%5B%22fabric%22%5D");
  EXPECT_EQ(answer->json().value()["id"], "sodium");
  EXPECT_EQ(answer->header("content-type"), "application/json");

  // The recorded path has no query string, and it matches the wildcard route registered above.
  auto seen = fake.requests_to("/v2/project/sodium");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].query, "loaders=%5B%22fabric%22%5D");
  EXPECT_EQ(seen[0].param("loaders"), "[\"fabric\"]");
  EXPECT_EQ(seen[0].header("User-Agent"), "ZarnoLauncher/2.7.3");
}

TEST_F(HttpClientTest, OtherSchemesAreRefusedBeforeAnyTraffic) {
  // Three other schemes, one of them on the rewritten host itself, so a refusal cannot come from a
  // failed connection.
  for (const char* address : {"file:///etc/passwd", "gopher://api.example.com/", "ftp://api.example.com/x"}) {
    auto answer = client().get(address);
    ASSERT_FALSE(answer.ok()) << address;
    EXPECT_NE(answer.error().find("yalnızca http ve https"), std::string::npos) << answer.error();
  }
  // A count of zero shows that each refusal happened before any connection to the fake.
  EXPECT_EQ(fake.total_count(), 0u);
}

// An error status still gives an ok() result. Only success() reports the failure, and status_text
// joins the code with its standard reason phrase.
TEST_F(HttpClientTest, AnyStatusIsAnAnswerWithItsReasonPhrase) {
  fake.on_get("/missing", Reply::text("nope", 404));
  fake.on_get("/gateway", Reply::status_only(502));
  auto missing = client().get("https://api.example.com/missing");
  ASSERT_TRUE(missing.ok());
  EXPECT_FALSE(missing->success());
  EXPECT_EQ(missing->status_text(), "404 Not Found");
  EXPECT_EQ(missing->body, "nope");
  EXPECT_EQ(client().get("https://api.example.com/gateway")->status_text(), "502 Bad Gateway");
  // A 502 with no body is a valid answer, but json() on it fails.
  EXPECT_FALSE(client().get("https://api.example.com/gateway")->json().ok());
}

TEST_F(HttpClientTest, HeadGivesHeadersWithoutBody) {
  // Only a GET route is registered, yet the HEAD below is served from it. The fake reports the
  // 1000-byte body's length without sending the body.
  fake.on_get("/pack.zip", Reply::bytes(std::string(1000, 'x')).with_header("ETag", "\"v1\""));
  auto answer = client().head("https://api.example.com/pack.zip");
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->header("ETag"), "\"v1\"");
  EXPECT_EQ(answer->header("Content-Length"), "1000");
  EXPECT_TRUE(answer->body.empty());
  EXPECT_EQ(fake.requests_to("/pack.zip").at(0).method, "HEAD");
}

TEST_F(HttpClientTest, PostBodiesAndCustomHeadersReachTheServer) {
  // The handler echoes the request body back, so each body encoding can be checked on the server
  // side.
  fake.on_post("/echo", [](const fakes::RecordedRequest& request) { return Reply::text(request.body); });
  auto json = client().send(http::Request::post_json("https://api.example.com/echo", {{"username", "Ali"}})
                                .with_header("X-Token", "t1"));
  ASSERT_TRUE(json.ok()) << json.error();
  EXPECT_EQ(json->body, R"({"username":"Ali"})");

  // The space and the ampersand must be encoded by post_form, so the server decodes them back into
  // one parameter value.
  auto form = client().send(http::Request::post_form("https://api.example.com/echo", {{"content", "a b&c"}}));
  ASSERT_TRUE(form.ok());

  // Each part is name, content, filename and content type. The file part carries binary content
  // with an embedded NUL, kept by the explicit length of 6. The part with empty filename and type
  // is still exposed through file() on the server side.
  auto multipart = client().send(http::Request::post_multipart(
      "https://api.example.com/echo",
      {{"visibility", "0", "", ""}, {"file", std::string("\x89PNG\0\1", 6), "skin.png", "image/png"}}));
  ASSERT_TRUE(multipart.ok()) << multipart.error();

  auto seen = fake.requests_to("/echo");
  // The three requests are recorded in the order they were sent: JSON, form, then multipart.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
  EXPECT_EQ(seen[0].header("X-Token"), "t1");
  EXPECT_EQ(seen[0].json()["username"], "Ali");
  EXPECT_EQ(seen[1].param("content"), "a b&c");
  ASSERT_NE(seen[2].file("file"), nullptr);
  EXPECT_EQ(seen[2].file("file")->filename, "skin.png");
  EXPECT_EQ(seen[2].file("file")->content_type, "image/png");
  EXPECT_EQ(seen[2].file("file")->content, std::string("\x89PNG\0\1", 6));
  ASSERT_NE(seen[2].file("visibility"), nullptr);
  EXPECT_EQ(seen[2].file("visibility")->content, "0");
}

TEST_F(HttpClientTest, TotalTimeOutEndsASlowOrSilentAnswer) {
  // on_get returns the route, so its delay or failure mode can be set in place.
  fake.on_get("/slow", Reply::text("late")).delay = std::chrono::seconds(4);
  fake.on_get("/silent", Reply::text("never")).failure = Failure::never_answer;
  fake.on_get("/quick", Reply::text("soon")).delay = std::chrono::milliseconds(300);
  for (const char* path : {"/slow", "/silent"}) {
    // A one-unit time-out cuts off both the 4-second delay and the route that never answers, with
    // the same time-out text.
    auto answer = client(1).get(std::string("https://api.example.com") + path);
    ASSERT_FALSE(answer.ok()) << path;
    EXPECT_NE(answer.error().find("zaman aşımı"), std::string::npos) << answer.error();
  }
  // A 300 ms delay well under the time-out still delivers the body.
  EXPECT_EQ(client(5).get("https://api.example.com/quick")->body, "soon");
}

TEST_F(HttpClientTest, DroppedConnectionsAreErrorsNotAnswers) {
  // reset drops the connection, and truncate cuts the 4096-byte body short. Both must fail rather
  // than return a partial answer.
  fake.on_get("/reset", Reply::text("x")).failure = Failure::reset;
  fake.on_get("/cut", Reply::bytes(std::string(4096, 'b'))).failure = Failure::truncate;
  for (const char* path : {"/reset", "/cut"}) {
    auto answer = client().get(std::string("https://api.example.com") + path);
    EXPECT_FALSE(answer.ok()) << path;
  }
  // The server keeps working for the next caller.
  fake.on_get("/ok", Reply::text("fine"));
  EXPECT_EQ(client().get("https://api.example.com/ok")->body, "fine");
}

TEST_F(HttpClientTest, UnreachableServerIsAnError) {
  // A second fake is mapped and then stopped, so its origin points at a port with no listener and
  // the connection is refused.
  FakeServer gone;
  rewrite.add("https://gone.example.com", gone);
  gone.stop();
  std::vector<std::string> technical;
  // The hook captures a local vector, so it is removed right after the call and before any ASSERT
  // can return early from the test.
  failure_text::set_technical_log([&technical](std::string_view line) { technical.emplace_back(line); });
  auto answer = client().get("https://gone.example.com/x");
  failure_text::set_technical_log(nullptr);
  ASSERT_FALSE(answer.ok());
  // Only Turkish for the user; libcurl's own words and the address stay in the log.
  EXPECT_EQ(answer.error(), "sunucu bağlantıyı reddetti");
  // Each failure writes exactly one technical line, carrying libcurl's wording and the fake's real
  // origin, while the user only sees the short Turkish text.
  ASSERT_EQ(technical.size(), 1u);
  EXPECT_NE(technical[0].find("Failed to connect"), std::string::npos) << technical[0];
  EXPECT_NE(technical[0].find(gone.origin()), std::string::npos) << technical[0];
}

// The routes are a relative redirect, a 301 to a second rewritten origin, a redirect to a file
// address, an https-to-http downgrade and a redirect to itself.
TEST_F(HttpClientTest, RedirectsAreFollowedThroughTheRewriteAndMayNotLeaveHttpOrHttps) {
  FakeServer mirror;
  rewrite.add("https://cdn.example.net", mirror);
  mirror.on_get("/file.bin", Reply::bytes("payload"));
  fake.on_get("/relative", Reply::redirect("/final"));
  fake.on_get("/final", Reply::text("here"));
  fake.on_get("/elsewhere", Reply::redirect("https://cdn.example.net/file.bin", 301));
  fake.on_get("/to-file", Reply::redirect("file:///etc/passwd"));
  fake.on_get("/downgrade", Reply::redirect("http://cdn.example.net/file.bin"));
  fake.on_get("/loop", Reply::redirect("/loop"));

  auto relative = client().get("https://api.example.com/relative");
  ASSERT_TRUE(relative.ok()) << relative.error();
  EXPECT_EQ(relative->body, "here");
  // url reports the final address reached after the redirects.
  EXPECT_EQ(relative->url, "https://api.example.com/final");

  auto elsewhere = client().get("https://api.example.com/elsewhere");
  ASSERT_TRUE(elsewhere.ok()) << elsewhere.error();
  EXPECT_EQ(elsewhere->body, "payload");
  EXPECT_EQ(elsewhere->url, "https://cdn.example.net/file.bin");

  EXPECT_FALSE(client().get("https://api.example.com/to-file").ok());
  auto downgrade = client().get("https://api.example.com/downgrade");
  ASSERT_FALSE(downgrade.ok());
  EXPECT_NE(downgrade.error().find("http adresine"), std::string::npos) << downgrade.error();
  // Only the /elsewhere fetch reached the mirror. The downgrade ended in its error without a
  // request being recorded there.
  EXPECT_EQ(mirror.total_count(), 1u);
  // A redirect to itself ends in an error instead of looping forever.
  EXPECT_FALSE(client().get("https://api.example.com/loop").ok());
}

TEST_F(HttpClientTest, SeeOtherTurnsAPostIntoAGetAndDropsCredentialsAcrossOrigins) {
  FakeServer other;
  rewrite.add("https://other.example.com", other);
  // A 303 from a POST, pointing at a different origin.
  fake.on_post("/submit", Reply::redirect("https://other.example.com/result", 303));
  other.on_get("/result", Reply::text("done"));
  auto answer = client().send(
      http::Request::post_json("https://api.example.com/submit", {{"a", 1}}).with_header("Authorization", "Bearer s"));
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(answer->body, "done");
  auto seen = other.requests_to("/result");
  ASSERT_EQ(seen.size(), 1u);
  // After the 303 the client sends a GET with an empty body, and the Authorization header is not
  // carried to the other origin.
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_TRUE(seen[0].body.empty());
  EXPECT_FALSE(seen[0].header("Authorization"));
  // The first request did carry the header, so its absence above comes from the redirect.
  EXPECT_EQ(fake.requests_to("/submit").at(0).header("Authorization"), "Bearer s");
}

TEST_F(HttpClientTest, SinkReceivesTheBodyAfterTheHeadAndCanDeclineOrAbort) {
  // A 300,000-byte body is streamed through the sink and compared whole at the end.
  const std::string payload(300'000, 'z');
  fake.on_get("/big", Reply::bytes(payload));
  fake.on_get("/gone", Reply::text("missing", 404));

  long head_status = 0;
  std::string received;
  http::Request request = http::Request::get("https://api.example.com/big");
  // The first callback sees the response head and returns whether to accept the body. The second
  // receives each chunk and returns whether to keep going.
  request.sink = http::BodySink{[&](const http::Response& head) {
                                  head_status = head.status;
                                  return head.success();
                                },
                                [&](std::string_view chunk) {
                                  received.append(chunk);
                                  return true;
                                }};
  auto answer = client().send(request);
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(head_status, 200);
  EXPECT_EQ(received, payload);
  // With a sink set, the body goes only to the sink and is not kept in the answer.
  EXPECT_TRUE(answer->body.empty());

  received.clear();
  request.url = "https://api.example.com/gone";
  // Declining a 404 head is not an error: the answer keeps its status, and no data reaches
  // on_data.
  auto declined = client().send(request);
  ASSERT_TRUE(declined.ok()) << declined.error();
  EXPECT_EQ(declined->status, 404);
  EXPECT_TRUE(received.empty());

  request.url = "https://api.example.com/big";
  // on_data returning false aborts the transfer, and send then fails.
  request.sink->on_data = [](std::string_view) { return false; };
  EXPECT_FALSE(client().send(request).ok());
}

TEST_F(HttpClientTest, HandlesOfOneTimeOutReuseTheSameConnection) {
  fake.on_get("/ping", Reply::text("pong"));
  // Two separate client objects are built with the same time-out.
  ASSERT_TRUE(client(9).get("https://api.example.com/ping").ok());
  ASSERT_TRUE(client(9).get("https://api.example.com/ping").ok());
  auto seen = fake.requests_to("/ping");
  ASSERT_EQ(seen.size(), 2u);
  // The same client port on both requests shows that the second one reused the first one's TCP
  // connection.
  EXPECT_EQ(seen[0].remote_port, seen[1].remote_port);
}

// The open flags of this process's descriptor holding the TCP connection from local port `port`.
std::optional<unsigned long> flags_of_connection_from(int port) {
  namespace fs = std::filesystem;
  // The tables list every process's sockets: another test's socket may use the same port on another
  // address, so each match is looked for among this process's descriptors.
  std::set<std::string> inodes;
  // Both the IPv4 and IPv6 tables are searched, since the connection may be in either.
  for (const char* table : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
    std::istringstream rows(testkit::read_file(table));
    std::string row;
    // The first row of each table is a heading.
    std::getline(rows, row);  // heading
    while (std::getline(rows, row)) {
      std::istringstream fields(row);
      // Splits the row on whitespace. f[1] is the local address as hex address:port, and f[9] is
      // the socket inode.
      std::vector<std::string> f{std::istream_iterator<std::string>(fields), std::istream_iterator<std::string>()};
      // Closed connections that used the same port linger in TIME_WAIT with no descriptor (inode 0).
      if (f.size() > 9 && std::stoi(f[1].substr(f[1].find(':') + 1), nullptr, 16) == port && f[9] != "0") {
        // Stored in the form read_symlink gives for a socket descriptor, so the two can be
        // compared directly.
        inodes.insert("socket:[" + f[9] + "]");
      }
    }
  }
  // Walks this process's own descriptors. The error_code overload keeps a descriptor that closes
  // mid-walk from throwing.
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (!inodes.contains(fs::read_symlink(entry.path(), ec).string())) continue;
    std::string info = testkit::read_file("/proc/self/fdinfo/" + entry.path().filename().string());
    auto at = info.find("flags:");
    // The flags field in fdinfo is written in octal, hence base 8.
    if (at != std::string::npos) return std::stoul(info.substr(at + 6), nullptr, 8);
  }
  // No descriptor of this process holds that connection.
  return std::nullopt;
}

TEST_F(HttpClientTest, KeptConnectionsCloseWhenAProgramIsStarted) {
  // The O_CLOEXEC bit as it appears in the octal fdinfo flags on Linux.
  constexpr unsigned long kCloseOnExec = 02000000;
  fake.on_get("/ping", Reply::text("pong"));
  ASSERT_TRUE(client(9).get("https://api.example.com/ping").ok());
  auto seen = fake.requests_to("/ping");
  ASSERT_EQ(seen.size(), 1u);
  // remote_port is the client's local port as the fake saw it.
  auto flags = flags_of_connection_from(seen[0].remote_port);
  ASSERT_TRUE(flags) << "the kept connection was not found";
  // The kept connection must be close-on-exec, so a program started afterwards does not inherit
  // the socket.
  EXPECT_NE(*flags & kCloseOnExec, 0u);
}

TEST_F(HttpClientTest, ManyThreadsShareOneClient) {
  // The route echoes the path after "/n/" (substr(3)), so each answer can be matched to its own
  // request.
  fake.on_get("/n/*", [](const fakes::RecordedRequest& request) { return Reply::text(request.path.substr(3)); });
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // 8 threads × 20 requests = 160 distinct ids.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        std::string id = std::to_string(t) + "-" + std::to_string(i);
        auto answer = client().get("https://api.example.com/n/" + id);
        // Only an exact echo counts, so a request that failed or an answer delivered to the wrong
        // thread lowers the total.
        if (answer.ok() && answer->body == id) ++good;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(good.load(), 160);
}

}  // namespace
