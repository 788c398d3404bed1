// Local accounts against a real launcher database: registration, sign-in and web sign-on codes.
#include <gtest/gtest.h>

#include <vector>

#include "common/text.h"
#include "core/config_accounts.h"
#include "server_api/account_routes.h"
#include "server_api/password_hash.h"
#include "server_api/web_sign_on.h"
#include "support/local_api_db.h"

namespace {

using testkit::post_route;

// Expected messages are compared verbatim with the answer bodies; kAlreadyRegistered is also the
// answer that every losing concurrent registration must give.
const char* const kWrongLogin = "Kullanıcı adı veya şifre hatalı.";
const char* const kAlreadyRegistered = "Bu kullanıcı adı zaten kayıtlı.";
const char* const kCodeNotUsable = "SSO kodunun süresi dolmuş veya daha önce kullanılmış.";

// Builds the whole body of a failed answer, so an EXPECT_EQ against it fails if a route adds any
// key besides success and message.
Json failure(const std::string& message) { return {{"success", false}, {"message", message}}; }

// Each TEST_F gets a new fixture object, so launcher is constructed anew for every test.
struct LocalAccounts : ::testing::Test {
  testkit::LauncherSchema launcher;

  // User_id and expires are spliced into the SQL unquoted. Callers therefore pass a numeric id and
  // an SQL expression, for example "NOW() - INTERVAL 1 SECOND" for a code that has already
  // expired.
  void add_code(const std::string& code, const std::string& user_id, const std::string& username,
                const std::string& expires = "NOW() + INTERVAL 5 MINUTE") {
    launcher.db.run("INSERT INTO login_codes (user_id, username, code, expires_at) VALUES (" + user_id + ", '" +
                    username + "', '" + code + "', " + expires + ")");
  }
};

// After a sign-in with a password the page keeps the answer's token (the typed password) and syncs its
// accounts to the store; the client mod's account list still never shows it.
TEST_F(LocalAccounts, TheClientModsAccountListHoldsNoTokenAfterASignIn) {
  // Registers through the HTTP layer first, so that the sign-in that follows has a stored
  // password.
  ASSERT_EQ(post_route("/api/auth/register", {{"username", "Ayşe"}, {"password", "gizli şifre"}}).status, 200);
  auto signed_in = post_route("/api/auth/login", {{"username", "Ayşe"}, {"password", "gizli şifre"}});
  ASSERT_EQ(signed_in.status, 200) << signed_in.body;
  // The token in this data is the typed password, as the sign-in answer checked further down
  // shows.
  const Json& data = signed_in.body["data"];
  // Saves the account the way the page does: the active name plus a list entry that still carries
  // the token.
  ASSERT_TRUE(config::sync_saved_accounts(
      {{"activeUsername", data["username"]},
       {"accounts", {{{"username", data["username"]}, {"token", data["token"]}, {"credits", data["credits"]},
                      {"isOffline", false}}}}}));
  auto listed = testkit::call_route(server_api::HttpMethod::Get, "/api/client/accounts");
  // The expected list has no token key, and credits come back as the string "0.00".
  EXPECT_EQ(listed.body, (Json{{"success", true},
                               {"activeUsername", "Ayşe"},
                               {"accounts", {{{"username", "Ayşe"}, {"credits", "0.00"}, {"isOffline", false}}}}}));
  // Searching the whole dump for part of the password catches it under any key, not just one named
  // token.
  EXPECT_EQ(json_io::dump(listed.body).find("gizli"), std::string::npos);
}

TEST_F(LocalAccounts, RegisteredAccountSignsInByNameOrEmailAndTheSignInIsRecorded) {
  // Blanks around the name and e-mail are trimmed, but the e-mail's letter case is kept, as the
  // expected answer shows.
  auto registered = post_route("/api/auth/register",
                               {{"username", " Ayşe "}, {"password", "gizli şifre"}, {"email", "  Ayse@Example.org "}});
  ASSERT_EQ(registered.status, 200) << registered.body;
  // The auto-increment id is taken from the answer and then used in every later comparison.
  const auto id = registered.body["data"]["id"];
  EXPECT_EQ(registered.body, (Json{{"success", true},
                                   {"message", "Kayıt başarılı!"},
                                   {"data", {{"id", id}, {"username", "Ayşe"}, {"email", "Ayse@Example.org"},
                                             {"role", "Oyuncu"}}}}));
  // The stored hash is checked through verify_password instead of being compared with a fixed
  // value.
  EXPECT_TRUE(server_api::verify_password(
      "gizli şifre", launcher.scalar("SELECT password_hash FROM users WHERE id = " + id.dump())));

  // A lower-case name and an upper-case e-mail both find the account, and the answer always
  // carries the stored spelling of each.
  for (const char* name : {"ayşe", "AYSE@EXAMPLE.ORG"}) {
    // The third argument is the client address, which then shows up in last_ip and in the log
    // rows.
    auto signed_in = server_api::route_auth_login(name, "gizli şifre", "10.0.0.7");
    ASSERT_EQ(signed_in.status, 200) << name << signed_in.value;
    EXPECT_EQ(signed_in.value, (Json{{"success", true},
                                     {"message", "Giriş başarılı!"},
                                     {"data", {{"id", id}, {"username", "Ayşe"}, {"email", "Ayse@Example.org"},
                                               {"role", "Oyuncu"}, {"credits", "0.00"}, {"token", "gizli şifre"}}}}))
        << name;
  }
  // last_login IS NOT NULL yields 1, so the expected text is the address, a space and "1".
  EXPECT_EQ(launcher.scalar("SELECT CONCAT(last_ip, ' ', last_login IS NOT NULL) FROM users"), "10.0.0.7 1");
  // Each of the two sign-ins adds a log row of the form "id name address login", and GROUP_CONCAT
  // joins them with a comma.
  EXPECT_EQ(launcher.scalar("SELECT GROUP_CONCAT(CONCAT(user_id, ' ', username, ' ', ip_address, ' ', action)) "
                            "FROM launcher_logs"),
            id.dump() + " Ayşe 10.0.0.7 login," + id.dump() + " Ayşe 10.0.0.7 login");

  auto wrong = post_route("/api/auth/login", {{"username", "Ayşe"}, {"password", "gizli"}});
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(wrong.body, failure(kWrongLogin));
  EXPECT_EQ(server_api::route_auth_login("kimse", "gizli şifre", "127.0.0.1").status, 401);
  // Failed sign-ins add no log rows: the count stays at the two successful ones.
  EXPECT_EQ(launcher.scalar("SELECT COUNT(*) FROM launcher_logs"), "2");
}

TEST_F(LocalAccounts, HttpInputChecksComeBeforeTheDatabase) {
  struct Case {
    const char* path;
    Json body;
    const char* message;
  };
  // Every case must give 400. They are a missing name, a 33-character name, an empty password and
  // a numeric password for sign-in, then a name that trims to two characters and a three-character
  // password for registration.
  const Case cases[] = {
      {"/api/auth/login", {{"password", "x"}}, "Kullanıcı adı ve şifre gereklidir."},
      {"/api/auth/login", {{"username", std::string(33, 'a')}, {"password", "x"}}, "Kullanıcı adı ve şifre gereklidir."},
      {"/api/auth/login", {{"username", "ali"}, {"password", ""}}, "Kullanıcı adı ve şifre gereklidir."},
      {"/api/auth/login", {{"username", "ali"}, {"password", 1234}}, "Kullanıcı adı ve şifre gereklidir."},
      {"/api/auth/register", {{"username", " ab "}, {"password", "1234"}}, "Geçersiz kullanıcı adı (3-32 karakter)."},
      {"/api/auth/register", {{"username", "abc"}, {"password", "123"}}, "Şifre en az 4 karakter olmalıdır."},
  };
  for (const auto& c : cases) {
    auto answer = post_route(c.path, c.body);
    EXPECT_EQ(answer.status, 400) << c.body;
    EXPECT_EQ(answer.body, failure(c.message)) << c.body;
  }
  // None of the refused requests created a user row.
  EXPECT_EQ(launcher.scalar("SELECT COUNT(*) FROM users"), "0");
  // Four bytes are enough, even as two letters; the e-mail is cut to 255 characters, blanks are none.
  auto two_letters = post_route("/api/auth/register",
                                {{"username", "abc"}, {"password", "şş"}, {"email", std::string(300, 'e')}});
  EXPECT_EQ(two_letters.status, 200) << two_letters.body;
  // A 300-character e-mail is stored as exactly 255 characters.
  EXPECT_EQ(launcher.scalar("SELECT CHAR_LENGTH(email) FROM users WHERE username = 'abc'"), "255");
  auto blank_email = post_route("/api/auth/register", {{"username", "abd"}, {"password", "1234"}, {"email", "  "}});
  EXPECT_EQ(blank_email.body["data"]["email"], nullptr);
  EXPECT_EQ(launcher.scalar("SELECT IFNULL(email, 'NULL') FROM users WHERE username = 'abd'"), "NULL");
}

TEST_F(LocalAccounts, RegistrationCompletesAPasswordlessRowAndRefusesATakenName) {
  // The row has no password_hash, so even an empty password cannot sign in.
  launcher.db.run("INSERT INTO users (username, email) VALUES ('alpha', 'eski@example.org')");
  const std::string id = launcher.scalar("SELECT id FROM users WHERE username = 'alpha'");
  EXPECT_EQ(server_api::route_auth_login("alpha", "", "127.0.0.1").status, 401);

  // "Alpha" matches the passwordless "alpha" row regardless of case, so that row gets the password
  // instead of a new row being added. The answer shows the requested spelling, but the row keeps
  // "alpha" and its old e-mail is replaced by NULL.
  auto completed = server_api::route_auth_register("Alpha", "parola1", std::nullopt);
  ASSERT_EQ(completed.status, 200) << completed.value;
  // scalar returns text, so the id is turned into an integer to match the JSON number.
  EXPECT_EQ(completed.value["data"], (Json{{"id", std::stoi(id)}, {"username", "Alpha"}, {"email", nullptr},
                                           {"role", "Oyuncu"}}));
  EXPECT_EQ(launcher.scalar("SELECT CONCAT(username, ' ', IFNULL(email, 'NULL')) FROM users"), "alpha NULL");

  // Once the row has a password, any spelling of the name counts as taken, and the first password
  // stays in force.
  auto again = server_api::route_auth_register("ALPHA", "parola2", std::string("x@example.org"));
  EXPECT_EQ(again.status, 400);
  EXPECT_EQ(again.value, failure(kAlreadyRegistered));
  EXPECT_EQ(server_api::route_auth_login("alpha", "parola1", "127.0.0.1").status, 200);
  EXPECT_EQ(server_api::route_auth_login("alpha", "parola2", "127.0.0.1").status, 401);
}

TEST_F(LocalAccounts, BannedAccountsAreRefusedWhateverThePassword) {
  ASSERT_EQ(server_api::route_auth_register("yasakli", "parola1", std::nullopt).status, 200);
  // The UPDATE has no WHERE clause and covers every row; this is the only row.
  launcher.db.run("UPDATE users SET is_banned = 1, credits = 12.5, role = 'VIP'");
  for (const char* password : {"parola1", "yanlış"}) {
    auto answer = server_api::route_auth_login("yasakli", password, "127.0.0.1");
    // The correct and the wrong password both get 403 with the ban message, so the ban decides the
    // answer either way.
    EXPECT_EQ(answer.status, 403) << password;
    EXPECT_EQ(answer.value, failure("Hesabınız askıya alınmıştır / yasaklanmıştır.")) << password;
  }
  // Without a stored password there is nothing to sign in to, banned or not.
  launcher.db.run("INSERT INTO users (username, is_banned) VALUES ('bos', 1)");
  // A banned row without a password gets 401, not 403: the missing password decides first.
  EXPECT_EQ(server_api::route_auth_login("bos", "x", "127.0.0.1").status, 401);

  launcher.db.run("UPDATE users SET is_banned = 0");
  auto allowed = server_api::route_auth_login("yasakli", "parola1", "127.0.0.1");
  // Credits of 12.5 are formatted with two decimals, and the role is read from the row.
  EXPECT_EQ(allowed.value["data"]["credits"], "12.50");
  EXPECT_EQ(allowed.value["data"]["role"], "VIP");
}

TEST_F(LocalAccounts, AUserNameMatchWinsOverAnotherAccountsEmail) {
  // The older account's e-mail is the newer account's name.
  ASSERT_EQ(server_api::route_auth_register("bora", "bora-parola", std::string("deniz")).status, 200);
  ASSERT_EQ(server_api::route_auth_register("deniz", "deniz-parola", std::nullopt).status, 200);
  // "DENIZ" matches deniz's name and also bora's e-mail; the name match decides the account.
  auto by_name = server_api::route_auth_login("DENIZ", "deniz-parola", "127.0.0.1");
  ASSERT_EQ(by_name.status, 200) << by_name.value;
  EXPECT_EQ(by_name.value["data"]["username"], "deniz");
  // Bora's password is refused here, so the e-mail match is not tried after the password fails on
  // the name match.
  EXPECT_EQ(server_api::route_auth_login("deniz", "bora-parola", "127.0.0.1").status, 401);
}

TEST_F(LocalAccounts, ConcurrentRegistrationsOfOnePasswordlessNameStoreExactlyOnePassword) {
  launcher.db.run("INSERT INTO users (username) VALUES ('yarış')");
  constexpr int kThreads = 20;
  // The vector is sized in advance, so each thread writes only its own slot and no lock is needed.
  std::vector<server_api::JsonAnswer> answers(kThreads);
  testkit::all_at_once(kThreads, [&](int i) {
    answers[i] = server_api::route_auth_register("yarış", "parola-" + std::to_string(i), std::nullopt);
  });
  // winner stays -1 until a 200 appears; a second 200 trips the EXPECT above the assignment.
  int winner = -1;
  for (int i = 0; i < kThreads; ++i) {
    if (answers[i].status == 200) {
      EXPECT_EQ(winner, -1) << "two registrations won";
      winner = i;
    } else {
      EXPECT_EQ(answers[i].status, 400) << answers[i].value;
      EXPECT_EQ(answers[i].value, failure(kAlreadyRegistered));
    }
  }
  ASSERT_NE(winner, -1);
  // Only the winner's password signs in, so no losing thread overwrote the stored hash.
  for (int i = 0; i < kThreads; ++i) {
    auto login = server_api::route_auth_login("yarış", "parola-" + std::to_string(i), "127.0.0.1");
    EXPECT_EQ(login.status, i == winner ? 200 : 401) << i;
  }
}

TEST_F(LocalAccounts, AWebSignOnCodeWorksOnceForItsAccount) {
  launcher.db.run("INSERT INTO users (username, email, credits) VALUES ('webci', 'w@example.org', 3.5)");
  const std::string id = launcher.scalar("SELECT id FROM users");
  add_code("abc12345", id, "webci");

  // Leading and trailing blanks are trimmed, and the letter case of the code does not matter.
  auto answer = server_api::redeem_web_sso_code("  Abc12345\t");
  ASSERT_EQ(answer.status, 200) << answer.value;
  const std::string token = answer.value["data"]["token"];
  // The token is a 10-character prefix followed by 32 lower-case hex characters; substr(10) skips
  // the prefix.
  EXPECT_TRUE(token.starts_with("ZARNO_SSO_"));
  EXPECT_TRUE(text::is_hex_of_length(token.substr(10), 32));
  EXPECT_EQ(token.substr(10), text::to_lower_ascii(token.substr(10)));
  // The same token appears twice, once at data.token and once inside data.user.
  EXPECT_EQ(answer.value, (Json{{"success", true},
                                {"data", {{"token", token},
                                          {"user", {{"id", std::stoi(id)}, {"username", "webci"},
                                                    {"email", "w@example.org"}, {"role", "Oyuncu"},
                                                    {"credits", "3.50"}, {"token", token}}}}}}));
  EXPECT_EQ(launcher.scalar("SELECT CONCAT(user_id, ' ', username, ' ', ip_address, ' ', action) FROM launcher_logs"),
            id + " webci 127.0.0.1 sso_login");

  // The code was used up by the first redemption; an expired code gets the same 401 a few lines
  // below.
  auto second = server_api::redeem_web_sso_code("ABC12345");
  EXPECT_EQ(second.status, 401);
  EXPECT_EQ(second.value, failure(kCodeNotUsable));

  add_code("SURESIBITTI", id, "webci", "NOW() - INTERVAL 1 SECOND");
  EXPECT_EQ(server_api::redeem_web_sso_code("SURESIBITTI").status, 401);
}

TEST_F(LocalAccounts, CodeLengthIsCheckedBeforeTheDatabase) {
  // The stored code belongs to user id 1 under the name "x", and no user row exists in this test.
  add_code(std::string(16, 'A'), "1", "x");
  // A five-character code is refused by its length alone.
  EXPECT_EQ(server_api::redeem_web_sso_code("ABCDE").value, failure("Geçersiz SSO kodu."));
  // Seventeen characters are also refused with 400, while sixteen reach the lookup.
  EXPECT_EQ(server_api::redeem_web_sso_code(std::string(17, 'A')).status, 400);
  EXPECT_EQ(server_api::redeem_web_sso_code(std::string(16, 'a')).status, 404);  // looked up, no account
}

TEST_F(LocalAccounts, TheCodesAccountIsFoundByIdThenByName) {
  // "ikinci" is the code's name, but the code's id is "birinci"'s: the id decides.
  launcher.db.run("INSERT INTO users (username) VALUES ('ikinci'), ('birinci'), ('yasakli')");
  launcher.db.run("UPDATE users SET is_banned = 1 WHERE username = 'yasakli'");
  const std::string first = launcher.scalar("SELECT id FROM users WHERE username = 'birinci'");
  // The code's id belongs to birinci but its name is ikinci, and the id decides.
  add_code("KODBIR", first, "ikinci");
  // Id 999 matches no user, so the lookup falls back to the name, and that match ignores case.
  add_code("KODIKI", "999", "IKINCI");
  // Neither the id nor the name matches any user, so the answer is 404.
  add_code("KODUCX", "998", "kimse");
  // A banned account gets 403 with a ban message that differs from the one sign-in uses.
  add_code("KODDORT", launcher.scalar("SELECT id FROM users WHERE username = 'yasakli'"), "yasakli");

  EXPECT_EQ(server_api::redeem_web_sso_code("kodbir").value["data"]["user"]["username"], "birinci");
  EXPECT_EQ(server_api::redeem_web_sso_code("kodiki").value["data"]["user"]["username"], "ikinci");
  auto missing = server_api::redeem_web_sso_code("kodUcx");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.value, failure("SSO hesabı bulunamadı."));
  auto banned = server_api::redeem_web_sso_code("koddort");
  EXPECT_EQ(banned.status, 403);
  EXPECT_EQ(banned.value, failure("Hesabınız yasaklanmıştır."));
  // Used up, whatever the answer was.
  EXPECT_EQ(launcher.scalar("SELECT COUNT(*) FROM login_codes WHERE used_at IS NULL"), "0");
}

TEST_F(LocalAccounts, OfTwentyConcurrentExchangesOfOneCodeExactlyOneWins) {
  launcher.db.run("INSERT INTO users (username) VALUES ('hizli')");
  // A single code is shared by all twenty threads, and they redeem it in lower case.
  add_code("YARISKODU", launcher.scalar("SELECT id FROM users"), "hizli");
  constexpr int kThreads = 20;
  std::vector<server_api::JsonAnswer> answers(kThreads);
  testkit::all_at_once(kThreads, [&](int i) { answers[i] = server_api::redeem_web_sso_code("yariskodu"); });
  int wins = 0;
  for (const auto& answer : answers) {
    if (answer.status == 200) {
      ++wins;
    } else {
      EXPECT_EQ(answer.status, 401) << answer.value;
    }
  }
  // Exactly one thread redeems; the others get 401, and only one sso_login row is logged.
  EXPECT_EQ(wins, 1);
  EXPECT_EQ(launcher.scalar("SELECT COUNT(*) FROM launcher_logs WHERE action = 'sso_login'"), "1");
}

}  // namespace
