// The web profile: the launcher database first, then the network's web API, then defaults.
#include <gtest/gtest.h>

#include "common/network_config.h"
#include "fakes/fake_server.h"
#include "server_api/web_profile.h"
#include "support/local_api_db.h"

namespace {

// Path of the web API under the network's web origin, where the fake answers GETs.
const char* const kApiPath = "/launcher/api.php";

struct WebProfile : ::testing::Test {
  testkit::LauncherSchema launcher;
  fakes::FakeServer web;
  fakes::UrlRewrite rewrite;

  // Requests to the configured web origin are redirected to the fake server.
  WebProfile() { rewrite.add(std::string(network_config::web_origin()), web); }

  // Every later GET to the API path gets this JSON.
  void answer_web_api(const Json& body) { web.on_get(kApiPath, fakes::Reply::json(body)); }
};

TEST_F(WebProfile, AnAccountInTheDatabaseNeedsNoWebRequest) {
  launcher.db.run("INSERT INTO users (username, role, credits, total_playtime_minutes) VALUES ('Oyuncu1', 'VIP', 12.5, 90)");
  answer_web_api({{"success", true}, {"data", {{"user", {{"username", "web"}}}}}});
  auto answer = server_api::route_leaderos_profile("oyuncu1");
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.value, (Json{{"success", true}, {"username", "Oyuncu1"}, {"credits", "12.50"}, {"rawCredits", 12.5},
                                {"role", "VIP"}, {"playtime", 90}}));
  // The database row wins, so the primed web fake is never called.
  EXPECT_EQ(web.total_count(), 0u);
}

TEST_F(WebProfile, WithoutARowTheWebApiUserIsCopied) {
  answer_web_api({{"success", true}, {"data", {{"user", {{"username", "WebAdı"}, {"credits", 12.5}}}}}});
  auto answer = server_api::route_leaderos_profile("web adı");
  EXPECT_EQ(answer.status, 200);
  // The web user's credits keep the number's own text, 12.5 rather than 12.50. The missing role
  // and playtime get defaults.
  EXPECT_EQ(answer.value, (Json{{"success", true}, {"username", "WebAdı"}, {"credits", "12.5"}, {"rawCredits", 12.5},
                                {"role", "Oyuncu"}, {"playtime", 0}}));
  auto asked = web.requests_to(kApiPath);
  ASSERT_EQ(asked.size(), 1u);
  // The name is sent as typed, percent-encoded in UTF-8, with the space as %20.
  EXPECT_EQ(asked[0].query, "action=get_user&username=web%20ad%C4%B1");
}

TEST_F(WebProfile, AnUnusableWebAnswerGivesTheDefaults) {
  const Json defaults = {{"success", true}, {"username", "yok"}, {"credits", "0.00"}, {"rawCredits", 0},
                         {"role", "Oyuncu"}};
  // success given as the string "true" is not accepted. It gives the same defaults as a 503, and
  // those defaults have no playtime field.
  answer_web_api({{"success", "true"}, {"data", {{"user", {{"username", "web"}}}}}});
  EXPECT_EQ(server_api::route_leaderos_profile("yok").value, defaults);
  web.on_get(kApiPath, fakes::Reply::text("bakımda", 503));
  EXPECT_EQ(server_api::route_leaderos_profile("yok").value, defaults);
}

TEST_F(WebProfile, TheRouteChecksTheNameAndTheSessionFirst) {
  launcher.db.run("INSERT INTO users (username) VALUES ('ali')");
  testkit::sign_in("ali");
  auto blank = testkit::call_route(server_api::HttpMethod::Get, "/api/leaderos/profile?username=%20%20");
  EXPECT_EQ(blank.status, 400);
  auto offline = testkit::call_route(server_api::HttpMethod::Get, "/api/leaderos/profile?username=veli");
  // A name other than the signed-in one is refused with 403 before any lookup.
  EXPECT_EQ(offline.status, 403);
  EXPECT_EQ(offline.body["offlineBlocked"], true);
  auto online = testkit::call_route(server_api::HttpMethod::Get, "/api/leaderos/profile?username=%20ali");
  EXPECT_EQ(online.status, 200);
  EXPECT_EQ(online.body["username"], "ali");
}

}  // namespace
