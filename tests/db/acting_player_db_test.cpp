// The routes that act as a player act only as the launcher's signed-in account; public reads stay open.
#include <gtest/gtest.h>

#include <tuple>

#include "core/config_accounts.h"
#include "support/local_api_db.h"
#include "support/social_api.h"

namespace {

using testkit::SocialApi;

// Alice and Bob write to each other, Gamma asks Beta for friendship, Beta blocks Delta; Carol is the
// launcher's signed-in account.
struct ActingPlayer : ::testing::Test {
  SocialApi api;
  std::string request_id;

  void SetUp() override {
    api.relate("alice", "bob", "accepted", "alice");
    for (const auto& [from, to, text] : {std::tuple{"alice", "bob", "gizli"}, std::tuple{"bob", "alice", "sır"}}) {
      ASSERT_EQ(api.post("/api/friends/messages", {{"username", from}, {"friendUsername", to}, {"text", text}}).status, 200);
    }
    api.relate("Gamma", "Beta", "pending", "Gamma");
    api.relate("Beta", "Delta", "blocked", "Beta");
    request_id = api.scalar("SELECT f.id FROM friendships f JOIN users u ON u.id = f.requested_by_user_id "
                            "WHERE u.username = 'Gamma'");
    api.user("carol");
  }

  // Every row the acting routes could write or mark.
  std::string rows() const {
    return api.scalar(
        "SELECT CONCAT_WS(' | ', (SELECT COUNT(*) FROM users), "
        "(SELECT GROUP_CONCAT(CONCAT(id, status, requested_by_user_id) ORDER BY id) FROM friendships), "
        "(SELECT GROUP_CONCAT(CONCAT(id, is_read) ORDER BY id) FROM messages), "
        "(SELECT COUNT(*) FROM message_reactions), (SELECT COUNT(*) FROM shoutbox_messages), "
        "(SELECT COUNT(*) FROM presence), (SELECT SUM(total_playtime_minutes) FROM users))");
  }
};

TEST_F(ActingPlayer, ARequestNamingAnotherPlayerIsRefusedAndChangesNothing) {
  const std::string message_id = api.scalar("SELECT MIN(id) FROM messages");
  const Json id = std::stoll(request_id);
  struct Case {
    const char* method;
    std::string target;
    Json body;
  };
  const Case cases[] = {
      {"GET", "/api/friends/messages?username=bob&friendUsername=alice", nullptr},
      {"GET", "/api/friends/messages/unread?username=alice", nullptr},
      {"GET", "/api/friends/state?username=alice", nullptr},
      {"GET", "/api/friends/blocked?username=Beta", nullptr},
      {"POST", "/api/friends/respond", {{"username", "Beta"}, {"requestId", id}, {"action", "accept"}}},
      {"POST", "/api/friends/remove", {{"username", "Beta"}, {"friendUsername", "Delta"}}},
      {"POST", "/api/friends/block", {{"username", "alice"}, {"friendUsername", "bob"}}},
      {"POST", "/api/friends/request", {{"fromUsername", "Delta"}, {"toUsername", "carol"}}},
      {"POST", "/api/friends/invite", {{"username", "alice"}, {"friendUsername", "bob"}}},
      {"POST", "/api/friends/messages", {{"username", "alice"}, {"friendUsername", "bob"}, {"text", "sahte"}}},
      {"POST", "/api/friends/messages/react",
       {{"username", "bob"}, {"friendUsername", "alice"}, {"messageId", std::stoll(message_id)}, {"emoji", "🔥"}}},
      {"POST", "/api/friends/typing", {{"username", "alice"}, {"friendUsername", "bob"}, {"isTyping", true}}},
      {"POST", "/api/presence/ping", {{"username", "alice"}}},
      {"POST", "/api/shoutbox", {{"username", " ALICE "}, {"text", "herkese sahte selam"}}},
  };
  const std::string before = rows();
  for (const Case& c : cases) {
    auto answer = std::string(c.method) == "GET" ? api.get_signed_in_as("carol", c.target)
                                                 : api.post_signed_in_as("carol", c.target, c.body);
    EXPECT_EQ(answer.status, 403) << c.target << " " << c.body;
    EXPECT_EQ(answer.body, (Json{{"success", false}, {"message", "Yetkisiz."}})) << c.target;
  }
  EXPECT_EQ(rows(), before);
  // Neither does the named player's own name help while another account is the active one.
  EXPECT_EQ(api.get_signed_in_as("carol", "/api/friends/messages?username=bob&friendUsername=alice").status, 403);
  EXPECT_EQ(api.get("/api/friends/messages?username=bob&friendUsername=alice").status, 200);
}

// The signed-in player is the active account with an online session: an offline one, or a store
// without an active account, acts as nobody.
TEST_F(ActingPlayer, OnlyAnOnlineActiveAccountActs) {
  const Json ping = {{"username", "alice"}};
  ASSERT_TRUE(config::sync_saved_accounts(
      {{"activeUsername", "alice"}, {"accounts", {{{"username", "alice"}, {"token", ""}, {"isOffline", true}}}}}));
  EXPECT_EQ(testkit::post_route("/api/presence/ping", ping).status, 403);
  EXPECT_EQ(api.post_signed_in_as("", "/api/presence/ping", ping).status, 403);
  EXPECT_EQ(api.post_signed_in_as("Alice", "/api/presence/ping", ping).status, 200);  // letter case aside
  EXPECT_EQ(api.scalar("SELECT COUNT(*) FROM presence"), "1");
}

TEST_F(ActingPlayer, PublicReadsStayOpenToAnyCaller) {
  EXPECT_EQ(api.get_signed_in_as("", "/api/shoutbox").status, 200);
  EXPECT_EQ(api.get_signed_in_as("carol", "/api/shoutbox").status, 200);
}

}  // namespace
