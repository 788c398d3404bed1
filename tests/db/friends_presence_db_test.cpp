// The friends list, the blocked list, presence pings and typing signals against a real database.
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "common/text.h"
#include "server_api/db_helpers.h"
#include "server_api/presence_routes.h"
#include "support/scoped_clocks.h"
#include "support/social_api.h"

namespace {

using namespace std::chrono_literals;
using testkit::SocialApi;

// Builds the state route's URL by plain concatenation, so callers pass the name already encoded,
// as "%20Ana%20" below.
std::string state_of(const std::string& name) { return "/api/friends/state?username=" + name; }

// Returns the first entry whose username matches, or JSON null when none does, so a missing friend
// makes the comparisons below fail instead of throwing.
Json friend_named(const Json& friends, const std::string& name) {
  for (const Json& item : friends) {
    if (item["username"] == name) return item;
  }
  return nullptr;
}

TEST(FriendsState, FriendsRequestsAndInvitationsInTheirOrder) {
  SocialApi api;
  const std::uint64_t ana = api.user("Ana");
  // The last argument names the requester, as the comments on the Harun and Işık rows show. These
  // friendships are made out of alphabetical order, so the sorted list checked below comes from
  // the route.
  for (const char* name : {"Cem", "Bora", "Deniz", "Ece"}) api.relate("Ana", name, "accepted", name);
  api.relate("Ana", "Fırat", "pending", "Fırat");
  api.relate("Ana", "Gül", "pending", "Gül");
  api.relate("Ana", "Harun", "pending", "Ana");    // outgoing: listed nowhere
  api.relate("Ana", "Işık", "blocked", "Ana");     // blocked: no request
  api.relate("Ana", "Jale", "pending", "Jale");
  // Fırat's request changed last; Gül's and Jale's at the same moment, Jale's row being the newer.
  api.run("UPDATE friendships SET updated_at = '2026-01-01 10:00:00'");
  // Only Fırat's request row names Fırat as requester, so only that row moves an hour later, and
  // it must lead the requests.
  api.run("UPDATE friendships SET updated_at = '2026-01-01 11:00:00' WHERE requested_by_user_id = " +
          std::to_string(api.user("Fırat")));

  // Cem pings from a server, Bora is away in the game, Ece's last ping is 46 s old, Deniz never pinged.
  ASSERT_EQ(api.post("/api/presence/ping", {{"username", "Cem"}, {"activity", "server"}, {"serverName", "Survival"}})
                .status,
            200);
  ASSERT_EQ(api.post("/api/presence/ping", {{"username", "Bora"}, {"status", "away"}, {"activity", "game"}}).status, 200);
  ASSERT_EQ(api.post("/api/presence/ping", {{"username", "Ece"}, {"activity", "game"}}).status, 200);
  // A 40-second-old ping still counts, so Bora stays away below. Ece's 46 seconds make her
  // offline, so the route's cutoff lies between the two.
  api.run("UPDATE presence SET last_seen = NOW() - INTERVAL 40 SECOND WHERE user_id = " + std::to_string(api.user("Bora")));
  api.run("UPDATE presence SET last_seen = NOW() - INTERVAL 46 SECOND WHERE user_id = " + std::to_string(api.user("Ece")));

  // Two unread and one read message from Cem; invitations of various ages and senders.
  const std::string cem = std::to_string(api.user("Cem")), me = std::to_string(ana);
  // The age text is spliced in after NOW() - INTERVAL, so "20 MINUTE - INTERVAL 30 SECOND" dates a
  // message 20 min 30 s back.
  auto message = [&](const std::string& from, const std::string& text, int read, const std::string& age) {
    api.run("INSERT INTO messages (sender_id, receiver_id, message_text, is_read, created_at) VALUES (" + from + ", " +
            me + ", '" + text + "', " + std::to_string(read) + ", NOW() - INTERVAL " + age + ")");
  };
  message(cem, "selam", 0, "1 HOUR");
  // Unread, 20 min 30 s old and padded: it is listed as "Survival" and counted in Cem's unread
  // total.
  message(cem, "[INVITE: Survival ]", 0, "20 MINUTE - INTERVAL 30 SECOND");
  // At 21 minutes this invite is dropped, so together with the line above the age limit lies
  // between 20 min 30 s and 21 min.
  message(cem, "[INVITE:Eski]", 1, "21 MINUTE");
  // The newest of Cem's invites, but its name is blank after trimming, so it is not listed.
  message(cem, "[INVITE:   ]", 1, "1 MINUTE");
  // Gül is only a pending requester, not a friend, so her invite is not listed.
  message(std::to_string(api.user("Gül")), "[INVITE:Yabancı]", 0, "1 MINUTE");
  // Already read yet still listed: being read does not remove an invite.
  message(cem, "[INVITE:Skyblock]", 1, "2 MINUTE");

  // The route trims the padded name, so the state returned is Ana's.
  auto answer = api.get(state_of("%20Ana%20"));
  ASSERT_EQ(answer.status, 200) << answer.body;
  const Json& body = answer.body;
  EXPECT_EQ(body["success"], true);

  std::vector<std::string> names;
  for (const Json& item : body["friends"]) names.push_back(item["username"]);
  // Alphabetical, although Cem's friendship was made first.
  EXPECT_EQ(names, (std::vector<std::string>{"Bora", "Cem", "Deniz", "Ece"}));
  // lastSeen is copied from the answer because its exact time is not fixed. unreadCount 2 is
  // "selam" plus the unread Survival invite; the read invites do not count.
  EXPECT_EQ(friend_named(body["friends"], "Cem"),
            (Json{{"username", "Cem"}, {"status", "online"}, {"activity", "server"}, {"subtitle", "Survival"},
                  {"serverName", "Survival"}, {"lastSeen", friend_named(body["friends"], "Cem")["lastSeen"]},
                  {"unreadCount", 2}}));
  EXPECT_EQ(friend_named(body["friends"], "Cem")["lastSeen"].get<std::string>().size(), 20u);  // ....-..-..T..:..:..Z
  const Json bora = friend_named(body["friends"], "Bora");
  // Bora's 40-second-old ping keeps the status that ping set, and the game activity gives the
  // in-game subtitle.
  EXPECT_EQ(bora["status"], "away");
  EXPECT_EQ(bora["subtitle"], "Oyunda");
  EXPECT_EQ(friend_named(body["friends"], "Deniz"),
            (Json{{"username", "Deniz"}, {"status", "offline"}, {"activity", "menu"}, {"subtitle", "Çevrimdışı"},
                  {"serverName", nullptr}, {"lastSeen", nullptr}, {"unreadCount", 0}}));
  // At 46 seconds the ping has lapsed: the status falls to offline and the activity back to menu,
  // as for Deniz, who never pinged.
  EXPECT_EQ(friend_named(body["friends"], "Ece")["status"], "offline");
  EXPECT_EQ(friend_named(body["friends"], "Ece")["activity"], "menu");

  std::vector<std::string> requesters;
  for (const Json& item : body["requests"]) requesters.push_back(item["fromUsername"]);
  // Only incoming pending requests are listed: Harun's is outgoing and Işık is blocked. Fırat
  // leads on the later updated_at, and Jale precedes Gül on the tie because her row is newer.
  EXPECT_EQ(requesters, (std::vector<std::string>{"Fırat", "Jale", "Gül"}));
  EXPECT_TRUE(body["requests"][0]["id"].is_number_integer());

  // Newest first: Skyblock at 2 minutes, then Survival at 20 min 30 s.
  ASSERT_EQ(body["pendingInvites"].size(), 2u) << body["pendingInvites"];
  EXPECT_EQ(body["pendingInvites"][0]["serverName"], "Skyblock");
  EXPECT_EQ(body["pendingInvites"][0]["isRead"], true);
  EXPECT_EQ(body["pendingInvites"][1]["serverName"], "Survival");
  EXPECT_EQ(body["pendingInvites"][1]["fromUsername"], "Cem");
  EXPECT_EQ(body["pendingInvites"][1]["isRead"], false);

  // A name with no relations gets success and three empty lists, not an error.
  EXPECT_EQ(api.get(state_of("Nobody")).body,
            (Json{{"success", true}, {"friends", Json::array()}, {"requests", Json::array()},
                  {"pendingInvites", Json::array()}}));
  // A 33-character name is already too long and gets 400 with the invalid-name text.
  auto too_long = api.get(state_of(std::string(33, 'a')));
  EXPECT_EQ(too_long.status, 400);
  EXPECT_EQ(too_long.body["message"], "Geçersiz kullanıcı adı.");
}

TEST(FriendsState, BlockedListsOnlyThePlayersTheCallerBlocked) {
  SocialApi api;
  // Ana blocks Hakan and İpek. Jale blocks Ana, so Jale must not appear in Ana's list, and Kaan is
  // only a friend.
  api.relate("Ana", "Hakan", "blocked", "Ana");
  api.relate("Ana", "İpek", "blocked", "Ana");
  api.relate("Ana", "Jale", "blocked", "Jale");
  api.relate("Ana", "Kaan", "accepted", "Ana");
  auto answer = api.get("/api/friends/blocked?username=Ana");
  ASSERT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body["success"], true);
  // Read as a set because the order of blocked names is not part of the check.
  auto names = answer.body["blockedUsers"].get<std::set<std::string>>();
  EXPECT_EQ(names, (std::set<std::string>{"Hakan", "İpek"}));
  // A request with no username at all gets 400.
  EXPECT_EQ(api.get("/api/friends/blocked").status, 400);
}

// A failing list must not look like an empty one: the page would drop the user's whole friends list.
TEST(FriendsState, FailedQueriesAndAStoppedDatabaseAnswer500) {
  SocialApi api;
  api.relate("Ana", "Cem", "accepted", "Cem");
  // With presence gone the state read fails while friendships still exist, so this 500 comes from
  // a failed query, not from a lost connection.
  api.run("DROP TABLE presence");
  auto state = api.get(state_of("Ana"));
  EXPECT_EQ(state.status, 500);
  EXPECT_EQ(state.body["success"], false);
  // Even the failure body carries empty friends and requests arrays, next to success false.
  EXPECT_EQ(state.body["friends"], Json::array());
  EXPECT_EQ(state.body["requests"], Json::array());
  EXPECT_EQ(state.body["message"], server_api::kDatabaseFailureText) << state.body;

  // Once friendships is gone the blocked route fails too, and it leaves blockedUsers out rather
  // than sending an empty list.
  api.run("DROP TABLE friendships");
  auto blocked = api.get("/api/friends/blocked?username=Ana");
  EXPECT_EQ(blocked.status, 500);
  EXPECT_EQ(blocked.body["success"], false);
  EXPECT_FALSE(blocked.body.contains("blockedUsers"));

  // Port 1 refuses connections. Resetting the launcher pool makes the requests below connect anew
  // under the changed setting.
  testkit::ScopedEnv stopped("DB_PORT", "1");
  database::reset_launcher_pool_for_tests();
  for (const char* target : {"/api/friends/state?username=Ana", "/api/friends/blocked?username=Ana"}) {
    auto answer = api.get(target);
    EXPECT_EQ(answer.status, 500) << target;
    // A failed connection has its own message, distinct from kDatabaseFailureText used for the
    // failed queries above.
    EXPECT_EQ(answer.body["message"], "MySQL bağlantısı başarısız.") << target;
  }
  EXPECT_EQ(api.get(state_of("Ana")).body["friends"], Json::array());
}

TEST(PresencePing, StoresWhatThePingSaysAndRefusesWhatItMayNotSay) {
  SocialApi api;
  const std::string cem = std::to_string(api.user("Cem"));
  // Packs status, activity and server name into one string, with NULL spelled out, so each check
  // is a single comparison. It yields "(no row)" while Cem has no presence row.
  auto stored = [&] {
    return api.scalar("SELECT CONCAT_WS('|', status, activity, IFNULL(server_name, 'NULL')) FROM presence WHERE user_id = " + cem);
  };

  struct Refusal {
    Json body;
    const char* message;
  };
  // A ping may only say online or away, spelled exactly. Activity is not trimmed, so " game" is
  // refused, and a blank or missing username is refused.
  for (const Refusal& r : {Refusal{{{"username", "Cem"}, {"status", "offline"}}, "Geçersiz durum."},
                           Refusal{{{"username", "Cem"}, {"status", "Online"}}, "Geçersiz durum."},
                           Refusal{{{"username", "Cem"}, {"activity", " game"}}, "Geçersiz aktivite."},
                           Refusal{{{"username", "   "}}, "Geçersiz kullanıcı adı."},
                           Refusal{{{"status", "online"}}, "Geçersiz kullanıcı adı."}}) {
    auto answer = api.post("/api/presence/ping", r.body);
    EXPECT_EQ(answer.status, 400) << r.body;
    EXPECT_EQ(answer.body["message"], r.message) << r.body;
  }
  // None of the refused pings wrote a presence row.
  EXPECT_EQ(stored(), "(no row)");

  // A non-string status and a null activity fall back to online and menu without a refusal, and no
  // server name is stored.
  ASSERT_EQ(api.post("/api/presence/ping", {{"username", "Cem"}, {"status", 3}, {"activity", nullptr}}).status, 200);
  EXPECT_EQ(stored(), "online|menu|NULL");
  // The name is trimmed first and then cut to 100 characters, so the spaces and all twenty y's are
  // lost.
  const std::string long_name = "  " + std::string(100, 'x') + std::string(20, 'y') + "  ";
  ASSERT_EQ(api.post("/api/presence/ping", {{"username", "Cem"}, {"activity", "server"}, {"serverName", long_name}}).status, 200);
  EXPECT_EQ(stored(), "online|server|" + std::string(100, 'x'));
  // A blank server name is stored as NULL, and leaving activity out returns it to menu instead of
  // keeping server.
  ASSERT_EQ(api.post("/api/presence/ping", {{"username", "Cem"}, {"status", "away"}, {"serverName", "   "}}).status, 200);
  EXPECT_EQ(stored(), "away|menu|NULL");
  // A ping also records the caller's IP and a login time on the users row.
  EXPECT_EQ(api.scalar("SELECT CONCAT(last_ip, ' ', last_login IS NOT NULL) FROM users WHERE id = " + cem), "127.0.0.1 1");
}

// The page and the game each ping every 20 s; an hour of play is an hour.
TEST(PresencePing, PlayTimeGrowsByAMinutePerMinuteWhateverThePingRate) {
  SocialApi api;
  // Clears play-minute state that earlier tests may have left, so counting starts from nothing.
  server_api::reset_play_minutes_for_tests();
  testkit::ScopedClocks clock{testkit::local_time(2026, 6, 1, 20, 0)};
  // The pings fall at 20:00:00 through 20:09:50, which covers ten distinct clock minutes. The
  // total is 10, not 60 pings and not one count per source.
  for (int step = 0; step < 60; ++step) {  // 10 minutes, a ping every 10 s from one of the two sources
    Json body = {{"username", "Cem"}, {"activity", step % 2 == 0 ? "menu" : "game"}};
    ASSERT_EQ(api.post("/api/presence/ping", body).status, 200);
    clock.advance(10s);
  }
  EXPECT_EQ(api.scalar("SELECT total_playtime_minutes FROM users WHERE username = 'Cem'"), "10");

  // Each player has a minute of their own.
  ASSERT_EQ(api.post("/api/presence/ping", {{"username", "Deniz"}}).status, 200);
  EXPECT_EQ(api.scalar("SELECT total_playtime_minutes FROM users WHERE username = 'Deniz'"), "1");
}

TEST(TypingSignal, SeenByThePartnersConversationUntilItExpires) {
  SocialApi api;
  testkit::ScopedClocks clock{testkit::local_time(2026, 6, 1, 20, 0)};
  // Both names are percent-encoded because they may hold letters such as Ç and Ğ.
  auto typing_seen_by = [&](const std::string& reader, const std::string& typer) {
    auto answer = api.get("/api/friends/messages?username=" + text::percent_encode(reader) +
                          "&friendUsername=" + text::percent_encode(typer));
    EXPECT_EQ(answer.status, 200) << answer.body;
    return answer.body["isTyping"] == true;
  };
  // Çağla signals typing to Deniz. Every signal, whatever isTyping holds, must be answered with
  // exactly success true.
  auto signal = [&](const Json& is_typing) {
    auto answer = api.post("/api/friends/typing", {{"username", "ÇAĞLA"}, {"friendUsername", "Deniz"}, {"isTyping", is_typing}});
    EXPECT_EQ(answer.body, (Json{{"success", true}}));
  };

  signal(true);
  // Still seen 4 s after the signal, but gone after one more second, so the signal expires between
  // 4 s and 5 s.
  clock.advance(4000ms);
  // Letter case does not matter on either side, also beyond ASCII.
  EXPECT_TRUE(typing_seen_by("DENIZ", "çağla"));
  EXPECT_FALSE(typing_seen_by("Çağla", "Deniz"));  // the other direction
  clock.advance(1000ms);
  EXPECT_FALSE(typing_seen_by("Deniz", "ÇAĞLA"));

  signal(true);
  EXPECT_TRUE(typing_seen_by("Deniz", "ÇAĞLA"));
  // Only the JSON boolean true sets the signal: the string "true", the number 1 and false each
  // clear the signal set just before.
  for (const Json& not_true : {Json("true"), Json(1), Json(false)}) {
    signal(true);
    signal(not_true);
    EXPECT_FALSE(typing_seen_by("Deniz", "ÇAĞLA")) << not_true;
  }
  // Without friendUsername the typing route answers 400.
  auto missing = api.post("/api/friends/typing", {{"username", "Deniz"}, {"isTyping", true}});
  EXPECT_EQ(missing.status, 400);
  EXPECT_EQ(missing.body["message"], "Eksik parametre.");
}

}  // namespace
