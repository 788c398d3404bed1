// The small page queries against loopback servers and a fake version manifest.
#include <gtest/gtest.h>
#include <unistd.h>

#include "commands/small_queries.h"
#include "fakes/fake_server.h"
#include "game/java.h"
#include "support/scoped_clocks.h"
#include "support/test_support.h"
#include "support/webdriver.h"

namespace {

using namespace std::chrono_literals;

TEST(PingServer, ConnectTimeOrMinusOne) {
  // Nothing accepts on this listener, but the connect still completes from the listen backlog, so
  // the ping gets a connect time.
  auto [listener, bound] = testkit::listen_on_loopback();
  auto port = static_cast<std::uint16_t>(bound);

  EXPECT_GE(commands::handle_ping_server("127.0.0.1", port), 0);
  // A host made only of blanks answers -1 without connecting.
  EXPECT_EQ(commands::handle_ping_server(" \t ", port), -1);
  ::close(listener);
  EXPECT_EQ(commands::handle_ping_server("127.0.0.1", static_cast<std::uint16_t>(testkit::free_loopback_port())),
            -1);
}

TEST(McVersions, ReleasesOnlyKeptFiveMinutes) {
  // Of the five listed versions, only those whose type is exactly the string "release" survive, in
  // manifest order and with all their fields; "Release" and a numeric type are dropped.
  fakes::FakeServer meta;
  meta.on_get("/mc/game/version_manifest_v2.json",
              fakes::Reply::json({{"latest", {{"release", "1.21.4"}}},
                                  {"versions",
                                   {{{"id", "1.21.4"}, {"type", "release"}, {"url", "u1"}},
                                    {{"id", "25w01a"}, {"type", "snapshot"}},
                                    {{"id", "odd"}, {"type", "Release"}},
                                    {{"id", "typeless"}, {"type", 1}},
                                    {{"id", "1.8.9"}, {"type", "release"}}}}}));
  // The rewrite sends requests for the manifest host to the fake. ScopedClocks fixes the time so
  // advance() drives cache expiry, and the reset keeps earlier tests from serving a cached list.
  fakes::UrlRewrite rewrite;
  rewrite.add("https://piston-meta.mojang.com", meta);
  testkit::ScopedClocks clocks(testkit::local_time(2026, 12, 13, 12, 0));
  commands::reset_mc_versions_cache_for_tests();

  Json first = commands::handle_get_mc_versions();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0], (Json{{"id", "1.21.4"}, {"type", "release"}, {"url", "u1"}}));
  EXPECT_EQ(first[1]["id"], "1.8.9");

  clocks.advance(299s);
  EXPECT_EQ(commands::handle_get_mc_versions(), first);
  EXPECT_EQ(meta.count("/mc/game/version_manifest_v2.json"), 1u);
  // The cache lives exactly 300 s: at 299 s it is still served, and at 300 s a second fetch
  // happens.
  clocks.advance(1s);
  EXPECT_EQ(commands::handle_get_mc_versions(), first);
  EXPECT_EQ(meta.count("/mc/game/version_manifest_v2.json"), 2u);

  // A stale list is never served: a failed fetch answers empty and the next call tries again.
  meta.on_get("/mc/game/version_manifest_v2.json", fakes::Reply::text("<html>bakım</html>", 503));
  clocks.advance(300s);
  EXPECT_EQ(commands::handle_get_mc_versions(), Json::array());
  EXPECT_EQ(commands::handle_get_mc_versions(), Json::array());
  // Both failed calls fetched, taking the count from 2 to 4, so a failure is not cached.
  EXPECT_EQ(meta.count("/mc/game/version_manifest_v2.json"), 4u);
  // Reset again so the cached state does not reach later tests.
  commands::reset_mc_versions_cache_for_tests();
}

TEST(BrowseJavaExe, AnswersByTheChosenFile) {
  auto choosing = [](std::optional<std::filesystem::path> path) { return [path] { return path; }; };
  // A chooser that returns no path counts as canceled, not as an error.
  EXPECT_EQ(commands::handle_browse_java_exe(choosing(std::nullopt)), (Json{{"success", false}, {"canceled", true}}));
  // A shortcut, a different tool and a directory path are each refused with a message naming the
  // platform's executable.
  for (const char* refused : {"/opt/jdk/bin/java.exe.lnk", "/opt/jdk/bin/javac", "/opt/jdk/bin/"}) {
    Json answer = commands::handle_browse_java_exe(choosing(std::filesystem::path(refused)));
    EXPECT_EQ(answer["error"], "Lütfen geçerli bir " + std::string(java::executable_name()) + " dosyası seçin.") << refused;
    EXPECT_EQ(answer["success"], false);
  }

  // A runtime that cannot start is still described as the probe sees it.
  Json missing = commands::handle_browse_java_exe(choosing(std::filesystem::path("/nowhere/JAVAW.EXE")));
  // The upper-case path to a file that does not exist is still accepted, and the failed probe
  // reports major version 0.
  EXPECT_EQ(missing["success"], true);
  EXPECT_EQ(missing["runtime"]["path"], "/nowhere/JAVAW.EXE");
  EXPECT_EQ(missing["runtime"]["majorVersion"], 0);
  EXPECT_EQ(missing["runtime"]["managed"], false);

  // canonical resolves symlinks and throws if this Java runtime is not installed, so the test
  // needs it on the machine.
  std::filesystem::path real = std::filesystem::canonical("/usr/lib/jvm/java-17-openjdk-amd64/bin/java");
  Json java = commands::handle_browse_java_exe(choosing(real));
  EXPECT_EQ(java["runtime"]["majorVersion"], 17);
  EXPECT_FALSE(java["runtime"]["versionString"].get<std::string>().empty());
}

}  // namespace
