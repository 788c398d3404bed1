// The bridge routes over real loopback connections: the web site's launch and deep-link requests, the
// client mod's accounts, media, telemetry, presence and screenshot copy, and the music commands.
#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "common/image.h"
#include "common/network_config.h"
#include "core/config.h"
#include "core/config_accounts.h"
#include "core/debug_log.h"
#include "core/telemetry.h"
#include "fakes/account_fakes.h"
#include "server_api/copy_image.h"
#include "server_api/embedded_server.h"
#include "services/media_bridge.h"
#include "support/media_session_fakes.h"
#include "support/scoped_clocks.h"
#include "support/test_support.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// What the routes hand to the page, the window and the presence.
struct Recorder {
  // Guards all three vectors, which the server's callbacks fill from its own threads while the
  // test reads them.
  std::mutex mutex;
  // Notified only when a presence command arrives, so wait_for_presence is its only waiter; events
  // and actions are read after the reply.
  std::condition_variable changed;
  std::vector<std::pair<std::string, Json>> events;
  std::vector<WindowAction> actions;
  std::vector<RpcCmd> presence;

  // Returns a copy taken under the lock, so the caller can read it while server threads keep
  // appending.
  std::vector<std::pair<std::string, Json>> events_named(const std::string& name) {
    std::lock_guard lock(mutex);
    std::vector<std::pair<std::string, Json>> out;
    for (const auto& event : events) {
      if (event.first == name) out.push_back(event);
    }
    return out;
  }
  bool wait_for_presence(std::size_t count) {
    std::unique_lock lock(mutex);
    // Waits up to 10 seconds; the predicate covers commands that arrived before the wait began, as
    // well as spurious wakeups.
    return changed.wait_for(lock, 10s, [&] { return presence.size() >= count; });
  }
};

struct LocalApiBridge : ::testing::Test {
  testkit::ScopedHome home;
  // The launcher and network databases refuse at once: port 1 on loopback.
  testkit::ScopedEnv db_host{"DB_HOST", "127.0.0.1"};
  testkit::ScopedEnv db_port{"DB_PORT", "1"};
  testkit::ScopedEnv db_ssl{"DB_SSL", "false"};
  testkit::ScopedEnv nw_host{"ZARNO_NW_DB_HOST", "127.0.0.1"};
  testkit::ScopedEnv nw_port{"ZARNO_NW_DB_PORT", "1"};
  // Held by shared_ptr and captured by value in every callback, so the recorder stays alive as
  // long as the server keeps those callbacks.
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  RunningGameSlot game = make_running_game_slot();
  // Stays 0 until SetUp learns the port the API listener actually bound.
  std::uint16_t port = 0;
  // The port of the separate video-page listener, reported by the server on start.
  std::optional<std::uint16_t> video_page_port;

  void SetUp() override {
    auto rec = recorder;
    // Port 0 lets the system choose a free port; bound reports the ports actually taken for the
    // API and the video page.
    auto bound = server_api::start_embedded_server_on(
        0,
        DiscordRpcHandle::start_with_sink([rec](const RpcCmd& command) {
          std::lock_guard lock(rec->mutex);
          rec->presence.push_back(command);
          rec->changed.notify_all();
        }),
        [rec](const std::string& name, const Json& payload) {
          std::lock_guard lock(rec->mutex);
          rec->events.emplace_back(name, payload);
        },
        [rec](WindowAction action) {
          std::lock_guard lock(rec->mutex);
          rec->actions.push_back(action);
        },
        game);
    // A failed bind aborts the test here, before any request is sent to port 0.
    ASSERT_TRUE(bound);
    port = bound->api;
    video_page_port = bound->video_page;
  }

  // A new client per call; the 15-second read timeout keeps a hung route from stalling the test
  // forever.
  httplib::Client client() const {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(15);
    return c;
  }
  httplib::Result post(const std::string& path, const Json& body, const httplib::Headers& headers = {}) const {
    return client().Post(path, headers, body.dump(), "application/json");
  }
  fs::path store_file() const { return home.data_root() / "saved-accounts.json"; }
  Json store() const { return Json::parse(testkit::read_file(store_file())); }
};

// Parses the raw body and throws on non-JSON, so callers must first assert that the result holds a
// response.
Json answer_json(const httplib::Result& answer) { return Json::parse(answer->body); }

TEST_F(LocalApiBridge, WebLaunchFromTheNetworkSiteReachesThePageAndForeignSitesAreRefused) {
  // A web-site request carries the network site's Origin and a cross-site fetch marker.
  const httplib::Headers site{{"Origin", std::string(network_config::web_origin())}, {"Sec-Fetch-Site", "cross-site"}};
  auto launched = post("/api/web/launch", {{"server", "  mc.example.org:25570 "}}, site);
  ASSERT_TRUE(launched);
  EXPECT_EQ(launched->status, 200);
  EXPECT_EQ(answer_json(launched), (Json{{"success", true}, {"server", "mc.example.org:25570"}}));
  // The allowed origin is echoed back for CORS, so the site's page can read the reply.
  EXPECT_EQ(launched->get_header_value("Access-Control-Allow-Origin"), network_config::web_origin());

  // A request with no Origin is also accepted; a blank server name falls back to
  // network_config::game_host().
  auto blank = post("/api/web/launch", {{"server", "   "}});
  ASSERT_TRUE(blank);
  EXPECT_EQ(answer_json(blank)["server"], network_config::game_host());

  // A foreign Origin gets 403 and raises no event, which is why only two launch events are
  // expected.
  auto foreign = post("/api/web/launch", {{"server", "evil.example"}}, {{"Origin", "https://evil.example"}});
  ASSERT_TRUE(foreign);
  EXPECT_EQ(foreign->status, 403);

  auto events = recorder->events_named("web-launch-request");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].second, (Json{{"server", "mc.example.org:25570"}}));
  EXPECT_EQ(events[1].second, (Json{{"server", std::string(network_config::game_host())}}));
  // Each accepted launch also asks for the window to be shown, once per event.
  EXPECT_EQ(recorder->actions, (std::vector<WindowAction>{WindowAction::Show, WindowAction::Show}));
}

TEST_F(LocalApiBridge, DeepLinksAreDispatchedAndLoggedWithoutTheirQuery) {
  auto opened = client().Post("/api/web/deeplink", "not json", "application/json");
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->status, 200);
  Json answer = answer_json(opened);
  EXPECT_EQ(answer["success"], true);
  EXPECT_EQ(answer["deeplink"]["uri"], "zarno://open");
  EXPECT_EQ(answer["deeplink"]["action"], "open");

  // The uri is trimmed, and an sso link is answered with a prompt action instead of being opened
  // at once.
  auto sso = post("/api/web/deeplink", {{"uri", " zarno://sso?token=SECRET-TOKEN-42&code=C0DE99 "}});
  ASSERT_TRUE(sso);
  EXPECT_EQ(answer_json(sso), (Json{{"success", true}, {"action", "sso-prompt"}}));

  auto events = recorder->events_named("web-deeplink");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].second, answer["deeplink"]);
  // The page event keeps the full uri, token and code included; only the log is masked.
  EXPECT_EQ(events[1].second,
            (Json{{"action", "sso-prompt"}, {"uri", "zarno://sso?token=SECRET-TOKEN-42&code=C0DE99"}}));

  std::string log = testkit::read_file(debug_log::path());
  EXPECT_NE(log.find("[WebBridge] Handling deep-link: zarno://open (action=open)"), std::string::npos) << log;
  // In the log each query value becomes *** while the keys stay, and the action is logged as sso,
  // not sso-prompt.
  EXPECT_NE(log.find("[WebBridge] Handling deep-link: zarno://sso?token=***&code=*** (action=sso)"), std::string::npos)
      << log;
  EXPECT_EQ(log.find("SECRET-TOKEN-42"), std::string::npos);
  EXPECT_EQ(log.find("C0DE99"), std::string::npos);
}

TEST_F(LocalApiBridge, AccountListNeverHandsOutTokensAndServesProgramsOnly) {
  auto empty = client().Get("/api/client/accounts");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->status, 200);
  // Compared as raw text, so key order and spacing are part of what is checked, not just the
  // values.
  EXPECT_EQ(empty->body, R"({"accounts":[],"activeUsername":"","success":true})");

  // As a sign-in leaves the store: the page syncs its accounts, whose token for a password sign-in is
  // the typed password; the web sign-on adds its own.
  ASSERT_TRUE(config::sync_saved_accounts(
      {{"activeUsername", "Ali"},
       {"accounts", {{{"username", "Ali"}, {"token", "typed-password"}, {"credits", "5"}, {"isOffline", false}}}}}));
  // Added without credits, so the listing shows "0" for this account.
  config::upsert_saved_account("Veli", "web-token", false, false);
  auto listed = client().Get("/api/client/accounts");
  ASSERT_TRUE(listed);
  EXPECT_EQ(answer_json(listed), (Json{{"activeUsername", "Ali"},
                                       {"accounts", {{{"username", "Ali"}, {"credits", "5"}, {"isOffline", false}},
                                                     {{"username", "Veli"}, {"credits", "0"}, {"isOffline", false}}}},
                                       {"success", true}}));
  // Neither the password stored as a token nor the web token may appear anywhere in the body.
  EXPECT_EQ(listed->body.find("typed-password"), std::string::npos);
  EXPECT_EQ(listed->body.find("web-token"), std::string::npos);
  // Any Origin at all, even the network site's or the launcher page's, and any Sec-Fetch-Site
  // value gets 403; only requests with neither header are served.
  for (const httplib::Headers& page : {httplib::Headers{{"Origin", "https://evil.example"}},
                                       httplib::Headers{{"Origin", std::string(network_config::web_origin())}},
                                       httplib::Headers{{"Origin", "zarevuvo://localhost"}},
                                       httplib::Headers{{"Sec-Fetch-Site", "cross-site"}},
                                       httplib::Headers{{"Sec-Fetch-Site", "same-origin"}}}) {
    auto refused = client().Get("/api/client/accounts", page);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403) << page.begin()->second;
  }
}

TEST_F(LocalApiBridge, SwitchAccountAsksOnlyTheConfiguredAuthServiceForTheTicket) {
  fakes::UrlRewrite rewrite;
  // The auth service answers at the configured base, reached through the rewrite, and hands out
  // the ticket expected below.
  fakes::FakeAuthService auth(rewrite, std::string(network_config::auth_base()));
  fakes::FakeServer chosen_by_caller;
  // This server offers a ticket too, but its origin arrives in the request body as ostrelUrl and
  // must never be asked.
  chosen_by_caller.on_post("/api/launch-ticket", fakes::Reply::json({{"success", true}, {"ticket", "stolen"}}));
  testkit::write_file(store_file(), Json{{"activeUsername", "Ali"},
                                         {"accounts",
                                          {{{"username", "Ali"}, {"token", "tok-a"}, {"credits", "5"}, {"isOffline", true}},
                                           {{"username", "Kaan"}, {"token", " tok-k "}, {"credits", "12"},
                                            {"isOffline", false}}}}}
                                        .dump());

  // The name differs in case and padding from the stored "Kaan", and the edition is padded; both
  // are matched and trimmed.
  auto switched = post("/api/client/switch-account",
                       {{"username", " KAAN "}, {"edition", " zarno-test "}, {"ostrelUrl", chosen_by_caller.origin()}});
  ASSERT_TRUE(switched);
  ASSERT_EQ(switched->status, 200) << switched->body;
  // The uuid is offline_uuid of the stored spelling of the name, even for this online account.
  EXPECT_EQ(answer_json(switched), (Json{{"success", true},
                                     {"username", "Kaan"},
                                     {"uuid", config::offline_uuid("Kaan")},
                                     {"isOffline", false},
                                     {"ticket", "tkt-123.abc_DEF"}}));
  EXPECT_EQ(chosen_by_caller.total_count(), 0u);
  auto asked = auth.server.requests_to("/api/launch-ticket");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].json()["username"], "Kaan");
  // The stored token " tok-k " is trimmed before it is sent.
  EXPECT_EQ(asked[0].json()["token"], "tok-k");
  EXPECT_EQ(asked[0].json()["edition"], "zarno-test");

  EXPECT_EQ(store()["activeUsername"], "Kaan");
  auto events = recorder->events_named("account-switched");
  ASSERT_EQ(events.size(), 1u);
  // Unlike the account list, the page event carries the token.
  EXPECT_EQ(events[0].second, (Json{{"username", "Kaan"}, {"token", "tok-k"}, {"credits", "12"}, {"isOffline", false}}));
  ASSERT_TRUE(recorder->wait_for_presence(1));
  EXPECT_EQ(recorder->presence[0].username, "Kaan");
  // The presence state is a fixed text, not taken from the request.
  EXPECT_EQ(recorder->presence[0].state, "Zarno Network - v26.2");

  // An offline account and a new name get no ticket; the new name joins the store as active.
  for (const char* name : {"ali", "Yeni"}) {
    auto offline = post("/api/client/switch-account", {{"username", name}});
    ASSERT_TRUE(offline);
    Json answer = answer_json(offline);
    EXPECT_EQ(answer["isOffline"], true) << name;
    EXPECT_TRUE(answer["ticket"].is_null()) << name;
  }
  EXPECT_EQ(recorder->events_named("account-switched")[1].second["username"], "Ali");
  // Still one ticket request: offline and new accounts never reach the auth service.
  EXPECT_EQ(auth.server.count("/api/launch-ticket"), 1u);
  Json after = store();
  EXPECT_EQ(after["activeUsername"], "Yeni");
  // The new account is appended last with an empty token, credits "0" and offline set.
  EXPECT_EQ(after["accounts"].back(),
            (Json{{"username", "Yeni"}, {"token", ""}, {"credits", "0"}, {"isOffline", true}}));
}

TEST_F(LocalApiBridge, SwitchAccountRefusesBadNamesBeforeTouchingAnything) {
  // A missing name, a blank one, one of 33 characters and a non-string each fail the name check.
  for (const Json& body : {Json::object(), Json{{"username", "   "}}, Json{{"username", std::string(33, 'a')}},
                           Json{{"username", 5}}}) {
    auto refused = post("/api/client/switch-account", body);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
    EXPECT_EQ(answer_json(refused), (Json{{"success", false}, {"message", "Geçersiz kullanıcı adı."}}));
  }
  // No store file was created, so a refused name stops before any write.
  EXPECT_FALSE(fs::exists(store_file()));
  EXPECT_TRUE(recorder->events_named("account-switched").empty());
}

// Twenty switches to twenty new names run at once; each must answer 200 and leave its account in
// one file.
TEST_F(LocalApiBridge, ConcurrentSwitchesLeaveAWholeStore) {
  constexpr int kSwitches = 20;
  std::vector<std::thread> threads;
  std::atomic<int> answered{0};
  for (int i = 0; i < kSwitches; ++i) {
    threads.emplace_back([&, i] {
      auto answer = post("/api/client/switch-account", {{"username", "Oyuncu" + std::to_string(i)}});
      if (answer && answer->status == 200) ++answered;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(answered, kSwitches);
  Json after = store();
  // With no lost update, the store ends with exactly twenty accounts, all with different names.
  ASSERT_EQ(after["accounts"].size(), static_cast<std::size_t>(kSwitches));
  std::set<std::string> names;
  for (const Json& account : after["accounts"]) names.insert(account["username"].get<std::string>());
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kSwitches));
  // The active name is whichever write landed last, so only its membership can be checked.
  EXPECT_TRUE(names.contains(after["activeUsername"].get<std::string>()));
}

TEST_F(LocalApiBridge, TelemetryReachesTheLivePerformanceViewWhileFresh) {
  // The clocks are fixed, so the advance below decides whether the sample is still fresh.
  testkit::ScopedClocks clocks(testkit::local_time(2026, 12, 14, 12, 0));
  // Cleared first, so a sample left over from another test cannot count as fresh.
  telemetry::clear_in_game_telemetry();
  auto sent = post("/api/client/telemetry",
                   {{"fps", 144}, {"heapUsedMb", 900}, {"heapMaxMb", 4096}, {"pingMs", 35}, {"server", "Survival"}});
  ASSERT_TRUE(sent);
  EXPECT_EQ(answer_json(sent), (Json{{"success", true}}));
  auto fresh = telemetry::sample_live_perf(game);
  EXPECT_TRUE(fresh.in_game_active);
  EXPECT_EQ(fresh.in_game_fps, 144u);
  EXPECT_EQ(fresh.heap_used_mb, 900u);
  EXPECT_EQ(fresh.heap_max_mb, 4096u);
  EXPECT_EQ(fresh.in_game_ping_ms, 35);
  EXPECT_EQ(fresh.in_game_server, "Survival");
  // Eight seconds later the same sample no longer counts as in game, so its freshness window is
  // under eight seconds.
  clocks.advance(8s);
  EXPECT_FALSE(telemetry::sample_live_perf(game).in_game_active);

  // Nothing in the body makes it fail.
  auto odd = client().Post("/api/client/telemetry", "[1,2]", "application/json");
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->status, 200);
  // Cleared again, so this sample does not leak into later tests.
  telemetry::clear_in_game_telemetry();
}

TEST_F(LocalApiBridge, PresenceNeedsAUserName) {
  auto blank = post("/api/presence/discord", {{"username", "  "}, {"details", "Lobide"}});
  ASSERT_TRUE(blank);
  // A blank name is refused with 500, and no presence command is sent.
  EXPECT_EQ(blank->status, 500);
  EXPECT_EQ(answer_json(blank), (Json{{"success", false}, {"message", "Discord RPC aktif değil."}}));
  // A non-string details value does not fail the call; the command carries the trimmed name and an
  // empty state.
  auto set = post("/api/presence/discord", {{"username", " Ali "}, {"details", 7}});
  ASSERT_TRUE(set);
  EXPECT_EQ(answer_json(set), (Json{{"success", true}}));
  ASSERT_TRUE(recorder->wait_for_presence(1));
  EXPECT_EQ(recorder->presence.size(), 1u);
  EXPECT_EQ(recorder->presence[0].username, "Ali");
  EXPECT_EQ(recorder->presence[0].state, "");
}

TEST_F(LocalApiBridge, MusicCommandsReachThePage) {
  auto play = post("/api/music/play", {{"url", " https://youtu.be/x "}});
  ASSERT_TRUE(play);
  EXPECT_EQ(answer_json(play), (Json{{"success", true}}));
  ASSERT_TRUE(client().Post("/api/music/pause", "", "application/json"));
  for (const Json& body : {Json{{"volume", 30}}, Json{{"val", 12.5}}, Json{{"volume", "30"}}, Json{{"volume", -3}},
                           Json::object()}) {
    ASSERT_TRUE(post("/api/music/volume", body));
  }
  auto events = recorder->events_named("music-control");
  // Seven events: one play, one pause and five volume changes, in the order sent.
  ASSERT_EQ(events.size(), 7u);
  // The play url reaches the page as sent, spaces included.
  EXPECT_EQ(events[0].second, (Json{{"action", "play"}, {"url", " https://youtu.be/x "}}));
  EXPECT_EQ(events[1].second, (Json{{"action", "pause"}}));
  // "val" is read as well as "volume"; a string and a missing value both give 50, and -3 passes
  // through unclamped; each is sent as a float.
  const double volumes[] = {30.0, 12.5, 50.0, -3.0, 50.0};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(events[2 + i].second["action"], "volume");
    EXPECT_TRUE(events[2 + i].second["val"].is_number_float()) << i;
    EXPECT_DOUBLE_EQ(events[2 + i].second["val"].get<double>(), volumes[i]) << i;
  }

  auto list = client().Get("/api/music/list");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->status, 200);
  // The list route answers success false with an empty list.
  EXPECT_EQ(answer_json(list), (Json{{"success", false}, {"musics", Json::array()}}));
}

TEST_F(LocalApiBridge, VideoPageRunsInAnOriginOfItsOwnFramedOnlyByTheLaunchersPage) {
  ASSERT_TRUE(video_page_port);
  const std::string video_origin = "http://127.0.0.1:" + std::to_string(*video_page_port);
  // The launcher's page frames it on the API's port: a cross-site navigation without an Origin, sent on
  // to the video page's own listener with the filtered id and flag.
  auto moved = client().Get("/ytplayer?videoId=a%27%3Cb%3Ec&autoplay=true",
                            httplib::Headers{{"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Dest", "iframe"}});
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->status, 302);
  EXPECT_EQ(moved->get_header_value("Location"), video_origin + "/ytplayer?videoId=abc&autoplay=0");
  auto defaults = client().Get("/ytplayer?autoplay=1");
  ASSERT_TRUE(defaults);
  // With no videoId given, a fixed default id is used.
  EXPECT_EQ(defaults->get_header_value("Location"), video_origin + "/ytplayer?videoId=jfKfPfyJRdk&autoplay=1");

  httplib::Client video("127.0.0.1", *video_page_port);
  auto page = video.Get("/ytplayer?videoId=abc&autoplay=0", httplib::Headers{{"Sec-Fetch-Site", "cross-site"}});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  // Only the launcher's page may frame the video page.
  EXPECT_EQ(page->get_header_value("Content-Security-Policy"), "frame-ancestors zarevuvo://localhost");
  EXPECT_NE(page->body.find("var VIDEO_ID = 'abc';"), std::string::npos);
  EXPECT_NE(page->body.find("var AUTOPLAY = 0;"), std::string::npos);
  // The page text holds no quoted '*'.
  EXPECT_EQ(page->body.find("'*'"), std::string::npos);

  // Its own origin holds nothing else, however its script asks; another Host name is refused.
  struct Case {
    const char* method;
    const char* path;
    httplib::Headers headers;
    int status;
  };
  // The video listener serves /ytplayer alone: every other path is 404, and a Host other than the
  // loopback address is refused with 403.
  const Case cases[] = {
      {"GET", "/health", {}, 404},
      {"GET", "/api/friends/state?username=ali", {}, 404},
      {"GET", "/api/client/accounts", {}, 404},
      {"POST", "/api/web/deeplink", {}, 404},
      {"GET", "/ytplayer", {{"Host", "rebound.example:" + std::to_string(*video_page_port)}}, 403},
  };
  for (const Case& c : cases) {
    httplib::Request request;
    request.method = c.method;
    request.path = c.path;
    request.headers = c.headers;
    auto answer = video.send(request);
    ASSERT_TRUE(answer) << c.path;
    EXPECT_EQ(answer->status, c.status) << c.method << " " << c.path;
    // No answer from the video listener carries a CORS header.
    EXPECT_FALSE(answer->has_header("Access-Control-Allow-Origin")) << c.path;
  }

  // From the video page's origin the API answers nothing; another site's page is refused too.
  for (const char* origin : {"https://evil.example", video_origin.c_str()}) {
    auto foreign = client().Get("/health", httplib::Headers{{"Origin", origin}, {"Sec-Fetch-Site", "same-site"}});
    ASSERT_TRUE(foreign);
    EXPECT_EQ(foreign->status, 403) << origin;
  }
  // A cross-site fetch without an Origin is allowed only for /ytplayer; here it is refused.
  auto other_route = client().Get("/api/client/accounts", httplib::Headers{{"Sec-Fetch-Site", "cross-site"}});
  ASSERT_TRUE(other_route);
  EXPECT_EQ(other_route->status, 403);
}

// A PNG that declares a size and holds no pixels: enough for the size check.
std::string png_header_only(std::uint32_t width, std::uint32_t height) {
  // The fixed 8-byte PNG signature, followed by a single IHDR chunk.
  std::string png("\x89PNG\r\n\x1a\n", 8);
  auto be32 = [&](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>((v >> shift) & 0xff);
  };
  // IHDR body length, then its type, then width and height as big-endian 32-bit values.
  be32(13);
  png += "IHDR";
  be32(width);
  be32(height);
  // The five one-byte IHDR fields that follow the size, then a CRC left at zero; only the size is
  // read.
  png += std::string("\x08\x06\x00\x00\x00", 5);
  be32(0);
  return png;
}

TEST_F(LocalApiBridge, CopyImageTakesOnlyScreenshotsOfTheDataRootOfASaneSize) {
  const fs::path shots = home.data_root() / "screenshots";
  // A directory named like a screenshot, to show that only regular files pass.
  fs::create_directories(shots / "folder.png");
  // A real 2x1 image; only its location and file name decide the cases that use it.
  auto png = image::encode_png({2, 1, {255, 0, 0, 255, 0, 255, 0, 255}});
  ASSERT_TRUE(png);
  testkit::write_file(home.home() / "elsewhere.png", *png);
  testkit::write_file(shots / "picture.gif", *png);
  testkit::write_file(shots / "noext", *png);
  testkit::write_file(shots / ".png", *png);
  testkit::write_file(shots / "wide.png", png_header_only(16385, 1));
  // The extension is matched without regard to case, so this file reaches the size check; its
  // width is under 16385, so more than the width is checked.
  testkit::write_file(shots / "huge.PNG", png_header_only(8192, 4097));
  // Passes the path checks but cannot be decoded, so it is refused with 500, not 400.
  testkit::write_file(shots / "bmp-data.png", std::string("BM") + std::string(60, '\0'));
  // The padded path is trimmed, and JPEG is refused by the decoder, not by the extension check.
  testkit::write_file(shots / "photo.JPEG", std::string("\xff\xd8\xff\xe0", 4));
  // The link lies inside screenshots but points outside, and it is refused like the target itself.
  fs::create_symlink(home.home() / "elsewhere.png", shots / "link.png");

  const std::string no_screenshot = "Geçerli bir ekran görüntüsü dosyası bulunamadı.";
  struct Case {
    Json body;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {Json::object(), 400, "Dosya yolu eksik."},
      {{{"path", "   "}}, 400, "Dosya yolu eksik."},
      {{{"path", (home.home() / "elsewhere.png").string()}}, 400, no_screenshot},
      {{{"path", (shots / "link.png").string()}}, 400, no_screenshot},
      {{{"path", (shots / ".." / ".." / "elsewhere.png").string()}}, 400, no_screenshot},
      {{{"path", (shots / "picture.gif").string()}}, 400, no_screenshot},
      {{{"path", (shots / "noext").string()}}, 400, no_screenshot},
      {{{"path", (shots / ".png").string()}}, 400, no_screenshot},
      {{{"path", (shots / "folder.png").string()}}, 400, no_screenshot},
      {{{"path", (shots / "missing.png").string()}}, 400, no_screenshot},
      {{{"path", (shots / "wide.png").string()}}, 400, "Geçersiz resim boyutu."},
      {{{"path", (shots / "huge.PNG").string()}}, 400, "Geçersiz resim boyutu."},
      {{{"path", (shots / "bmp-data.png").string()}}, 500, "Resim okunamadı: Resim çözülemedi"},
      {{{"path", " " + (shots / "photo.JPEG").string() + " "}}, 500, "Resim okunamadı: JPEG resimleri desteklenmiyor"},
  };
  for (const auto& c : cases) {
    auto answer = post("/api/client/copy-image", c.body);
    ASSERT_TRUE(answer) << c.body.dump();
    EXPECT_EQ(answer->status, c.status) << c.body.dump();
    EXPECT_EQ(answer_json(answer), (Json{{"success", false}, {"message", c.message}})) << c.body.dump();
  }
}

struct LocalApiMedia : LocalApiBridge {
  testkit::TempDir dir;
  testkit::PrivateBus bus;
  void SetUp() override {
    // The bus must exist before the server starts, since the media routes talk to players over it.
    ASSERT_TRUE(bus.address) << "dbus-daemon did not start";
    LocalApiBridge::SetUp();
  }
};

TEST_F(LocalApiMedia, MediaCoverAndControlReachTheSessionsPlayer) {
  // The PNG signature followed by other bytes; the cover route returns it byte for byte.
  const std::string cover = std::string("\x89PNG\r\n\x1a\n", 8) + "cover-bytes";
  testkit::write_file(dir / "cover.png", cover);
  testkit::FakePlayer spotify(dir.path(), "spotify",
                              testkit::fake_track("Playing", "Şarkı", "file://" + (dir / "cover.png").string()));

  Json state;
  // Polls until the bridge has seen the player's track, since the player registers on the bus
  // asynchronously.
  ASSERT_TRUE(testkit::wait_until([&] {
    auto answer = client().Get("/api/client/media");
    if (!answer || answer->status != 200) return false;
    state = answer_json(answer);
    return state["title"] == "Şarkı";
  }));
  EXPECT_EQ(state["success"], true);
  EXPECT_EQ(state["source"], "Spotify");
  EXPECT_EQ(state["artist"], "Birinci, İkinci");
  EXPECT_EQ(state["playing"], true);
  EXPECT_EQ(state["hasCover"], true);
  EXPECT_TRUE(state["positionSec"].is_number_float());
  // The answer has exactly 14 keys, so adding or dropping a field breaks this test.
  EXPECT_EQ(state.size(), 14u);

  auto image = client().Get("/api/client/media/cover?id=" + state["trackId"].get<std::string>());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->status, 200);
  EXPECT_EQ(image->body, cover);
  EXPECT_EQ(image->get_header_value("Content-Type"), "image/png");
  // An id that is not the current track's gets 204 with an empty body.
  auto other = client().Get("/api/client/media/cover?id=000000000000");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 204);
  EXPECT_EQ(other->body, "");

  // The action is trimmed and matched without regard to case; a non-string action and an empty
  // body both become PlayPause.
  auto next = post("/api/client/media/control", {{"action", " Next "}});
  ASSERT_TRUE(next);
  EXPECT_EQ(next->status, 200);
  EXPECT_EQ(answer_json(next)["success"], true);
  ASSERT_TRUE(post("/api/client/media/control", {{"action", 5}}));
  ASSERT_TRUE(client().Post("/api/client/media/control", "", "application/json"));
  // The player logs the calls it receives, one per line, in the order they arrived.
  EXPECT_TRUE(testkit::wait_until([&] { return spotify.calls() == "Next\nPlayPause\nPlayPause\n"; }))
      << spotify.calls();

  auto unknown = post("/api/client/media/control", {{"action", "stop"}});
  ASSERT_TRUE(unknown);
  // An unknown command gets 404 and reaches no player.
  EXPECT_EQ(unknown->status, 404);
  EXPECT_EQ(answer_json(unknown), (Json{{"success", false}, {"message", "Geçersiz medya komutu."}}));
}

}  // namespace
