/*
 * Integration tests for the launch pipeline's account steps. They cover requesting a launch ticket
 * from the auth service, syncing a user's skin through an upload service or a profile look-up, and
 * reading the network database and ticket secret settings. The fakes register themselves with the
 * fixture's rewrite. Results are checked through the fakes' recorded requests and through the
 * debug log file inside the scoped home.
 */
#include <gtest/gtest.h>

#include "common/text.h"
#include "core/config.h"
#include "core/debug_log.h"
#include "fakes/account_fakes.h"
#include "launch/launch_accounts.h"
#include "services/zarno_api_http.h"
#include "support/test_support.h"

namespace {

using fakes::Reply;

// A plain-http origin with an explicit port, which ticket requests are sent to as given.
constexpr const char* kAuthOrigin = "http://auth.morvadi.example:8080";

std::string debug_log() { return testkit::read_file(debug_log::path()); }

// Drops one trailing newline, then returns the text after the last remaining newline, or the whole
// log if it holds a single line.
std::string last_log_line() {
  std::string log = debug_log();
  if (!log.empty() && log.back() == '\n') log.pop_back();
  return log.substr(log.rfind('\n') == std::string::npos ? 0 : log.rfind('\n') + 1);
}

struct LaunchAccountsTest : ::testing::Test {
  testkit::ScopedHome home;
  fakes::UrlRewrite rewrite;
  // The network database is out of reach here: the skin task stops after its HTTP steps.
  testkit::ScopedEnv db_host{"ZARNO_NW_DB_HOST", "127.0.0.1"};
  testkit::ScopedEnv db_port{"ZARNO_NW_DB_PORT", "1"};
};

TEST_F(LaunchAccountsTest, TicketIsRequestedAtTheTrimmedBaseWithTheFullBody) {
  fakes::FakeAuthService auth(rewrite, kAuthOrigin);
  testkit::ScopedEnv secret("ZARNO_LAUNCH_TICKET_SECRET", "TEST_SECRET_0123456789AB");
  // The base has surrounding spaces and trailing slashes, and the name and the token have
  // surrounding spaces.
  auto ticket = launch_pipeline::request_zarno_launch_ticket(std::string(" ") + kAuthOrigin + "/// ", " Ali ", " tok ",
                                                          "zarno-26.2");
  ASSERT_TRUE(ticket);
  EXPECT_EQ(*ticket, "tkt-123.abc_DEF");
  auto seen = auth.server.requests_to("/api/launch-ticket");
  ASSERT_EQ(seen.size(), 1u);
  // The body trims the name but sends the token untrimmed, under both password and token, along
  // with the edition and the secret read from the environment.
  EXPECT_EQ(seen[0].json(), Json({{"username", "Ali"},
                                  {"password", " tok "},
                                  {"token", " tok "},
                                  {"edition", "zarno-26.2"},
                                  {"secret", "TEST_SECRET_0123456789AB"}}));
  // The log line shows the name as it was passed, spaces included, between the single spaces of
  // its format.
  EXPECT_NE(debug_log().find("[ZarnoAuth] Acquired verified session ticket for  Ali  (zarno-26.2)."),
            std::string::npos);
  // The token never appears in the log.
  EXPECT_EQ(debug_log().find(" tok "), std::string::npos);
}

TEST_F(LaunchAccountsTest, TicketAnswersThatAreRefused) {
  fakes::FakeAuthService auth(rewrite, kAuthOrigin);
  struct Case {
    Reply reply;
    const char* log;
  };
  // One character longer than the 256-character ticket accepted at the end of this test.
  const std::string long_ticket(257, 'a');
  // Refused replies: a blank inside the ticket, a slash, too long, whitespace only, success given
  // as a string, success false, a JSON array, malformed JSON, and a 403 even with a good body.
  const Case cases[] = {
      {Reply::json({{"success", true}, {"ticket", "has blank"}}), "Ticket response lacked usable ticket."},
      {Reply::json({{"success", true}, {"ticket", "a/b"}}), "Ticket response lacked usable ticket."},
      {Reply::json({{"success", true}, {"ticket", long_ticket}}), "Ticket response lacked usable ticket."},
      {Reply::json({{"success", true}, {"ticket", "   "}}), "Ticket response lacked usable ticket."},
      {Reply::json({{"success", "true"}, {"ticket", "ok"}}), "Ticket response lacked usable ticket."},
      {Reply::json({{"success", false}, {"ticket", "ok"}}), "Ticket response lacked usable ticket."},
      {Reply::json(Json::array({1, 2})), "Ticket response lacked usable ticket."},
      {Reply::text("{not json"), "[ZarnoAuth] Invalid launch-ticket JSON: "},
      {Reply::json({{"success", true}, {"ticket", "ok"}}, 403),
       "[ZarnoAuth] Server declined launch ticket (403 Forbidden); in-game login required."},
  };
  for (const Case& c : cases) {
    // answer replaces the fake's reply for the next request.
    auth.answer(c.reply);
    EXPECT_FALSE(launch_pipeline::request_zarno_launch_ticket(kAuthOrigin, "Ali", "tok", "e")) << c.reply.body;
    // The last log line must name the reason for each refusal.
    EXPECT_NE(last_log_line().find(c.log), std::string::npos) << c.reply.body << " / " << last_log_line();
  }
  // Surrounding whitespace is trimmed from the ticket, and 256 characters is within the limit.
  auth.answer(Reply::json({{"success", true}, {"ticket", " " + std::string(256, 'b') + "\n"}}));
  EXPECT_EQ(launch_pipeline::request_zarno_launch_ticket(kAuthOrigin, "Ali", "tok", "e"), std::string(256, 'b'));
}

TEST_F(LaunchAccountsTest, TicketNeedsABaseANameAndATokenAndReportsAnUnreachableService) {
  fakes::FakeAuthService auth(rewrite, kAuthOrigin);
  // A base that trims to nothing, a blank name and an empty token are each rejected before any
  // request, and nothing is logged.
  EXPECT_FALSE(launch_pipeline::request_zarno_launch_ticket("  /// ", "Ali", "tok", "e"));
  EXPECT_FALSE(launch_pipeline::request_zarno_launch_ticket(kAuthOrigin, " ", "tok", "e"));
  EXPECT_FALSE(launch_pipeline::request_zarno_launch_ticket(kAuthOrigin, "Ali", "", "e"));
  EXPECT_EQ(auth.server.total_count(), 0u);
  EXPECT_EQ(debug_log(), "");

  // With the server stopped, the log names the full ticket endpoint that could not be reached.
  auth.server.stop();
  EXPECT_FALSE(launch_pipeline::request_zarno_launch_ticket(kAuthOrigin, "Ali", "tok", "e"));
  EXPECT_NE(debug_log().find("[ZarnoAuth] Could not reach Ostrel ticket endpoint (" + std::string(kAuthOrigin) +
                             "/api/launch-ticket): "),
            std::string::npos);
}

TEST_F(LaunchAccountsTest, TicketThreadHandsItsResultToWhoeverJoinsIt) {
  fakes::FakeAuthService auth(rewrite, kAuthOrigin);
  // The ticket is fetched on a separate thread, and get() waits for it and hands over the result.
  auto ticket = launch_pipeline::start_ticket_thread(kAuthOrigin, "Ali", "tok", "e");
  EXPECT_EQ(ticket.get(), "tkt-123.abc_DEF");
}

TEST_F(LaunchAccountsTest, CustomSkinDataUriIsUploadedAndTheSkinNameNotLookedUp) {
  fakes::FakeMineSkin mineskin(rewrite);
  fakes::FakeMojang mojang(rewrite);
  // The length of 19 keeps the binary bytes intact.
  const std::string png("\x89PNG\r\n\x1a\n-skin-bytes", 19);
  // The data URI has a trailing space and wins over the skin name, which is never looked up.
  launch_pipeline::sync_user_skin_db("Ali", "Notch", "data:image/png;base64," + text::base64_encode(png) + " ");
  auto uploads = mineskin.server.requests_to("/generate/upload");
  ASSERT_EQ(uploads.size(), 1u);
  ASSERT_NE(uploads[0].file("file"), nullptr);
  EXPECT_EQ(uploads[0].file("file")->content, png);
  EXPECT_EQ(uploads[0].file("file")->filename, "skin.png");
  EXPECT_EQ(uploads[0].file("file")->content_type, "image/png");
  ASSERT_NE(uploads[0].file("visibility"), nullptr);
  EXPECT_EQ(uploads[0].file("visibility")->content, "0");
  EXPECT_EQ(mojang.server.total_count(), 0u);
}

TEST_F(LaunchAccountsTest, InvalidBase64EndsTheSkinTaskWithoutTryingTheName) {
  fakes::FakeMineSkin mineskin(rewrite);
  fakes::FakeMojang mojang(rewrite);
  // Each body fails base64 decoding. A bad data URI ends the whole task, so neither fake receives
  // a request.
  for (const char* body : {"not base64!", "QUJD=", "QUI=x", "QUJ=", "QR=="}) {
    launch_pipeline::sync_user_skin_db("Ali", "Notch", std::string("data:image/png;base64,") + body);
  }
  EXPECT_EQ(mineskin.server.total_count(), 0u);
  EXPECT_EQ(mojang.server.total_count(), 0u);
}

TEST_F(LaunchAccountsTest, SkinNameIsLookedUpAtMojang) {
  fakes::FakeMojang mojang(rewrite);
  const std::string id = "069a79f444e94726a5befca90e38aaf5";
  // Registers the name-to-id look-up and the textures stored under that id.
  mojang.add_player("Notch", id, "value-b64", "sig-b64");
  auto client = zarno_api::http_client(8);
  ASSERT_TRUE(client.ok());
  auto textures = launch_pipeline::fetch_mojang_skin_textures(*client, "Notch");
  ASSERT_TRUE(textures);
  EXPECT_EQ(textures->value, "value-b64");
  EXPECT_EQ(textures->signature, "sig-b64");
  // The second step asks the session address for that id with unsigned=false, which returns the
  // signature along with the value.
  auto sessions = mojang.server.requests_to("/session/minecraft/profile/" + id);
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].query, "unsigned=false");

  // A name is percent-encoded into the path; an unknown one ends the look-up.
  EXPECT_FALSE(launch_pipeline::fetch_mojang_skin_textures(*client, "a b/ç"));
  auto lookups = mojang.server.requests();
  // The fake records the decoded path, so the space, the slash and ç appear as given.
  EXPECT_EQ(lookups.back().path, "/users/profiles/minecraft/a b/ç");
}

TEST_F(LaunchAccountsTest, AProfileIdThatIsNotHexNeverReachesTheSessionAddress) {
  fakes::FakeMojang mojang(rewrite);
  // Neither id is 32 hex digits: one is a path-and-query string, the other a short hex value.
  mojang.server.on_get("/users/profiles/minecraft/Evil", Reply::json({{"id", "../../admin?x=1#"}}));
  mojang.server.on_get("/users/profiles/minecraft/Short", Reply::json({{"id", "abc123"}}));
  auto client = zarno_api::http_client(8);
  ASSERT_TRUE(client.ok());
  EXPECT_FALSE(launch_pipeline::fetch_mojang_skin_textures(*client, "Evil"));
  EXPECT_FALSE(launch_pipeline::fetch_mojang_skin_textures(*client, "Short"));
  // Every recorded request stays under /users/, so neither id was ever placed into a session
  // address.
  for (const auto& request : mojang.server.requests()) EXPECT_TRUE(request.path.starts_with("/users/")) << request.path;
}

TEST_F(LaunchAccountsTest, NoSkinNameAndNoDataUriDoesNothing) {
  fakes::FakeMineSkin mineskin(rewrite);
  fakes::FakeMojang mojang(rewrite);
  // An https skin address is not a data URI, and without a name no request is sent and nothing is
  // logged.
  launch_pipeline::sync_user_skin_db("Ali", "", "https://example.com/skin.png");
  EXPECT_EQ(mineskin.server.total_count() + mojang.server.total_count(), 0u);
  EXPECT_EQ(debug_log(), "");
}

// No fixture here: the test requires these variables to be unset in the environment it runs in.
TEST(LaunchAccountSettings, NetworkDatabaseAndSecretAreSettingsWithBuiltInDefaults) {
  for (const char* name : {"ZARNO_NW_DB_HOST", "ZARNO_NW_DB_PORT", "ZARNO_NW_DB_USER", "ZARNO_NW_DB_PASSWORD",
                           "ZARNO_NW_DB_NAME", "ZARNO_LAUNCH_TICKET_SECRET"}) {
    ASSERT_EQ(std::getenv(name), nullptr) << name;
  }
  auto settings = launch_pipeline::nw_db_settings();
  EXPECT_EQ(settings.port, 3306);
  EXPECT_EQ(settings.user, "morvadi1_nw");
  EXPECT_EQ(settings.database, "morvadi1_nw");
  EXPECT_TRUE(settings.tls);
  // The built-in secret is 24 characters long.
  EXPECT_EQ(launch_pipeline::launch_ticket_secret().size(), 24u);
  // The overrides apply on the next call, so both functions read the environment each time they
  // are called.
  testkit::ScopedEnv user("ZARNO_NW_DB_USER", "other"), secret("ZARNO_LAUNCH_TICKET_SECRET", "S");
  EXPECT_EQ(launch_pipeline::nw_db_settings().user, "other");
  EXPECT_EQ(launch_pipeline::launch_ticket_secret(), "S");
}

}  // namespace
