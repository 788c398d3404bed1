/*
 * Checks how a requested time-out maps to HTTP client settings, and that clients are shared per
 * time-out, even when threads race to create one. Also checks the 30-second web back-off under an
 * injected steady clock, and which friends API bases count as local.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "common/clock.h"
#include "services/zarno_api_http.h"
#include "support/test_support.h"

namespace {

using std::chrono::seconds;

// Total time-out is the request raised to at least 1 s. Connect time-out is 2 s up to a request of
// 2, follows the request at 3 and 4, is 4 through 15 and 12 from 16, e.g. 10 gives 10 and 4.
TEST(ZarnoApiHttp, ClientSettingsFollowTheTimeOutTable) {
  struct Case {
    std::uint64_t requested;
    long total, connect;
  };
  for (const Case& c : {Case{0, 1, 2}, Case{1, 1, 2}, Case{2, 2, 2}, Case{3, 3, 3}, Case{4, 4, 4}, Case{10, 10, 4},
                        Case{15, 15, 4}, Case{16, 16, 12}, Case{180, 180, 12}}) {
    auto settings = zarno_api::client_settings_for_timeout(c.requested);
    EXPECT_EQ(settings.total_timeout, seconds(c.total)) << c.requested;
    EXPECT_EQ(settings.connect_timeout, seconds(c.connect)) << c.requested;
    EXPECT_EQ(settings.idle_timeout, seconds(60));
    EXPECT_EQ(settings.max_idle_connections, 12);
    EXPECT_TRUE(settings.tcp_no_delay);
    EXPECT_EQ(settings.user_agent, "ZarnoLauncher/2.7.3");
  }
}

// Zero is served by the client stored for one, so it gets the one-second settings.
TEST(ZarnoApiHttp, OneClientPerTimeOutAndZeroCountsAsOne) {
  auto zero = zarno_api::http_client(0);
  auto one = zarno_api::http_client(1);
  auto one_again = zarno_api::http_client(1);
  auto eight = zarno_api::http_client(8);
  ASSERT_TRUE(zero && one && one_again && eight);
  EXPECT_TRUE(one->shares_pool_with(*one_again));
  EXPECT_TRUE(zero->shares_pool_with(*one));
  EXPECT_EQ(zero->settings().connect_timeout, seconds(2));  // the stored client: built for 0 or 1, both 2 s
  EXPECT_FALSE(one->shares_pool_with(*eight));
  EXPECT_EQ(eight->settings().total_timeout, seconds(8));
}

// Eight threads race to create the first client for 77; later lookups must still share one pool.
TEST(ZarnoApiHttp, ManyThreadsAskingForANewTimeOutEndUpWithOneStoredClient) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([] { (void)zarno_api::http_client(77); });
  for (auto& thread : threads) thread.join();
  auto first = zarno_api::http_client(77);
  auto second = zarno_api::http_client(77);
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first->shares_pool_with(*second));
}

TEST(ZarnoApiHttp, WebBackOffLastsThirtySecondsFromTheLastTrip) {
  clocks::SteadyTime now{};
  // The lambda captures now by reference, so each later += moves the clock the cooldown reads.
  clocks::set_steady_clock_for_tests([&] { return now; });
  zarno_api::clear_zarno_web_cooldown();
  EXPECT_FALSE(zarno_api::zarno_web_in_cooldown());

  zarno_api::trip_zarno_web_cooldown();
  EXPECT_TRUE(zarno_api::zarno_web_in_cooldown());
  now += seconds(29);
  EXPECT_TRUE(zarno_api::zarno_web_in_cooldown());
  // At exactly 30 s the cooldown has ended, so the window excludes its end point.
  now += seconds(1);
  EXPECT_FALSE(zarno_api::zarno_web_in_cooldown());

  zarno_api::trip_zarno_web_cooldown();
  now += seconds(20);
  zarno_api::trip_zarno_web_cooldown();  // a second failure restarts the 30 s
  now += seconds(20);
  // Only 20 s have passed since the second trip.
  EXPECT_TRUE(zarno_api::zarno_web_in_cooldown());
  zarno_api::clear_zarno_web_cooldown();
  EXPECT_FALSE(zarno_api::zarno_web_in_cooldown());
  // Restores the real clock; the EXPECT checks above do not abort, so this runs.
  clocks::set_steady_clock_for_tests(nullptr);
}

TEST(ZarnoApiHttp, LocalFriendsApiBaseTable) {
  struct Case {
    const char* base;
    bool local;
  };
  for (const Case& c : {Case{"HTTP://LOCALHOST:4545", true}, Case{"https://127.0.0.1:4545", false},
                        Case{"http://192.168.1.5:4545", false}, Case{"http://127.0.0", false},
                        Case{"http://127.0.0.1", true}, Case{"http://127.0.0.1:4545", true},
                        Case{"http://localhost", true}, Case{"http://localhost.evil.example", true},
                        Case{"http://127.0.0.10:1", true}}) {
    // The variable is set only for this iteration's scope.
    testkit::ScopedEnv env("ZARNO_FRIENDS_API_BASE", c.base);
    EXPECT_EQ(zarno_api::is_local_friends_api_base(), c.local) << c.base;
  }
}

}  // namespace
