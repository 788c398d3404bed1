// Friend requests, answers, removing and blocking over the routes, against a real launcher database.
#include <gtest/gtest.h>

#include "server_api/db_helpers.h"
#include "server_api/friendship_routes.h"
#include "server_api/friendship_store.h"
#include "support/local_api_db.h"

namespace {

using testkit::RouteReply;

// As the page sends it: signed in as the player the request names.
RouteReply post_friendship_route(const std::string& path, const Json& body) {
  testkit::sign_in(testkit::acting_player(path, body));
  return testkit::post_route(path, body);
}

// The two-field body the friendship routes answer with. Whole bodies are compared, so any extra
// field fails a test.
Json said(bool success, const std::string& message) { return {{"success", success}, {"message", message}}; }

// Each test gets a fresh launcher schema from the fixture member. The route helpers are static
// because they go through the routes, while row_of and row_id read the schema directly.
struct Friendships : ::testing::Test {
  testkit::LauncherSchema launcher;

  static RouteReply request(const std::string& from, const std::string& to) {
    return post_friendship_route("/api/friends/request", {{"fromUsername", from}, {"toUsername", to}});
  }
  static RouteReply respond(const std::string& name, const Json& request_id, const std::string& action) {
    return post_friendship_route("/api/friends/respond", {{"username", name}, {"requestId", request_id}, {"action", action}});
  }
  static RouteReply remove(const std::string& name, const std::string& friend_name) {
    return post_friendship_route("/api/friends/remove", {{"username", name}, {"friendUsername", friend_name}});
  }
  static RouteReply block(const std::string& name, const std::string& friend_name) {
    return post_friendship_route("/api/friends/block", {{"username", name}, {"friendUsername", friend_name}});
  }

  // "status requester" of the pair's row, or "(no row)".
  std::string row_of(const std::string& a, const std::string& b) const {
    // A pair is a single row holding the lower id in user_low_id and the higher in user_high_id,
    // so LEAST and GREATEST find it whichever name comes first. The join on requested_by_user_id
    // supplies the requester's name.
    return launcher.scalar(
        "SELECT CONCAT(f.status, ' ', u.username) FROM friendships f JOIN users u ON u.id = f.requested_by_user_id "
        "JOIN users a ON a.username = '" + a + "' JOIN users b ON b.username = '" + b + "' "
        "WHERE f.user_low_id = LEAST(a.id, b.id) AND f.user_high_id = GREATEST(a.id, b.id)");
  }
  std::string row_id() const { return launcher.scalar("SELECT id FROM friendships"); }
};

TEST_F(Friendships, RequestsMeetAndBecomeFriends) {
  EXPECT_EQ(request("ali", "veli").body, said(true, "İstek gönderildi."));
  EXPECT_EQ(row_of("ali", "veli"), "pending ali");
  // "Ali" is ali in another letter case, so the existing request is found and no second one is
  // made.
  EXPECT_EQ(request("Ali", "veli").body, said(true, "İstek zaten gönderilmiş."));
  // When the receiver asks back, the pending row is accepted and ali stays the requester.
  EXPECT_EQ(request("veli", "ali").body, said(true, "İstek zaten vardı, kabul edildi."));
  EXPECT_EQ(row_of("ali", "veli"), "accepted ali");
  EXPECT_EQ(request("ali", "veli").body, said(true, "Zaten arkadaşsınız."));
  // Removing deletes the row, and the second remove below still succeeds with no row left.
  EXPECT_EQ(remove("veli", "ali").body, said(true, "Arkadaş silindi."));
  EXPECT_EQ(row_of("ali", "veli"), "(no row)");
  EXPECT_EQ(remove("veli", "ali").body, said(true, "Arkadaş silindi."));
}

TEST_F(Friendships, OnlyTheReceiverAnswersAPendingRequestOnce) {
  ASSERT_EQ(request("ali", "veli").status, 200);
  ASSERT_EQ(request("can", "ece").status, 200);
  // The ali–veli row is inserted first, so MIN(id) is its id.
  const Json id = std::stoi(launcher.scalar("SELECT MIN(id) FROM friendships"));

  // The sender may not answer its own request (400), a player outside the pair is forbidden (403),
  // and an unknown id is reported as not found.
  EXPECT_EQ(respond("ali", id, "accept").status, 400);
  EXPECT_EQ(respond("ali", id, "accept").body, said(false, "Kendi isteğini yanıtlayamazsın."));
  EXPECT_EQ(respond("can", id, "accept").status, 403);
  EXPECT_EQ(respond("can", id, "accept").body, said(false, "Yetkisiz."));
  EXPECT_EQ(respond("veli", 999999, "accept").body, said(false, "İstek bulunamadı."));

  // Rejecting keeps the row with status rejected and answers bare success. A later answer is told
  // the request was already handled, still with success true.
  auto rejected = respond("veli", id, "reject");
  EXPECT_EQ(rejected.status, 200);
  EXPECT_EQ(rejected.body, (Json{{"success", true}}));
  EXPECT_EQ(row_of("ali", "veli"), "rejected ali");
  EXPECT_EQ(respond("veli", id, "accept").body, said(true, "İstek zaten işlem görmüş."));

  // The rejected sender may ask again; then the answer is taken.
  EXPECT_EQ(request("ali", "veli").body, said(true, "İstek gönderildi."));
  // The rejected row is reused as pending, which is why the next respond with the same id
  // succeeds.
  EXPECT_EQ(row_of("ali", "veli"), "pending ali");
  EXPECT_EQ(respond("veli", id, "accept").body, (Json{{"success", true}}));
  EXPECT_EQ(row_of("ali", "veli"), "accepted ali");
}

TEST_F(Friendships, RespondInputsAreCheckedBeforeTheDatabase) {
  struct Case {
    Json body;
    const char* message;
  };
  // requestId must be a positive JSON integer, so 0, -1, 1.5 and the string "1" fail. action must
  // match exactly, so "Accept" and "accepted" fail, and a missing username fails first.
  const Case cases[] = {
      {{{"requestId", 1}, {"action", "accept"}}, "Geçersiz kullanıcı adı."},
      {{{"username", "ali"}, {"requestId", 0}, {"action", "accept"}}, "Geçersiz istek."},
      {{{"username", "ali"}, {"requestId", -1}, {"action", "accept"}}, "Geçersiz istek."},
      {{{"username", "ali"}, {"requestId", 1.5}, {"action", "accept"}}, "Geçersiz istek."},
      {{{"username", "ali"}, {"requestId", "1"}, {"action", "accept"}}, "Geçersiz istek."},
      {{{"username", "ali"}, {"requestId", 1}, {"action", "Accept"}}, "Geçersiz işlem."},
      {{{"username", "ali"}, {"requestId", 1}, {"action", "accepted"}}, "Geçersiz işlem."},
  };
  for (const auto& c : cases) {
    auto answer = post_friendship_route("/api/friends/respond", c.body);
    EXPECT_EQ(answer.status, 400) << c.body;
    EXPECT_EQ(answer.body, said(false, c.message)) << c.body;
  }
  // These bodies lack toUsername or friendUsername, so each route answers with the
  // missing-parameter text.
  for (const char* path : {"/api/friends/request", "/api/friends/remove", "/api/friends/block"}) {
    EXPECT_EQ(post_friendship_route(path, {{"username", "ali"}, {"fromUsername", "ali"}}).body, said(false, "Eksik parametre."));
  }
  // No users row exists afterwards, so no case above wrote to the database.
  EXPECT_EQ(launcher.scalar("SELECT COUNT(*) FROM users"), "0");
}

TEST_F(Friendships, ABlockHoldsUntilItsSetterLiftsIt) {
  ASSERT_EQ(request("ali", "veli").status, 200);
  // Blocking over ali's own pending request turns the row into a block set by ali.
  EXPECT_EQ(block("ali", "veli").body, said(true, "Kullanıcı engellendi."));
  EXPECT_EQ(row_of("ali", "veli"), "blocked ali");

  // The blocked side can neither ask, remove the row nor turn the block into its own.
  auto asked = request("veli", "ali");
  EXPECT_EQ(asked.status, 403);
  EXPECT_EQ(asked.body, said(false, "Bu kullanıcıya arkadaşlık isteği gönderemezsiniz."));
  // The helpers are static member functions, so plain function pointers can call them.
  for (auto* action : {&Friendships::remove, &Friendships::block}) {
    auto refused = action("veli", "ali");
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.body, said(false, "Yetkisiz."));
    EXPECT_EQ(row_of("ali", "veli"), "blocked ali");
  }

  // The blocker lifts it by asking (the request is the blocker's) or by removing the row.
  EXPECT_EQ(block("ali", "veli").body, said(true, "Kullanıcı engellendi."));
  // The blocker's own request replaces the block with a pending request from ali.
  EXPECT_EQ(request("ali", "veli").body, said(true, "İstek gönderildi."));
  EXPECT_EQ(row_of("ali", "veli"), "pending ali");
  // Blocking overrides friendship too, from either side while no block stands.
  EXPECT_EQ(block("veli", "ali").body, said(true, "Kullanıcı engellendi."));
  EXPECT_EQ(row_of("ali", "veli"), "blocked veli");
  // The setter may remove the row, and afterwards ali can ask again as with a fresh pair.
  EXPECT_EQ(remove("veli", "ali").body, said(true, "Arkadaş silindi."));
  EXPECT_EQ(row_of("ali", "veli"), "(no row)");
  EXPECT_EQ(request("ali", "veli").body, said(true, "İstek gönderildi."));
}

TEST_F(Friendships, RequestsCrossingEachOtherEndAsFriendsWithoutAFailure) {
  constexpr int kThreads = 20;
  // The route itself: one signed-in account could not be both players at once.
  std::vector<server_api::JsonAnswer> answers(kThreads);
  // Twenty threads start together: odd ones ask from ali to veli, even ones from veli to ali.
  // Every call must answer 200 and the pair must end as one accepted row, so crossing requests
  // neither fail nor duplicate the pair.
  testkit::all_at_once(kThreads, [&](int i) {
    answers[i] = i % 2 ? server_api::route_friends_request("ali", "veli")
                       : server_api::route_friends_request("veli", "ali");
  });
  for (const auto& answer : answers) EXPECT_EQ(answer.status, 200) << answer.value;
  EXPECT_EQ(launcher.scalar("SELECT COUNT(*) FROM friendships"), "1");
  EXPECT_EQ(launcher.scalar("SELECT status FROM friendships"), "accepted");
}

TEST_F(Friendships, TheStoreTellsTheRelationFromEitherSide) {
  ASSERT_EQ(block("ali", "veli").status, 200);
  auto connection = launcher.connection();
  // upsert_user_id returns optional ids and creates can, who has no row yet.
  auto ali = server_api::upsert_user_id(connection, "ali");
  auto veli = server_api::upsert_user_id(connection, "veli");
  auto can = server_api::upsert_user_id(connection, "can");
  ASSERT_TRUE(ali && veli && can);
  // The relation is read from the first argument's side: ali set the block, so ali sees
  // BlockedByMe and veli sees BlockedByOther.
  EXPECT_EQ(server_api::relation_between(connection, *ali, *veli).value_or(server_api::Relation::None),
            server_api::Relation::BlockedByMe);
  EXPECT_EQ(server_api::relation_between(connection, *veli, *ali).value_or(server_api::Relation::None),
            server_api::Relation::BlockedByOther);
  // Each fallback is the opposite of the expected value, so a failed lookup fails the check.
  EXPECT_TRUE(server_api::is_blocked(connection, *veli, *ali).value_or(false));
  EXPECT_FALSE(server_api::is_blocked(connection, *ali, *can).value_or(true));
}

TEST_F(Friendships, ANameIsNeverItsOwnFriendWhateverItsLetterCase) {
  // Names that are equal apart from ASCII letter case are refused before any user row is written.
  EXPECT_EQ(request("Ali", "ali").body, said(false, "Kendine istek gönderemezsin."));
  EXPECT_EQ(launcher.scalar("SELECT COUNT(*) FROM users"), "0");
  // Beyond ASCII only the database knows the two are one name.
  auto same = request("Şule", "şule");
  EXPECT_EQ(same.status, 400);
  EXPECT_EQ(same.body, said(false, "Kendine istek gönderemezsin."));
  EXPECT_EQ(launcher.scalar("SELECT COUNT(*) FROM friendships"), "0");
  EXPECT_EQ(launcher.scalar("SELECT COUNT(*) FROM users"), "1");
}

TEST_F(Friendships, AFailedWriteIsAnswered500) {
  ASSERT_EQ(request("ali", "veli").status, 200);
  ASSERT_EQ(request("can", "ece").status, 200);
  ASSERT_EQ(request("ece", "can").status, 200);
  // The ali–veli row is pending, while can–ece became accepted through the crossing requests.
  const Json pending_id = std::stoi(launcher.scalar("SELECT MIN(id) FROM friendships"));
  // From here the table can be read but not written.
  for (const char* when : {"INSERT", "UPDATE", "DELETE"}) {
    // Each trigger raises SQLSTATE 45000 before every insert, update or delete on friendships, so
    // reads still work and every write fails.
    launcher.db.run(std::string("CREATE TRIGGER friendships_read_only_") + when + " BEFORE " + when +
                    " ON friendships FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'salt okunur tablo'");
  }
  // The server's own text stays in the log.
  const Json refused = said(false, server_api::kDatabaseFailureText);
  struct Case {
    const char* what;
    RouteReply answer;
  };
  // The cases cover inserts (new request, block without a row), updates (accepting by request,
  // answer, block over a row) and a delete (remove). Each request is sent as the array is built.
  const Case cases[] = {
      {"new request", request("ali", "can")},
      {"accepting by request", request("veli", "ali")},
      {"answer", respond("veli", pending_id, "accept")},
      {"remove", remove("can", "ece")},
      {"block over a row", block("can", "ece")},
      {"block without a row", block("ali", "ece")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.answer.status, 500) << c.what;
    // The trigger's own text does not reach the caller; every failure gets kDatabaseFailureText.
    EXPECT_EQ(c.answer.body, refused) << c.what;
  }
  // The triggers stopped every write, so both rows are as they were before.
  EXPECT_EQ(row_of("ali", "veli"), "pending ali");
  EXPECT_EQ(row_of("can", "ece"), "accepted can");
}

}  // namespace
