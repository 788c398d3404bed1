// The released game versions against a fake version manifest.
#include <gtest/gtest.h>

#include "commands/game_versions.h"
#include "fakes/fake_server.h"
#include "support/scoped_clocks.h"
#include "support/test_support.h"

namespace {

using namespace std::chrono_literals;

TEST(McVersions, ReleasesOnlyKeptFiveMinutes) {
  fakes::FakeServer meta;
  // Of the five manifest entries only the two whose type is exactly the lowercase string "release"
  // should survive, in manifest order; "Release", a numeric type and the snapshot are dropped.
  meta.on_get("/mc/game/version_manifest_v2.json",
              fakes::Reply::json({{"latest", {{"release", "1.21.4"}}},
                                  {"versions",
                                   {{{"id", "1.21.4"}, {"type", "release"}, {"url", "u1"}},
                                    {{"id", "25w01a"}, {"type", "snapshot"}},
                                    {{"id", "odd"}, {"type", "Release"}},
                                    {{"id", "typeless"}, {"type", 1}},
                                    {{"id", "1.8.9"}, {"type", "release"}}}}}));
  fakes::UrlRewrite rewrite;
  // Requests to the real manifest host are routed to the fake server, which counts each fetch.
  rewrite.add("https://piston-meta.mojang.com", meta);
  testkit::ScopedClocks clocks(testkit::local_time(2026, 12, 13, 12, 0));
  // Clears any cached list so earlier tests cannot satisfy the first call.
  commands::reset_mc_versions_cache_for_tests();

  Json first = commands::handle_get_mc_versions();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0], (Json{{"id", "1.21.4"}, {"type", "release"}, {"url", "u1"}}));
  EXPECT_EQ(first[1]["id"], "1.8.9");

  // At 299s the cached list is served without a fetch; at exactly 300s it has expired and is
  // fetched again.
  clocks.advance(299s);
  EXPECT_EQ(commands::handle_get_mc_versions(), first);
  EXPECT_EQ(meta.count("/mc/game/version_manifest_v2.json"), 1u);
  clocks.advance(1s);
  EXPECT_EQ(commands::handle_get_mc_versions(), first);
  EXPECT_EQ(meta.count("/mc/game/version_manifest_v2.json"), 2u);

  // A stale list is never served: a failed fetch answers empty and the next call tries again.
  meta.on_get("/mc/game/version_manifest_v2.json", fakes::Reply::text("<html>bakım</html>", 503));
  clocks.advance(300s);
  EXPECT_EQ(commands::handle_get_mc_versions(), Json::array());
  EXPECT_EQ(commands::handle_get_mc_versions(), Json::array());
  // Each failing call fetched, so the count goes from 2 to 4 and failures are not cached.
  EXPECT_EQ(meta.count("/mc/game/version_manifest_v2.json"), 4u);
  // Leaves no cached state for later tests.
  commands::reset_mc_versions_cache_for_tests();
}

}  // namespace
