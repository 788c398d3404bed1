/*
 * Tests the embedded HTTP server: its port choice from PORT, the request_allowed gate that checks
 * Host, Origin and Sec-Fetch-Site for each family of routes, and live servers answering over real
 * connections. RequestRecorder collects the events and window actions that the server emits from
 * its handler threads, and tests wait on its condition variable. Live tests start on port 0 to get
 * a free port, and use ScopedHome so the debug log can be read afterwards.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "common/network_config.h"
#include "core/config.h"
#include "core/debug_log.h"
#include "server_api/embedded_server.h"
#include "server_api/friend_lists.h"
#include "server_api/launcher_accounts.h"
#include "server_api/leaderboards.h"
#include "server_api/shoutbox_routes.h"
#include "support/test_support.h"

namespace {

// Every member is touched under mutex, because the server's handler threads call the callbacks
// while the test thread reads.
struct RequestRecorder {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<std::string, Json>> events;
  std::vector<WindowAction> actions;

  EventEmitter emitter() {
    return [this](const std::string& name, const Json& payload) {
      std::lock_guard lock(mutex);
      events.emplace_back(name, payload);
      changed.notify_all();
    };
  }
  WindowActionCallback window_action() {
    return [this](WindowAction a) {
      std::lock_guard lock(mutex);
      actions.push_back(a);
    };
  }
  // Gives false after ten seconds without enough events, so the assertion fails instead of
  // hanging.
  bool wait_for_events(std::size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10), [&] { return events.size() >= count; });
  }
};

TEST(EmbeddedServer, PortComesFromTheEnvironment) {
  struct Case {
    std::optional<std::string> value;
    std::uint16_t port;
  };
  // The rules match the database port, with 4545 as the fallback: a plus sign and leading zeros
  // are accepted ("00080" gives 80), while blanks, a sign alone, negative values and overflow fall
  // back.
  const Case cases[] = {{std::nullopt, 4545}, {"5000", 5000}, {"65535", 65535}, {"65536", 4545}, {"-1", 4545},
                        {"12ab", 4545},       {"", 4545},     {"0", 0},          {"+8080", 8080}, {"00080", 80},
                        {" 8080", 4545},      {"+", 4545},    {"-", 4545},       {"abc", 4545}};
  for (const auto& c : cases) {
    testkit::ScopedEnv env("PORT", c.value);
    EXPECT_EQ(server_api::port_from_env(), c.port) << c.value.value_or("(unset)");
  }
}

TEST(EmbeddedServer, OnlyRequestsForThisServerPass) {
  using server_api::request_allowed;
  // Host must name loopback, in any letter case, with exactly the listening port; a wrong port,
  // another name or an empty Host are refused.
  EXPECT_TRUE(request_allowed("/health", "127.0.0.1:4545", std::nullopt, std::nullopt, 4545));
  EXPECT_TRUE(request_allowed("/health", "LOCALHOST:4545", std::nullopt, std::nullopt, 4545));
  EXPECT_FALSE(request_allowed("/health", "127.0.0.1:4546", std::nullopt, std::nullopt, 4545));
  EXPECT_FALSE(request_allowed("/health", "evil.example:4545", std::nullopt, std::nullopt, 4545));  // DNS rebinding
  EXPECT_FALSE(request_allowed("/health", "", std::nullopt, std::nullopt, 4545));
}

// Each family of routes against what browsers send for pages: the client mod's routes serve programs
// only, the web site reaches its bridge and the health route, the launcher's page reaches the rest.
TEST(EmbeddedServer, OriginsReachOnlyTheRoutesThatServeThem) {
  const std::string site(network_config::web_origin());
  struct Headers {
    std::optional<std::string> origin;
    std::optional<std::string> fetch_site;
  };
  // program sends neither header. typed has Sec-Fetch-Site none, as for a user-initiated
  // navigation. app carries the launcher page's own custom-scheme origin, and web carries the
  // configured site origin.
  const Headers program{}, app{"zarevuvo://localhost", "cross-site"}, web{site, "cross-site"},
      foreign{"https://evil.example", "cross-site"}, null_origin{"null", std::nullopt},
      cross_site{std::nullopt, "cross-site"}, same_site{std::nullopt, "same-site"},
      same_origin{std::nullopt, "same-origin"}, typed{std::nullopt, "none"};
  struct Case {
    const char* path;
    Headers headers;
    bool allowed;
  };
  // Client routes pass only without a browser origin, meaning no headers or fetch-site none. Web
  // routes pass for the site origin, and launch also passes for the app. Friends and shoutbox
  // routes pass for the app and programs, but not for the site, same-site or cross-site.
  // Same-origin fetches are refused on every route, even with a loopback or app Origin. Unknown
  // paths pass for the app and are refused for the site.
  const Case cases[] = {
      {"/api/client/accounts", program, true},        {"/api/client/accounts", typed, true},
      {"/api/client/switch-account", app, false},     {"/api/client/accounts", web, false},
      {"/api/client/media", same_origin, false},      {"/api/presence/discord", app, false},
      {"/api/presence/discord", program, true},       {"/api/client/telemetry", cross_site, false},
      {"/api/web/deeplink", web, true},               {"/api/web/sso", web, true},
      {"/api/web/launch", app, true},                 {"/health", web, true},
      {"/api/web/deeplink", foreign, false},          {"/api/web/deeplink", cross_site, false},
      {"/api/web/status", web, true},                 {"/api/friends/messages/unread", web, false},
      {"/api/friends/messages/unread", app, true},    {"/api/friends/messages/unread", same_site, false},
      {"/api/friends/messages/unread", cross_site, false}, {"/api/friends/request", program, true},
      {"/api/shoutbox", same_origin, false},          {"/api/shoutbox", null_origin, false},
      // The video page's own script: its fetches are same-origin, with or without an Origin.
      {"/api/friends/state", same_origin, false},     {"/api/friends/messages/unread", same_origin, false},
      {"/health", same_origin, false},                {"/api/web/status", same_origin, false},
      {"/api/friends/state", {"http://127.0.0.1:4545", "same-origin"}, false},
      {"/api/friends/state", {"zarevuvo://localhost", "same-origin"}, false},
      {"/no/such/path", web, false},                  {"/no/such/path", app, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(server_api::request_allowed(c.path, "127.0.0.1:4545", c.headers.origin, c.headers.fetch_site, 4545),
              c.allowed)
        << c.path << " origin " << c.headers.origin.value_or("-") << " fetch " << c.headers.fetch_site.value_or("-");
  }
}

TEST(EmbeddedServer, AnswersUnknownRoutesWithJson404AndTakesDeepLinks) {
  testkit::ScopedHome home;
  RequestRecorder recorder;
  // Port 0 lets the system choose a free port, and the chosen number comes back in api.
  auto port = server_api::start_embedded_server_on(0, DiscordRpcHandle::start(), recorder.emitter(),
                                                   recorder.window_action(), make_running_game_slot());
  ASSERT_TRUE(port);
  httplib::Client client("127.0.0.1", port->api);
  // /api/health is not a route; unknown paths get a JSON 404 whose success is false.
  auto missing = client.Get("/api/health");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(missing->get_header_value("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(Json::parse(missing->body)["success"], false);

  auto foreign = client.Post("/api/web/deeplink", httplib::Headers{{"Origin", "https://evil.example"}},
                             R"({"uri": "zarno://join/x"})", "application/json");
  ASSERT_TRUE(foreign);
  EXPECT_EQ(foreign->status, 403);
  // With no Origin the request counts as a program's. The link is accepted, the host after join/
  // is emitted to the page, and the window is asked to show.
  auto taken = client.Post("/api/web/deeplink", R"({"uri": "zarno://join/mc.example.org"})", "application/json");
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->status, 200);
  ASSERT_TRUE(recorder.wait_for_events(1));
  EXPECT_EQ(recorder.events[0].first, "web-launch-request");
  EXPECT_EQ(recorder.events[0].second, (Json{{"server", "mc.example.org"}}));
  EXPECT_EQ(recorder.actions, std::vector<WindowAction>{WindowAction::Show});

  // A port that is taken is only logged.
  EXPECT_FALSE(server_api::start_embedded_server_on(port->api, DiscordRpcHandle::start(), recorder.emitter(),
                                                    recorder.window_action(), make_running_game_slot()));
  // The listening line shows the requested port 0, while the skip line names the real port and the
  // system's error text.
  std::string log = testkit::read_file(debug_log::path());
  EXPECT_NE(log.find("[friends-api] listening on :0"), std::string::npos);
  EXPECT_NE(log.find("[friends-api] port " + std::to_string(port->api) + " bind skipped: Address already in use"),
            std::string::npos)
      << log;
}

// Another program on the port leaves the routes the launcher calls in process working all the same.
TEST(EmbeddedServer, InProcessRoutesWorkWhenAnotherProgramHoldsThePort) {
  testkit::ScopedHome home;
  // The database settings point at port 1 on loopback, where nothing listens, so any route that
  // reaches the database meets a connection failure.
  testkit::ScopedEnv no_database("DB_HOST", "127.0.0.1");
  testkit::ScopedEnv closed_port("DB_PORT", "1");
  httplib::Server holder;
  const int held = holder.bind_to_any_port("127.0.0.1");
  ASSERT_GT(held, 0);
  RequestRecorder recorder;
  EXPECT_FALSE(server_api::start_embedded_server_on(static_cast<std::uint16_t>(held), DiscordRpcHandle::start(),
                                                    recorder.emitter(), recorder.window_action(),
                                                    make_running_game_slot()));
  const auto accounts = server_api::launcher_accounts();
  // Empty bodies and a short code are rejected with 400 before any database work. The shoutbox
  // read reports the failed connection in its message, and the leaderboard still answers 200.
  EXPECT_EQ(accounts.login(Json::object()).status, 400);
  EXPECT_EQ(accounts.enroll(Json::object()).status, 400);
  EXPECT_EQ(accounts.redeem_sso_code("KISA").status, 400);
  EXPECT_EQ(server_api::route_post_shoutbox(Json::object()).status, 400);
  EXPECT_EQ(server_api::route_friends_state("").status, 400);
  EXPECT_EQ(server_api::route_get_shoutbox().value["message"], "MySQL bağlantısı başarısız.");
  EXPECT_EQ(server_api::route_survival_leaderboards("money", std::nullopt, false).first, 200);
}

// The gate reads the request's own headers over a real connection: allowed origins reach the route,
// foreign ones and cross-site fetches without an Origin never do.
TEST(EmbeddedServer, GateJudgesTheHeadersOfRealRequests) {
  testkit::ScopedHome home;
  RequestRecorder recorder;
  auto port = server_api::start_embedded_server_on(0, DiscordRpcHandle::start(), recorder.emitter(),
                                                   recorder.window_action(), make_running_game_slot());
  ASSERT_TRUE(port);
  struct Case {
    httplib::Headers headers;
    int status;
  };
  // The app origin, the site origin and fetch-site none pass. A foreign origin, a cross-site fetch
  // with no Origin and a same-origin fetch get 403.
  const Case cases[] = {
      {{{"Origin", "zarevuvo://localhost"}, {"Sec-Fetch-Site", "cross-site"}}, 200},
      {{{"Origin", std::string(network_config::web_origin())}, {"Sec-Fetch-Site", "cross-site"}}, 200},
      {{{"Origin", "https://evil.example"}}, 403},
      {{{"Sec-Fetch-Site", "cross-site"}}, 403},
      {{{"Sec-Fetch-Site", "same-origin"}}, 403},
      {{{"Sec-Fetch-Site", "none"}}, 200},
  };
  httplib::Client client("127.0.0.1", port->api);
  for (const auto& c : cases) {
    auto answer = client.Post("/api/web/deeplink", c.headers, R"({"uri": "zarno://open"})", "application/json");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status) << c.headers.begin()->first << ": " << c.headers.begin()->second;
  }
  // The three accepted links reach the page (and the recorder outlives their threads).
  EXPECT_TRUE(recorder.wait_for_events(3));
}

}  // namespace
