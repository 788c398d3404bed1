// The role lookup and its cache against a fake web API and a fake local profile row.
#include <gtest/gtest.h>

#include <atomic>

#include "fakes/web_api_fake.h"
#include "services/local_accounts.h"
#include "services/zarno_api_http.h"
#include "services/zarno_api_roles.h"
#include "support/scoped_clocks.h"
#include "support/test_support.h"

namespace {

using namespace std::chrono_literals;
using fakes::Reply;

// Route of the local server's profile lookup, used over HTTP when the API base names another host.
constexpr std::string_view kProfile = "/api/leaderos/profile";

class UserRoles : public ::testing::Test {
 protected:
  // The back-off and the installed local account functions are process-wide, so each test starts
  // and ends with both cleared to keep them from leaking between tests.
  UserRoles() : web_(rewrite_) {
    zarno_api::clear_zarno_web_cooldown();
    zarno_api::use_local_accounts({});
  }
  ~UserRoles() override {
    zarno_api::use_local_accounts({});
    zarno_api::clear_zarno_web_cooldown();
  }

  // The local profile row answers `answer`; it records the names it was asked for.
  void local_profile(int status, Json answer) {
    // Replaces any earlier installed LocalAccounts with one whose profile function always answers
    // status and answer; local_names_ keeps accumulating across replacements.
    zarno_api::LocalAccounts local;
    local.profile = [this, status, answer](const std::string& name) {
      local_names_.push_back(name);
      return zarno_api::LocalAnswer{status, answer};
    };
    zarno_api::use_local_accounts(local);
  }

  // A loopback base, under which the in-process local functions are used; the remote test
  // overrides it with another host.
  testkit::ScopedEnv base_{"ZARNO_FRIENDS_API_BASE", "http://127.0.0.1:4545"};
  // Controlled clocks let the cache tests step time by exact seconds.
  testkit::ScopedClocks clocks_{testkit::local_time(2026, 12, 14, 10, 0)};
  // Declared before web_, which is constructed from it.
  fakes::UrlRewrite rewrite_;
  fakes::WebApiFake web_;
  std::vector<std::string> local_names_;
};

// The name is trimmed of Unicode blanks (a no-break space, a tab) before both the request and the
// cache key, while the role comes back untrimmed; the query is percent-encoded UTF-8 with %20 for
// the blank. The entry still answers at 299 seconds and is refetched at exactly 300.
TEST_F(UserRoles, TheWebRoleIsCachedFiveMinutesUnderTheTrimmedName) {
  web_.add_account("Åsa Ünal", "pw", {{"role", "  VIP+ "}});
  EXPECT_EQ(zarno_api::fetch_user_role("\u00a0Åsa Ünal\t"), "  VIP+ ");
  EXPECT_EQ(web_.inputs("get_user"), (std::vector<Json>{{{"action", "get_user"}, {"username", "Åsa Ünal"}}}));
  EXPECT_EQ(web_.server.requests_to(fakes::WebApiFake::kPath)[0].query,
            "action=get_user&username=%C3%85sa%20%C3%9Cnal");

  clocks_.advance(299s);
  EXPECT_EQ(zarno_api::fetch_user_role("Åsa Ünal"), "  VIP+ ");
  EXPECT_EQ(web_.calls("get_user"), 1u);
  clocks_.advance(1s);
  EXPECT_EQ(zarno_api::fetch_user_role("Åsa Ünal"), "  VIP+ ");
  EXPECT_EQ(web_.calls("get_user"), 2u);

  // Another letter case is another entry.
  EXPECT_EQ(zarno_api::fetch_user_role("åsa ünal"), "Oyuncu");
  // No account with that letter case exists at the web, so the default role came back after a
  // third request.
  EXPECT_EQ(web_.calls("get_user"), 3u);
}

TEST_F(UserRoles, ABlankNameIsThePlayerRoleWithoutAnyRequest) {
  // A tab and an ideographic space count as blank, so the default role is answered with no request
  // made.
  EXPECT_EQ(zarno_api::fetch_user_role(" \t\u3000"), "Oyuncu");
  EXPECT_EQ(web_.server.total_count(), 0u);
}

// With the web stopped and a blank local role, the default is cached for 45 seconds, and the
// failed connection starts the web back-off.
TEST_F(UserRoles, WithoutARoleAnywhereTheDefaultIsKeptFortyFiveSeconds) {
  web_.server.stop();
  local_profile(200, {{"success", true}, {"role", "   "}});
  EXPECT_EQ(zarno_api::fetch_user_role("Nobody1"), "Oyuncu");
  EXPECT_EQ(local_names_, std::vector<std::string>{"Nobody1"});
  EXPECT_TRUE(zarno_api::zarno_web_in_cooldown());

  clocks_.advance(44s);
  EXPECT_EQ(zarno_api::fetch_user_role("Nobody1"), "Oyuncu");
  EXPECT_EQ(local_names_.size(), 1u);
  clocks_.advance(1s);
  // At 45 seconds the entry has expired, and the new local answer proves the local profile is
  // asked again.
  local_profile(200, {{"success", true}, {"role", "Moderatör"}});
  EXPECT_EQ(zarno_api::fetch_user_role("Nobody1"), "Moderatör");
  EXPECT_EQ(local_names_.size(), 2u);
}

TEST_F(UserRoles, TheLocalProfileCountsOnlyWhenItSucceeds) {
  struct Case {
    const char* name;
    int status;
    Json answer;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"a role", 200, {{"success", true}, {"role", "Kurucu"}}, "Kurucu"},
      {"an error status", 500, {{"success", true}, {"role", "Kurucu"}}, "Oyuncu"},
      {"success is not true", 200, {{"success", 1}, {"role", "Kurucu"}}, "Oyuncu"},
      {"a role that is not a text", 200, {{"success", true}, {"role", 3}}, "Oyuncu"},
  };
  // The web answers an empty role for every name, so each case falls through to the local profile;
  // a distinct name per case keeps the cache from answering.
  web_.answer("get_user", Reply::json({{"success", true}, {"data", {{"user", {{"role", ""}}}}}}));
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    local_profile(c.status, c.answer);
    EXPECT_EQ(zarno_api::fetch_user_role("LocalCase" + std::to_string(++n)), c.expected);
  }
  // Every case asked the web once, and a reachable web answering an empty role does not start the
  // back-off.
  EXPECT_EQ(web_.calls("get_user"), cases.size());
  EXPECT_FALSE(zarno_api::zarno_web_in_cooldown());
}

TEST_F(UserRoles, WhileBackingOffOnlyTheLocalServerIsAsked) {
  web_.add_account("Busy1", "pw", {{"role", "Admin"}});
  local_profile(200, {{"success", true}, {"role", "Yerel"}});
  // While the back-off runs, the web is skipped and only the local profile answers.
  zarno_api::trip_zarno_web_cooldown();
  EXPECT_EQ(zarno_api::fetch_user_role("Busy1"), "Yerel");
  EXPECT_EQ(web_.server.total_count(), 0u);
}

// With a non-loopback base the profile goes over HTTP to that host, the in-process function is
// never called, and the role is taken even from a 404 answer.
TEST_F(UserRoles, ARemoteLocalServerIsAskedOverHttpWhateverItsStatus) {
  testkit::ScopedEnv remote("ZARNO_FRIENDS_API_BASE", "http://192.0.2.30:4545");
  fakes::FakeServer remote_api;
  remote_api.on_get(std::string(kProfile), Reply::json({{"success", true}, {"role", "Mega"}}, 404));
  rewrite_.add("http://192.0.2.30:4545", remote_api);
  local_profile(200, {{"success", true}, {"role", "in process"}});

  EXPECT_EQ(zarno_api::fetch_user_role("Uzak Biri"), "Mega");
  ASSERT_EQ(remote_api.count(kProfile), 1u);
  EXPECT_EQ(remote_api.requests_to(kProfile)[0].query, "username=Uzak%20Biri");
  EXPECT_TRUE(local_names_.empty());
}

TEST_F(UserRoles, ARoleStoredAtSignInAnswersWithoutRequests) {
  // A role stored at sign-in answers a lookup of the trimmed name within five minutes without any
  // request.
  zarno_api::cache_role("Signed1", "Ultra VIP", false);
  clocks_.advance(299s);
  EXPECT_EQ(zarno_api::fetch_user_role(" Signed1 "), "Ultra VIP");
  EXPECT_EQ(web_.server.total_count(), 0u);
}

}  // namespace
