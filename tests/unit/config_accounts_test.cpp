#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <thread>
#include <vector>

#include "core/config_accounts.h"
#include "platform/file_system.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

class AccountStore : public ::testing::Test {
 protected:
  fs::path accounts_file() const { return home.data_root() / "saved-accounts.json"; }
  void store(const Json& value) { testkit::write_file(accounts_file(), value.dump()); }
  Json stored() const { return Json::parse(testkit::read_file(accounts_file())); }

  testkit::ScopedHome home;
};

Json account(const std::string& name, const std::string& token, const std::string& credits, bool offline) {
  return Json{{"username", name}, {"token", token}, {"credits", credits}, {"isOffline", offline}};
}

TEST_F(AccountStore, MissingOrDamagedFileReadsAsTheEmptyStore) {
  Json empty = {{"accounts", Json::array()}, {"activeUsername", ""}};
  EXPECT_EQ(config::load_saved_accounts(), empty);
  for (std::string damaged : {"{\"accounts\": [", "[1, 2]", "\"text\"", ""}) {
    testkit::write_file(accounts_file(), damaged);
    EXPECT_EQ(config::load_saved_accounts(), empty) << damaged;
  }
}

// Reads of an unchanged file are spared; a file changed behind the launcher's back, in place with the same
// size right after a read or replaced by a rename, is read again.
TEST_F(AccountStore, EveryChangeOfTheFileIsSeenByTheNextLoad) {
  for (int round = 0; round < 20; ++round) {
    const std::string token = "tok-" + std::to_string(round % 10);
    store({{"accounts", Json::array({account("Ali", token, "0", false)})}, {"activeUsername", "Ali"}});
    EXPECT_EQ(config::load_saved_accounts()["accounts"][0]["token"], token);
    EXPECT_EQ(config::load_saved_accounts()["accounts"][0]["token"], token);
  }
  const fs::path replacement = accounts_file().string() + ".new";
  testkit::write_file(replacement, Json{{"accounts", Json::array()}, {"activeUsername", "Veli"}}.dump());
  fs::rename(replacement, accounts_file());
  EXPECT_EQ(config::load_saved_accounts()["activeUsername"], "Veli");
}

TEST_F(AccountStore, TruncatedFileIsRepairedByTheNextWrite) {
  testkit::write_file(accounts_file(), "{\n  \"accounts\": [\n    {\"username\": \"Ali\", \"tok");
  config::upsert_saved_account("Veli", "tok-v", false, true);
  Json expected = {{"accounts", {account("Veli", "tok-v", "0", false)}}, {"activeUsername", "Veli"}};
  EXPECT_EQ(stored(), expected);
}

TEST_F(AccountStore, TheNextWriteRemovesTemporaryCopiesOfEndedWriters) {
  const std::string own = std::to_string(platform::current_process_id());
  const std::pair<std::string, bool> leftovers[] = {  // name, still there after the write
      {"saved-accounts.json.tmp-99999999-0", false},   // no process id can be that high
      {"saved-accounts.json.tmp-99999999-17", false},
      // another thread of ours is writing it (a count this process's writes never reach)
      {"saved-accounts.json.tmp-" + own + "-999999999", true},
      {"saved-accounts.json.tmp-1-0", true},           // its writer still runs
      {"saved-accounts.json.tmp-99999999", true},      // not a name the store writes
      {"saved-accounts.json.tmp-x-1", true},
      {"saved-accounts.jsonx.tmp-99999999-0", true},
      {"login-session.json.tmp-99999999-0", true},     // another store's, cleaned when that one is written
  };
  for (const auto& [name, kept] : leftovers) testkit::write_file(home.data_root() / name, R"({"token": "t"})");
  config::upsert_saved_account("Veli", "tok-v", false, true);
  for (const auto& [name, kept] : leftovers) EXPECT_EQ(fs::exists(home.data_root() / name), kept) << name;
  EXPECT_EQ(stored()["activeUsername"], "Veli");
}

TEST_F(AccountStore, SyncNormalisesThePageAccounts) {
  store({{"activeUsername", "Old"}, {"accounts", {account("Old", "t", "1", false)}}, {"theme", "dark"}});
  Json page = {{"activeUsername", "  Ayşe  "},
               {"extra", "ignored"},
               {"accounts",
                {{{"username", " Ayşe "}, {"token", " tok "}, {"credits", 150}, {"avatar", "dropped"}},
                 {{"username", "AYşE"}, {"token", "second spelling loses"}},
                 {{"username", "   "}, {"token", "blank name"}},
                 {{"token", "no name"}},
                 "not an object",
                 {{"username", "guest"}},
                 {{"username", "Neg"}, {"credits", -5}, {"isOffline", true}, {"token", "x"}},
                 {{"username", "Frac"}, {"credits", 1.5}},
                 {{"username", "Null"}, {"credits", nullptr}},
                 {{"username", "Text"}, {"credits", "1.200"}},
                 {{"username", "Huge"}, {"credits", 18446744073709551615ull}},
                 {{"username", "Bool"}, {"credits", true}}}}};
  ASSERT_TRUE(config::sync_saved_accounts(page).ok());

  Json expected = {{"activeUsername", "Ayşe"},
                   {"theme", "dark"},
                   {"accounts",
                    {account("Ayşe", "tok", "150", false), account("guest", "", "0", true),
                     account("Neg", "x", "-5", true), account("Frac", "", "0", true), account("Null", "", "0", true),
                     account("Text", "", "1.200", true), account("Huge", "", "0", true), account("Bool", "", "0", true)}}};
  EXPECT_EQ(stored(), expected);
}

TEST_F(AccountStore, SyncActiveNameAndAccountListRules) {
  struct Case {
    const char* what;
    Json stored;
    Json page;
    Json expected;
  };
  Json saved = {{"activeUsername", " Kept "}, {"accounts", {{{"username", "Kept"}, {"odd", 1}}}}};
  std::vector<Case> cases = {
      {"empty array removes every account, stored active kept untrimmed", saved,
       {{"activeUsername", "  "}, {"accounts", Json::array()}},
       {{"activeUsername", " Kept "}, {"accounts", Json::array()}}},
      {"empty array with a page active name", saved,
       {{"activeUsername", "Yeni"}, {"accounts", Json::array()}},
       {{"activeUsername", "Yeni"}, {"accounts", Json::array()}}},
      {"no accounts member keeps the stored list unchanged", saved,
       {{"activeUsername", "Other"}},
       {{"activeUsername", "Other"}, {"accounts", {{{"username", "Kept"}, {"odd", 1}}}}}},
      {"no active name anywhere takes the first account", Json::object(),
       {{"accounts", {{{"username", "B"}}, {{"username", "A"}}}}},
       {{"activeUsername", "B"}, {"accounts", {account("B", "", "0", true), account("A", "", "0", true)}}}},
      {"a page value that is no object only keeps the store", saved, Json::array(), saved},
  };
  for (const Case& c : cases) {
    store(c.stored);
    ASSERT_TRUE(config::sync_saved_accounts(c.page).ok()) << c.what;
    EXPECT_EQ(stored(), c.expected) << c.what;
  }
}

TEST_F(AccountStore, FileIsPrettySortedPrivateAndWithoutFinalNewline) {
  ASSERT_TRUE(config::sync_saved_accounts({{"accounts", {account("Ali", "t", "3", false)}}}).ok());
  std::string text = testkit::read_file(accounts_file());
  EXPECT_EQ(text,
            "{\n  \"accounts\": [\n    {\n      \"credits\": \"3\",\n      \"isOffline\": false,\n      \"token\": \"t\",\n"
            "      \"username\": \"Ali\"\n    }\n  ],\n  \"activeUsername\": \"Ali\"\n}");
  EXPECT_EQ(fs::status(accounts_file()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(AccountStore, WriteFailureIsReturned) {
  testkit::write_file(home.home() / "blocker", "a file where the data root should be");
  testkit::ScopedEnv root("APPDATA", (home.home() / "blocker").string());
  EXPECT_FALSE(config::sync_saved_accounts({{"accounts", Json::array()}}).ok());
  config::upsert_saved_account("Ali", "t", false, true);  // silent
}

TEST_F(AccountStore, UpsertRefreshesOrAppends) {
  store({{"activeUsername", "Ali"},
         {"accounts", {account("Ali", "old", "42", false), account("Veli", "vt", "7", false)}}});

  config::upsert_saved_account(" VELI ", " 0 ", true, true);  // token "0": account untouched, still made active
  EXPECT_EQ(stored()["activeUsername"], "VELI");
  EXPECT_EQ(stored()["accounts"][1], account("Veli", "vt", "7", false));

  config::upsert_saved_account("ali", "new", true, false);  // refreshed; spelling and credits kept
  EXPECT_EQ(stored()["accounts"][0], account("Ali", "new", "42", true));
  EXPECT_EQ(stored()["activeUsername"], "VELI");

  config::upsert_saved_account("Misafir", "0", false, false);  // appended, "0" stored as no token
  config::upsert_saved_account("Oyuncu", " tok ", false, false);
  EXPECT_EQ(stored()["accounts"][2], account("Misafir", "", "0", true));
  EXPECT_EQ(stored()["accounts"][3], account("Oyuncu", "tok", "0", false));
}

TEST_F(AccountStore, UpsertWithABlankNameTouchesNothing) {
  config::upsert_saved_account("  ", "tok", false, true);
  EXPECT_FALSE(fs::exists(accounts_file()));
}

TEST_F(AccountStore, ConcurrentSyncsAndUpsertsKeepEveryAccount) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 12;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kPerThread; ++i) {
        std::string name = "p" + std::to_string(t) + "_" + std::to_string(i);
        config::upsert_saved_account(name, "tok" + name, false, i % 2 == 0);
        (void)config::sync_saved_accounts({{"activeUsername", name}});
      }
    });
  }
  for (auto& th : threads) th.join();
  Json result = stored();
  ASSERT_EQ(result["accounts"].size(), static_cast<std::size_t>(kThreads * kPerThread));
  std::set<std::string> names;
  for (const Json& a : result["accounts"]) names.insert(a["username"].get<std::string>());
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kThreads * kPerThread));
  for (const auto& entry : fs::directory_iterator(home.data_root())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
  }
}

TEST_F(AccountStore, RememberedLoginRoundTripAndClear) {
  EXPECT_FALSE(config::get_login_credentials().has_value());
  EXPECT_TRUE(config::clear_login_credentials().ok());

  Json login = {{"username", "Ali"}, {"password", "gizli"}, {"rememberMe", true}};
  ASSERT_TRUE(config::save_login_credentials(login).ok());
  fs::path file = home.data_root() / "launcher-session.json";
  EXPECT_EQ(config::get_login_credentials(), login);
  EXPECT_EQ(testkit::read_file(file), "{\n  \"password\": \"gizli\",\n  \"rememberMe\": true,\n  \"username\": \"Ali\"\n}");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  ASSERT_TRUE(config::clear_login_credentials().ok());
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(config::get_login_credentials().has_value());

  testkit::write_file(file, "{not json");
  EXPECT_FALSE(config::get_login_credentials().has_value());
}

}  // namespace
