// Direct messages, reactions, unread collection, invitations and the shoutbox against a real database.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "common/text.h"
#include "database/database.h"
#include "server_api/db_helpers.h"
#include "server_api/messages_routes.h"
#include "server_api/schema.h"
#include "support/social_api.h"

namespace {

using testkit::SocialApi;

// Two emoji as raw UTF-8 bytes, both of which the reaction route accepts.
const std::string kThumbsUp = "\xF0\x9F\x91\x8D";
const std::string kFire = "\xF0\x9F\x94\xA5";

// Names are percent-encoded, because the query string must carry non-ASCII letters.
std::string conversation(const std::string& reader, const std::string& partner) {
  return "/api/friends/messages?username=" + text::percent_encode(reader) +
         "&friendUsername=" + text::percent_encode(partner);
}

// Checks the status, which defaults to 200, and returns the body for further checks.
Json send(const SocialApi& api, const std::string& from, const std::string& to, const std::string& text,
          int expected_status = 200) {
  auto answer = api.post("/api/friends/messages", {{"username", from}, {"friendUsername", to}, {"text", text}});
  EXPECT_EQ(answer.status, expected_status) << answer.body;
  return answer.body;
}

std::vector<std::string> texts_of(const Json& messages) {
  std::vector<std::string> out;
  for (const Json& message : messages) out.push_back(message["text"]);
  return out;
}

// In the returned body, active true means the reaction is now set and false means it was removed
// again.
Json react(const SocialApi& api, const std::string& who, const std::string& partner, const Json& id, const Json& emoji) {
  return api.post("/api/friends/messages/react",
                  {{"username", who}, {"friendUsername", partner}, {"messageId", id}, {"emoji", emoji}})
      .body;
}

TEST(DirectMessages, SendReadAndReact) {
  SocialApi api;
  // The text is trimmed before it is stored: "  merhaba  " is read back as "merhaba".
  EXPECT_EQ(send(api, "Ana", "Cem", "  merhaba  "), (Json{{"success", true}}));
  send(api, "Ana", "Cem", "nasılsın?");
  send(api, "Cem", "Ana", "iyiyim");

  // Reading marks what the partner sent; the reader's own messages show whether the partner read them.
  auto answer = api.get(conversation("Cem", "Ana"));
  ASSERT_EQ(answer.status, 200) << answer.body;
  const Json& messages = answer.body["messages"];
  EXPECT_EQ(answer.body["isTyping"], false);
  EXPECT_EQ(texts_of(messages), (std::vector<std::string>{"merhaba", "nasılsın?", "iyiyim"}));
  EXPECT_EQ(messages[0]["sender"], "Ana");
  EXPECT_EQ(messages[0]["receiver"], "Cem");
  // Message 0 was sent to the reader and has now been read; message 2 is the reader's own, and its
  // partner has not read it yet.
  EXPECT_EQ(messages[0]["is_read"], true);
  EXPECT_EQ(messages[2]["is_read"], false);
  EXPECT_EQ(messages[0]["reactions"], Json::array());
  // The time is a date and a time joined by 'T', 20 characters long.
  EXPECT_EQ(messages[0]["time"].get<std::string>().size(), 20u);
  EXPECT_EQ(messages[0]["time"].get<std::string>()[10], 'T');

  const Json first = messages[0]["id"];
  // Reactions toggle per user. Cem and Ana each add one, and Cem's second emoji is added and then
  // removed, leaving one entry with count 2 and reactedByMe true for Cem.
  EXPECT_EQ(react(api, "Cem", "Ana", first, kThumbsUp), (Json{{"success", true}, {"active", true}}));
  EXPECT_EQ(react(api, "Ana", "Cem", first, kThumbsUp)["active"], true);
  EXPECT_EQ(react(api, "Cem", "Ana", first, kFire)["active"], true);
  EXPECT_EQ(react(api, "Cem", "Ana", first, kFire)["active"], false);
  auto reacted = api.get(conversation("Cem", "Ana")).body["messages"][0]["reactions"];
  EXPECT_EQ(reacted, (Json::array({{{"emoji", kThumbsUp}, {"count", 2}, {"reactedByMe", true}}})));

  // Only messages of the pair, only the five emoji, only positive integer ids.
  send(api, "Deniz", "Ece", "başka bir çift");
  // This is the id of a message between another pair, so reacting to it through this pair's names
  // gives 404.
  const std::string others = api.scalar("SELECT MAX(id) FROM messages");
  auto foreign = api.post("/api/friends/messages/react",
                          {{"username", "Cem"}, {"friendUsername", "Ana"}, {"messageId", std::stoi(others)}, {"emoji", kThumbsUp}});
  EXPECT_EQ(foreign.status, 404);
  EXPECT_EQ(foreign.body["message"], "Mesaj bulunamadı.");
  const Json refused[][2] = {{first, "\xE2\x9D\xA4"},   // heart without U+FE0F
                             {first, kThumbsUp + "\xF0\x9F\x8F\xBD"},  // skin tone
                             {0, kThumbsUp},         {-1, kThumbsUp}, {1.0, kThumbsUp},
                             {"1", kThumbsUp},       {first, nullptr}};
  for (const auto& [id, emoji] : refused) {
    auto answer = api.post("/api/friends/messages/react",
                           {{"username", "Cem"}, {"friendUsername", "Ana"}, {"messageId", id}, {"emoji", emoji}});
    // Id 1.0 is refused as well as "1", so the JSON type counts and not just the numeric value.
    EXPECT_EQ(answer.status, 400) << id << " " << emoji;
    EXPECT_EQ(answer.body["message"], "Geçersiz tepki.");
  }
  EXPECT_EQ(react(api, "Cem", "Ana", first, "\xE2\x9D\xA4\xEF\xB8\x8F")["active"], true);

  // A conversation with an unknown partner is not an error: success is true and the list is empty.
  auto empty = api.get(conversation("Ana", "Nobody"));
  EXPECT_EQ(empty.body, (Json{{"success", true}, {"messages", Json::array()}, {"isTyping", false}}));
}

TEST(DirectMessages, AnOlderReactionsTableLearnsToTellEmojiApart) {
  SocialApi api;
  // Narrows the column back to its default collation; running schema init again must set
  // utf8mb4_bin, so that emoji with different bytes compare as unequal.
  api.run("ALTER TABLE message_reactions MODIFY emoji VARCHAR(16) NOT NULL");
  server_api::init_database_schema();
  EXPECT_EQ(api.scalar("SELECT COLLATION_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND "
                       "TABLE_NAME = 'message_reactions' AND COLUMN_NAME = 'emoji'"),
            "utf8mb4_bin");
}

// The database's times have whole seconds: messages of one second keep their sending order.
TEST(DirectMessages, MessagesOfOneSecondComeBackInSendingOrder) {
  SocialApi api;
  for (int i = 1; i <= 5; ++i) send(api, i % 2 ? "Ana" : "Cem", i % 2 ? "Cem" : "Ana", "m" + std::to_string(i));
  // All five now share one timestamp, yet they come back in the order they were sent.
  api.run("UPDATE messages SET created_at = '2026-01-01 10:00:00'");
  EXPECT_EQ(texts_of(api.get(conversation("Ana", "Cem")).body["messages"]),
            (std::vector<std::string>{"m1", "m2", "m3", "m4", "m5"}));

  // The newest 100 of 150 messages of one second.
  const std::string ana = std::to_string(api.user("Ana")), cem = std::to_string(api.user("Cem"));
  // seq_1_to_150 yields the rows 1 to 150, so this inserts s1 to s150, all at one later second.
  api.run("INSERT INTO messages (sender_id, receiver_id, message_text, created_at) SELECT " + cem + ", " + ana +
          ", CONCAT('s', seq), '2026-01-01 10:00:01' FROM seq_1_to_150");
  auto recent = texts_of(api.get(conversation("Ana", "Cem")).body["messages"]);
  ASSERT_EQ(recent.size(), 100u);
  // The newest 100 of these are s51 to s150 (150 - 100 + 1 = 51), listed oldest first.
  for (std::size_t i = 0; i < recent.size(); ++i) EXPECT_EQ(recent[i], "s" + std::to_string(51 + i));

  api.run("INSERT INTO messages (sender_id, receiver_id, message_text, created_at) SELECT " + cem + ", " + ana +
          ", CONCAT('u', seq), '2026-01-01 10:00:02' FROM seq_1_to_5");
  // Only the five newer messages are unread, and they come back in insertion order.
  EXPECT_EQ(texts_of(api.get("/api/friends/messages/unread?username=Ana").body["messages"]),
            (std::vector<std::string>{"u1", "u2", "u3", "u4", "u5"}));
}

TEST(DirectMessages, UnreadCollectsOnceAndMarksOnlyWhatItListed) {
  SocialApi api;
  send(api, "Cem", "Ana", "bir");
  send(api, "Deniz", "Ana", "iki");
  send(api, "Ana", "Cem", "kendi mesajım");
  auto first = api.get("/api/friends/messages/unread?username=Ana");
  ASSERT_EQ(first.status, 200);
  ASSERT_EQ(first.body["messages"].size(), 2u);
  EXPECT_EQ(first.body["messages"][0]["sender"], "Cem");
  EXPECT_EQ(first.body["messages"][1]["text"], "iki");
  // Each unread entry carries exactly four keys.
  EXPECT_EQ(first.body["messages"][0].size(), 4u);  // id, sender, text, time
  // The first collection marked what it returned as read, and Ana's own message never appears in
  // her list.
  EXPECT_EQ(api.get("/api/friends/messages/unread?username=Ana").body["messages"], Json::array());

  auto nameless = api.get("/api/friends/messages/unread");
  EXPECT_EQ(nameless.status, 400);
  EXPECT_EQ(nameless.body["message"], "Eksik parametre.");

  // Messages keep arriving while the player collects: none may be marked read without being listed.
  std::atomic<bool> writing = true;
  // Sends 150 messages straight through the route while the main thread collects in a loop.
  std::thread writer([&] {
    // The route itself: the launcher is signed in as the collecting player.
    for (int i = 0; i < 150; ++i) {
      EXPECT_EQ(server_api::send_direct_message("Cem", "Ana", "yeni " + std::to_string(i)).status, 200);
    }
    writing = false;
  });
  // A set, so an id that comes back twice is counted once.
  std::set<std::int64_t> listed;
  auto collect = [&] {
    auto answer = api.get("/api/friends/messages/unread?username=Ana");
    for (const Json& message : answer.body["messages"]) listed.insert(message["id"].get<std::int64_t>());
  };
  while (writing) collect();
  writer.join();
  // A final pass after join picks up messages sent after the loop's last pass.
  collect();
  // The number of read messages must equal the number of distinct listed ids, so nothing was
  // marked read without being returned.
  EXPECT_EQ(api.scalar("SELECT COUNT(*) FROM messages WHERE receiver_id = " + std::to_string(api.user("Ana")) +
                       " AND is_read = 1 AND message_text LIKE 'yeni %'"),
            std::to_string(listed.size()));
  EXPECT_EQ(listed.size(), 150u);
}

TEST(DirectMessages, RefusesBlankOversizedAndBlockedMessages) {
  SocialApi api;
  EXPECT_EQ(send(api, "Ana", "Cem", "   ", 400)["message"], "Eksik parametre.");
  // A blank recipient gets the same message as a blank text.
  EXPECT_EQ(send(api, "Ana", " ", "selam", 400)["message"], "Eksik parametre.");
  // The chat input takes 500 characters; so does the server, counted as characters, not bytes.
  std::string longest;
  // 500 two-byte letters make 1000 bytes and are accepted; one more character is refused.
  for (int i = 0; i < 500; ++i) longest += "ğ";
  send(api, "Ana", "Cem", longest);
  EXPECT_EQ(send(api, "Ana", "Cem", longest + "x", 400)["message"], "Mesaj en fazla 500 karakter olabilir.");
  EXPECT_EQ(api.scalar("SELECT COUNT(*) FROM messages"), "1");

  api.relate("Ana", "Cem", "blocked", "Cem");
  // Once the relation is blocked, sending fails in both directions; an accepted relation lets
  // messages through again.
  EXPECT_EQ(send(api, "Ana", "Cem", "neden?", 403)["message"], "Bu kullanıcıya mesaj gönderemezsiniz.");
  send(api, "Cem", "Ana", "engelledim", 403);
  EXPECT_EQ(api.scalar("SELECT COUNT(*) FROM messages"), "1");
  api.relate("Ana", "Cem", "accepted", "Cem");
  send(api, "Ana", "Cem", "barıştık");
}

TEST(DirectMessages, InvitationsGoToFriendsAndAreListed) {
  SocialApi api;
  // Inviting someone who is not a friend is refused with 403.
  auto stranger = api.post("/api/friends/invite", {{"username", "Ana"}, {"friendUsername", "Cem"}});
  EXPECT_EQ(stranger.status, 403);
  EXPECT_EQ(stranger.body["message"], "Yalnızca arkadaşlarını davet edebilirsin.");

  api.relate("Ana", "Cem", "accepted", "Ana");
  // The friend's name is trimmed, and a blank server name falls back to the default name shown in
  // the message.
  auto invited = api.post("/api/friends/invite", {{"username", "Ana"}, {"friendUsername", " Cem "}, {"serverName", "  "}});
  ASSERT_EQ(invited.status, 200);
  EXPECT_EQ(invited.body, (Json{{"success", true}, {"message", "Cem, Zarno Network sunucusuna davet edildi."}}));
  std::string long_name;
  // The name is 100 two-byte letters followed by 50 ASCII letters, 150 characters in all.
  for (int i = 0; i < 150; ++i) long_name += i < 100 ? "ş" : "x";
  ASSERT_EQ(api.post("/api/friends/invite", {{"username", "Ana"}, {"friendUsername", "Cem"}, {"serverName", long_name}})
                .status,
            200);

  auto state = api.get("/api/friends/state?username=Cem").body;
  // Pending invitations are listed newest first, so the long name is at index 0.
  ASSERT_EQ(state["pendingInvites"].size(), 2u);
  EXPECT_EQ(state["pendingInvites"][0]["serverName"], long_name.substr(0, 200));  // 100 two-byte letters
  EXPECT_EQ(state["pendingInvites"][1]["serverName"], "Zarno Network");
  EXPECT_EQ(state["pendingInvites"][1]["fromUsername"], "Ana");
  // Each invitation also counts as an unread message, shown as "[INVITE:name]" in the unread list.
  EXPECT_EQ(state["friends"][0]["unreadCount"], 2);
  auto unread = api.get("/api/friends/messages/unread?username=Cem").body["messages"];
  EXPECT_EQ(texts_of(unread), (std::vector<std::string>{"[INVITE:Zarno Network]", "[INVITE:" + long_name.substr(0, 200) + "]"}));
  // Read invitations stay listed for their 20 minutes.
  EXPECT_EQ(api.get("/api/friends/state?username=Cem").body["pendingInvites"][1]["isRead"], true);
}

TEST(DirectMessages, AFailedConversationReadIsReported) {
  SocialApi api;
  send(api, "Ana", "Cem", "selam");
  // Both read routes answer 500 with success false once the table is gone.
  api.run("DROP TABLE messages");
  for (const char* target : {"/api/friends/messages?username=Ana&friendUsername=Cem",
                             "/api/friends/messages/unread?username=Ana"}) {
    auto answer = api.get(target);
    EXPECT_EQ(answer.status, 500) << target;
    EXPECT_EQ(answer.body["success"], false) << target;
  }
  testkit::ScopedEnv stopped("DB_PORT", "1");
  // Pointing DB_PORT at port 1 and resetting the pool makes the next request fail to connect,
  // which gives the connection failure message and an empty list.
  database::reset_launcher_pool_for_tests();
  EXPECT_EQ(api.get(conversation("Ana", "Cem")).body,
            (Json{{"success", false}, {"message", "MySQL bağlantısı başarısız."}, {"messages", Json::array()}}));
}

TEST(Shoutbox, TheFiftyNewestOldestFirst) {
  SocialApi api;
  // An empty shoutbox answers success with an empty array.
  EXPECT_EQ(api.get("/api/shoutbox").body, (Json{{"success", true}, {"messages", Json::array()}}));

  const std::string ana = std::to_string(api.user("Ana"));
  api.run("INSERT INTO shoutbox_messages (sender_id, message_text, created_at) SELECT " + ana +
          ", CONCAT('s', seq), '2026-01-01 10:00:00' FROM seq_1_to_55");
  ASSERT_EQ(api.post("/api/shoutbox", {{"username", " Yeni Oyuncu "}, {"text", "  herkese selam  "}}).body,
            (Json{{"success", true}}));
  auto answer = api.get("/api/shoutbox");
  ASSERT_EQ(answer.status, 200);
  const Json& messages = answer.body["messages"];
  ASSERT_EQ(messages.size(), 50u);
  EXPECT_EQ(messages[0]["text"], "s7");
  EXPECT_EQ(messages[48]["text"], "s55");
  // Shoutbox times use a space and no 'T', unlike the direct message times.
  EXPECT_EQ(messages[0]["time"], "2026-01-01 10:00:00");
  EXPECT_EQ(messages[49]["text"], "herkese selam");
  EXPECT_EQ(messages[49]["sender"], "Yeni Oyuncu");
  EXPECT_TRUE(messages[49]["id"].is_number_integer());

  for (const Json& body : {Json{{"username", "Ana"}, {"text", " \t "}}, Json{{"username", "Ana"}},
                           Json{{"username", std::string(33, 'a')}, {"text", "selam"}}, Json{{"text", "selam"}}}) {
    auto refused = api.post("/api/shoutbox", body);
    EXPECT_EQ(refused.status, 400) << body;
    EXPECT_EQ(refused.body["message"], "Geçersiz parametreler.") << body;
  }

  // Capped like direct messages, counted in characters; a longer post never reaches the database.
  std::string longest;
  for (int i = 0; i < 500; ++i) longest += "ğ";
  EXPECT_EQ(api.post("/api/shoutbox", {{"username", "Ana"}, {"text", longest}}).status, 200);
  for (const std::string& text : {longest + "x", std::string(70000, 'a')}) {
    auto refused = api.post("/api/shoutbox", {{"username", "Ana"}, {"text", text}});
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.body, (Json{{"success", false}, {"message", "Mesaj en fazla 500 karakter olabilir."}}));
  }
  // The 55 inserted rows plus the 500-character post make 56; the post under the new name has
  // another sender.
  EXPECT_EQ(api.scalar("SELECT COUNT(*) FROM shoutbox_messages WHERE sender_id = " + ana), "56");

  api.run("DROP TABLE shoutbox_messages");
  auto failed = api.get("/api/shoutbox");
  EXPECT_EQ(failed.status, 500);
  EXPECT_EQ(failed.body["messages"], Json::array());
  // The server's own text ("Table ... doesn't exist") stays in the log.
  EXPECT_EQ(failed.body["message"], server_api::kDatabaseFailureText);
  // Posting after the table is dropped also gives 500 with the shared failure text.
  auto refused = api.post("/api/shoutbox", {{"username", "Ana"}, {"text", "selam"}});
  EXPECT_EQ(refused.status, 500);
  EXPECT_EQ(refused.body["message"], server_api::kDatabaseFailureText);
}

}  // namespace
