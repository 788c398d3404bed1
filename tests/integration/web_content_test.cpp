// The web content and reward calls against a fake web site, authentication service and local API.
#include <gtest/gtest.h>

#include <functional>

#include "common/network_config.h"
#include "fakes/fake_server.h"
#include "services/web_content.h"
#include "services/zarno_api_http.h"
#include "support/test_support.h"
#include "support/webdriver.h"

namespace {

using fakes::Failure;
using fakes::FakeServer;
using fakes::Reply;
using fakes::UrlRewrite;

// The one path the fake site serves for every action, told apart by the action query parameter;
// api_calls counts only requests to it.
constexpr const char* kApi = "/launcher/api.php";
constexpr const char* kNews = "/launcher/download/news.json";

// An origin on a loopback port that nothing serves, used wherever a peer must not answer at all.
std::string closed_origin() { return "http://127.0.0.1:" + std::to_string(testkit::free_loopback_port()); }

struct WebContentTest : ::testing::Test {
  FakeServer site;
  FakeServer auth;
  FakeServer local_api;
  UrlRewrite rewrite;
  // Declared after local_api, so local_api already exists when its origin is read. The env var
  // points the client's local API lookups, such as the music fallback, at that fake.
  testkit::ScopedEnv friends_base{"ZARNO_FRIENDS_API_BASE", local_api.origin()};

  // The cooldown is global state reached through free functions, so it is cleared on both set-up
  // and tear-down; a tripped back-off would otherwise leak into the next test.
  WebContentTest() {
    rewrite.add(std::string(network_config::web_origin()), site);
    zarno_api::clear_zarno_web_cooldown();
  }
  ~WebContentTest() override { zarno_api::clear_zarno_web_cooldown(); }

  // The site stops answering at all.
  void take_site_down() { rewrite.add(std::string(network_config::web_origin()), closed_origin()); }
  std::size_t api_calls() const { return site.count(kApi); }
};

// A body that parses as JSON is returned as it is, even with status 500, and the answer clears a
// tripped back-off.
TEST_F(WebContentTest, ServiceJsonPassesOnWhateverTheStatusAndClearsTheBackOff) {
  const Json error_object{{"success", false}, {"message", "Sunucu hatası"}};
  site.on_get(kApi, Reply::json(error_object, 500));
  site.on_post(kApi, Reply::json(error_object, 500));
  const std::vector<std::pair<std::string, std::function<Json()>>> calls = {
      {"clans", [] { return zarno_api::fetch_clans(); }},
      {"quests", [] { return zarno_api::fetch_quests("Ayşe"); }},
      {"promo", [] { return zarno_api::redeem_promo_code("Ayşe", "KOD"); }},
      {"daily", [] { return zarno_api::claim_daily_reward("Ayşe"); }},
  };
  for (const auto& [name, call] : calls) {
    zarno_api::trip_zarno_web_cooldown();
    // In cooldown, clans and quests answer locally without asking the site, so they start cleared.
    // Promo and daily keep the trip, which shows that they still go out and that their answer
    // clears it.
    if (name == "clans" || name == "quests") zarno_api::clear_zarno_web_cooldown();  // they would not ask
    EXPECT_EQ(call(), error_object) << name;
    EXPECT_FALSE(zarno_api::zarno_web_in_cooldown()) << name;
  }
}

TEST_F(WebContentTest, RequestsCarryTheirActionsAndBodies) {
  site.on_get(kApi, Reply::json({{"success", true}}));
  site.on_post(kApi, Reply::json({{"success", true}}));
  zarno_api::fetch_clans();
  zarno_api::fetch_quests("a b&ç-._~");
  zarno_api::redeem_promo_code(" Ayşe ", " KOD ");
  zarno_api::claim_daily_reward("Ayşe");
  auto requests = site.requests_to(kApi);
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].query, "action=get_clans");
  // Space becomes %20, & becomes %26, and ç becomes its two UTF-8 bytes %C3%A7, while the
  // unreserved -._~ stay as they are.
  EXPECT_EQ(requests[1].query, "action=get_quests&username=a%20b%26%C3%A7-._~");
  EXPECT_EQ(requests[2].method, "POST");
  EXPECT_EQ(requests[2].query, "action=claim_promo");
  // Leading and trailing spaces are sent untrimmed in the JSON body.
  EXPECT_EQ(requests[2].json(), (Json{{"promo_code", " KOD "}, {"username", " Ayşe "}}));
  EXPECT_EQ(requests[3].query, "action=claim_daily_reward");
  EXPECT_EQ(requests[3].json(), (Json{{"username", "Ayşe"}}));
}

TEST_F(WebContentTest, BackOffAnswersLocallyForClansQuestsAndNewsButNotForRewards) {
  site.on_post(kApi, Reply::json({{"success", true}, {"message", "ok"}}));
  zarno_api::trip_zarno_web_cooldown();
  EXPECT_EQ(zarno_api::fetch_clans(),
            (Json{{"success", false}, {"message", "offline"}, {"data", {{"clans", Json::array()}}}}));
  EXPECT_EQ(zarno_api::fetch_quests("x"),
            (Json{{"success", false}, {"message", "offline"}, {"data", {{"quests", Json::array()}}}}));
  // News reports the cooldown under "error", not "message", and with no data field.
  EXPECT_EQ(zarno_api::fetch_db_news(), (Json{{"success", false}, {"error", "zarno_web_cooldown"}}));
  EXPECT_EQ(site.total_count(), 0u);
  EXPECT_EQ(zarno_api::redeem_promo_code("x", "KOD"), (Json{{"success", true}, {"message", "ok"}}));
  // Exactly one request: the promo POST, sent despite the cooldown.
  EXPECT_EQ(api_calls(), 1u);
}

// A transport failure gives the same empty clans shape as the cooldown answer, but with the
// transport error text instead of "offline". It also trips the back-off, as does a failed daily
// reward.
TEST_F(WebContentTest, UnreachableSiteTripsTheBackOffAndNamesTheTransportError) {
  take_site_down();
  Json clans = zarno_api::fetch_clans();
  EXPECT_EQ(clans["success"], false);
  EXPECT_EQ(clans["data"], (Json{{"clans", Json::array()}}));
  EXPECT_FALSE(clans["message"].get<std::string>().empty());
  EXPECT_NE(clans["message"], "offline");
  EXPECT_TRUE(zarno_api::zarno_web_in_cooldown());

  zarno_api::clear_zarno_web_cooldown();
  Json daily = zarno_api::claim_daily_reward("x");
  EXPECT_EQ(daily["success"], false);
  EXPECT_TRUE(daily["message"].is_string());
  EXPECT_TRUE(zarno_api::zarno_web_in_cooldown());
}

// A 200 answer that is not JSON yields a message mentioning JSON. It leaves the back-off cleared,
// so here only the unreachable site trips it.
TEST_F(WebContentTest, HtmlAnswerIsADecodingFailureThatKeepsTheBackOffCleared) {
  site.on_get(kApi, Reply::text("<html>bakım</html>", 200));
  zarno_api::trip_zarno_web_cooldown();
  zarno_api::clear_zarno_web_cooldown();
  Json clans = zarno_api::fetch_clans();
  EXPECT_EQ(clans["success"], false);
  EXPECT_EQ(clans["data"], (Json{{"clans", Json::array()}}));
  EXPECT_NE(clans["message"].get<std::string>().find("JSON"), std::string::npos);
  EXPECT_FALSE(zarno_api::zarno_web_in_cooldown());
}

TEST_F(WebContentTest, NewsArrayIsWrappedAndAnObjectPassesUnchanged) {
  const Json items = Json::array({{{"title", "A"}, {"desc", "a"}, {"date", "1"}},
                                  {{"title", "B"}, {"desc", "b"}, {"date", "2"}},
                                  {{"title", "C"}, {"desc", "c"}, {"date", "3"}}});
  site.on_get(kNews, Reply::json(items));
  // A bare array from news.json is wrapped as {success: true, news: ...}; an object is returned
  // unchanged.
  EXPECT_EQ(zarno_api::fetch_db_news(), (Json{{"success", true}, {"news", items}}));
  const Json object{{"success", true}, {"news", Json::array()}};
  site.on_get(kNews, Reply::json(object));
  EXPECT_EQ(zarno_api::fetch_db_news(), object);
  site.on_get(kNews, Reply::text("yok", 404));
  Json broken = zarno_api::fetch_db_news();
  EXPECT_EQ(broken["success"], false);
  EXPECT_TRUE(broken["error"].is_string());
}

// The site is tried first, and any JSON it sends counts, even with status 503. An HTML answer
// falls through to the given auth origin; trailing slashes are dropped, so "origin//" still
// reaches /api/top-loaders. With the site in cooldown and no usable auth base, the fixed failure
// comes back without any request.
TEST_F(WebContentTest, TopLoadersFromTheSiteThenTheAuthServiceThenAFixedFailure) {
  const Json board{{"players", Json::array({"a", "b"})}};
  site.on_get(kApi, Reply::json(board, 503));
  EXPECT_EQ(zarno_api::fetch_top_loaders(std::nullopt), (Json{{"success", true}, {"data", board}}));

  const Json fallback{{"top", Json::array({"c"})}};
  auth.on_get("/api/top-loaders", Reply::json(fallback, 500));
  site.on_get(kApi, Reply::text("<html/>"));
  EXPECT_EQ(zarno_api::fetch_top_loaders(auth.origin() + "//"), (Json{{"success", true}, {"data", fallback}}));

  zarno_api::trip_zarno_web_cooldown();
  // Resets the site log so that total_count covers only the calls made in cooldown.
  site.clear_requests();
  const Json failed{{"success", false}, {"message", "Sıralama alınamadı."}};
  EXPECT_EQ(zarno_api::fetch_top_loaders(std::nullopt), failed);
  // A base of only whitespace counts as no auth base.
  EXPECT_EQ(zarno_api::fetch_top_loaders(" \t"), failed);
  EXPECT_EQ(site.total_count(), 0u);
  EXPECT_EQ(zarno_api::fetch_top_loaders(auth.origin()), (Json{{"success", true}, {"data", fallback}}));
  EXPECT_TRUE(zarno_api::zarno_web_in_cooldown());  // the auth service never touches it
}

// The heartbeat goes only to the auth service: status 401 still passes the JSON through, and the
// cooldown is neither read nor changed.
TEST_F(WebContentTest, HeartbeatPostsAFormToTheGivenOrDefaultAuthService) {
  auth.on_post("/api/launch", Reply::json({{"ok", true}}, 401));
  zarno_api::trip_zarno_web_cooldown();
  EXPECT_EQ(zarno_api::ostrel_heartbeat("Ayşe", "tok&en", auth.origin() + "/"), (Json{{"ok", true}}));
  auto sent = auth.requests_to("/api/launch");
  ASSERT_EQ(sent.size(), 1u);
  // Ş is encoded as its UTF-8 bytes %C5%9F, and the & in the token as %26, so the form fields stay
  // separate.
  EXPECT_EQ(sent[0].body, "username=Ay%C5%9Fe&token=tok%26en");
  EXPECT_EQ(sent[0].header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_TRUE(zarno_api::zarno_web_in_cooldown());

  FakeServer game_host_auth;
  game_host_auth.on_post("/api/launch", Reply::json({{"ok", "default"}}));
  // With a blank or absent base, the heartbeat falls back to port 8080 on the game host, so that
  // origin is routed to a fake here.
  rewrite.add("http://" + std::string(network_config::game_host()) + ":8080", game_host_auth);
  EXPECT_EQ(zarno_api::ostrel_heartbeat("a", "t", "  "), (Json{{"ok", "default"}}));
  EXPECT_EQ(zarno_api::ostrel_heartbeat("a", "t", std::nullopt), (Json{{"ok", "default"}}));

  auth.on_post("/api/launch", Reply::text("nope"));
  // A non-JSON body and an unreachable host both give success false; the unreachable case also
  // names the error.
  EXPECT_EQ(zarno_api::ostrel_heartbeat("a", "t", auth.origin())["success"], false);
  Json unreachable = zarno_api::ostrel_heartbeat("a", "t", closed_origin());
  EXPECT_EQ(unreachable["success"], false);
  EXPECT_TRUE(unreachable["error"].is_string());
}

// Lookup order: a "musics" list, then data.music. In every other case the local API list is used,
// including a "musics" key that is present but not a list, since "music" at the top level is never
// read.
TEST_F(WebContentTest, MusicListTakesTheFirstPlaceThatExists) {
  const Json songs = Json::array({{{"title", "Şarkı"}}});
  local_api.on_get("/api/music/list", Reply::json({{"musics", Json::array({"local"})}}));
  const Json local{{"success", true}, {"musics", Json::array({"local"})}};
  struct Case {
    Json body;
    Json expected;
  };
  const std::vector<Case> cases = {
      {{{"musics", songs}}, {{"success", true}, {"musics", songs}}},
      {{{"data", {{"music", songs}}}}, {{"success", true}, {"musics", songs}}},
      {{{"musics", nullptr}, {"music", songs}}, local},  // "musics" exists and is no list
      {{{"data", "x"}}, local},
      {Json::array(), local},
  };
  for (const Case& c : cases) {
    site.on_get(kApi, Reply::json(c.body));
    EXPECT_EQ(zarno_api::fetch_launcher_musics(), c.expected) << c.body.dump();
  }
  // All the calls in this test send the same action; the last request stands for them.
  EXPECT_EQ(site.requests_to(kApi).back().query, "action=get_music");
}

// With both the site and the local API unreachable, the result is a fixed empty list, and the
// failed site call trips the back-off.
TEST_F(WebContentTest, MusicFailsWhenNeitherSourceAnswers) {
  take_site_down();
  testkit::ScopedEnv no_local("ZARNO_FRIENDS_API_BASE", closed_origin());
  EXPECT_EQ(zarno_api::fetch_launcher_musics(), (Json{{"success", false}, {"musics", Json::array()}}));
  EXPECT_TRUE(zarno_api::zarno_web_in_cooldown());
}

}  // namespace
