#include <gtest/gtest.h>

#include <set>

#include "core/config.h"
#include "core/config_links.h"
#include "support/recording_program.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

TEST(DeepLinkArgument, FirstLinkAfterTheProgramWins) {
  struct Case {
    Args args;
    std::optional<std::string> link;
  };
  for (const Case& c : std::vector<Case>{
           {{"zarno-launcher", "--minimized", "\"ZARNO://Join/play.example?x=1\"", "zarno://second"},
            "ZARNO://Join/play.example?x=1"},
           {{"zarno://program-path-is-skipped"}, std::nullopt},
           {{"p", "\" zarno://blank-inside-quotes\""}, std::nullopt},
           {{"p", "  \"\"zarno://x\"\"  "}, "zarno://x"},
           {{"p", "zarno://"}, "zarno://"},
           {{"p", "zarno:/"}, std::nullopt},
           {{"p", "https://example.org", "--flag"}, std::nullopt},
           {{}, std::nullopt},
       }) {
    EXPECT_EQ(config::extract_zarno_deeplink_arg(c.args), c.link) << ::testing::PrintToString(c.args);
  }
}

TEST(DeepLinkArgument, ReadsTheProcessCommandLine) {
  // The test runner is started without a zarno:// argument.
  EXPECT_FALSE(config::extract_zarno_deeplink_arg().has_value());
}

TEST(DeepLinkParse, Table) {
  struct Case {
    std::string link;
    Json expected;
  };
  // uri is the link after trimming blanks and quotes. action is the first path segment
  // lower-cased, or "open" when empty. target is the rest of the path with empty segments and end
  // slashes dropped. Params are percent-decoded and a later duplicate key wins ("x=1&x=2" gives
  // "2"). A key without "=" maps to "", empty pairs are skipped and "+" stays literal. An invalid
  // escape such as "%zz", or a decode that would not be valid UTF-8, leaves that component as
  // written.
  for (const Case& c : std::vector<Case>{
           {" \"ZARNO://Play/survival/?server=a%20b&x=1&x=2\" ",
            {{"uri", "ZARNO://Play/survival/?server=a%20b&x=1&x=2"},
             {"action", "play"},
             {"target", "survival"},
             {"params", {{"server", "a b"}, {"x", "2"}}}}},
           {"zarno://", {{"uri", "zarno://"}, {"action", "open"}, {"target", ""}, {"params", Json::object()}}},
           {"zarno://?a=1", {{"uri", "zarno://?a=1"}, {"action", "open"}, {"target", ""}, {"params", {{"a", "1"}}}}},
           {"zarno://launch", {{"uri", "zarno://launch"}, {"action", "launch"}, {"target", ""}, {"params", Json::object()}}},
           {"zarno://join//play.example.org//",
            {{"uri", "zarno://join//play.example.org//"}, {"action", "join"}, {"target", "play.example.org"}, {"params", Json::object()}}},
           {"zarno://x?flag&&k=a+b&%41=%zz&e=",
            {{"uri", "zarno://x?flag&&k=a+b&%41=%zz&e="},
             {"action", "x"},
             {"target", ""},
             {"params", {{"flag", ""}, {"k", "a+b"}, {"A", "%zz"}, {"e", ""}}}}},
           {"zarno://Auth/a%2Fb%ff?v=%C3%A7%ff",
            {{"uri", "zarno://Auth/a%2Fb%ff?v=%C3%A7%ff"}, {"action", "auth"}, {"target", "a%2Fb%ff"}, {"params", {{"v", "%C3%A7%ff"}}}}},
           {"other:/no-scheme-mark/T%C3%BCrk?q=%C3%A7",
            {{"uri", "other:/no-scheme-mark/T%C3%BCrk?q=%C3%A7"}, {"action", "other:"}, {"target", "no-scheme-mark/Türk"}, {"params", {{"q", "ç"}}}}},
           {"zarno:// Ä %20/t", {{"uri", "zarno:// Ä %20/t"}, {"action", "Ä %20"}, {"target", "t"}, {"params", Json::object()}}},
       }) {
    // Two rows pin edge behaviour. Without "://" nothing is stripped, so "other:" becomes the
    // action. The action is lower-cased only in ASCII and is never decoded or trimmed, as the "Ä
    // %20" row shows, while the target is decoded.
    EXPECT_EQ(config::parse_zarno_deeplink(c.link), c.expected) << c.link;
  }
}

TEST(OpenExternalUrl, RefusesOtherSchemesBeforeStartingAnything) {
  testkit::RecordingProgram opener("xdg-open");
  // Only lower-case http, https and host-less file URLs pass. Other schemes, upper-case "HTTP", an
  // empty string, a file URL with a host and a URL containing a newline all fail with the same
  // fixed unsupported-scheme message.
  for (std::string url : {"mailto:a@b.example", "ftp://files.example", "HTTP://example.org", "javascript:alert(1)",
                          "", "file://host/share", "https://a.example/\nsecond-line"}) {
    Status result = config::open_external_url(url);
    ASSERT_FALSE(result.ok()) << url;
    EXPECT_EQ(result.error(), "Desteklenmeyen URL şeması") << url;
  }
  // The empty call list shows that refusal happens before any process is started.
  EXPECT_TRUE(opener.calls(0, std::chrono::milliseconds(0)).empty());
}

TEST(OpenExternalUrl, HandsTheWholeUrlOverAsOneArgument) {
  testkit::RecordingProgram opener("xdg-open");
  // After trimming, the URL reaches the opener as one argv entry, with spaces, quotes and shell
  // metacharacters unchanged. The marker file never appearing shows that none of it is run by a
  // shell.
  const std::string hostile = "https://example.org/a b?x=1&y=$(touch /tmp/zarno-pwned)|rm -rf ~;`id`&z='\"<>^%";
  ASSERT_TRUE(config::open_external_url("  " + hostile + " \t").ok());
  auto calls = opener.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], Args{hostile});
  EXPECT_FALSE(fs::exists("/tmp/zarno-pwned"));
}

TEST(OpenExternalUrl, FileUrlsOnlyForExistingPlacesInsideTheDataRoot) {
  testkit::ScopedHome home;
  testkit::RecordingProgram opener("xdg-open");
  fs::path shots = home.data_root() / "instances" / "a b" / "screenshots";
  fs::create_directories(shots);
  testkit::write_file(home.home() / "outside.txt", "x");
  fs::create_directory_symlink(home.home(), home.data_root() / "escape");

  // Accepted file URLs are resolved before opening: "/../screenshots" normalises back to the same
  // folder and "%20" decodes to the space in "a b". The opener receives the canonical path, not
  // the URL.
  ASSERT_TRUE(config::open_external_url("file://" + shots.string() + "/../screenshots").ok());
  ASSERT_TRUE(config::open_external_url("file://" + (home.data_root() / "instances" / "a%20b").string()).ok());
  // Refused inputs are a file outside the data root, a symlink inside it that resolves outside, a
  // missing path, a ".." climbing out of the root, an encoded NUL and a system file. This shows
  // the containment check works on the resolved path.
  for (std::string refused : {"file://" + (home.home() / "outside.txt").string(),
                              "file://" + (home.data_root() / "escape" / "outside.txt").string(),
                              "file://" + (home.data_root() / "missing").string(),
                              "file://" + home.data_root().string() + "/../outside.txt",
                              "file://" + shots.string() + "%00/x", std::string("file:///etc/passwd")}) {
    Status result = config::open_external_url(refused);
    EXPECT_FALSE(result.ok()) << refused;
  }
  // The two accepted opens may be recorded in either order, so they are compared as a set.
  auto calls = opener.calls(2);
  ASSERT_EQ(calls.size(), 2u);
  std::set<Args> seen(calls.begin(), calls.end());
  EXPECT_EQ(seen, (std::set<Args>{{fs::canonical(shots).string()}, {fs::canonical(shots.parent_path()).string()}}));
}

TEST(OpenFolder, CreatesMissingFoldersThenOpensThem) {
  testkit::TempDir dir;
  testkit::RecordingProgram opener("xdg-open");
  // Missing parents, including a segment that starts with a dash, are created before the opener
  // runs. The path is passed as given, not canonicalised as file URLs are.
  fs::path folder = dir / "a" / "-b" / "c";
  ASSERT_TRUE(config::open_folder_in_explorer(folder).ok());
  EXPECT_TRUE(fs::is_directory(folder));
  auto calls = opener.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], Args{folder.string()});

  testkit::write_file(dir / "file", "x");
  // A folder cannot be created below a regular file, so the call fails with the folder-creation
  // prefix and does not reach the opener.
  Status blocked = config::open_folder_in_explorer(dir / "file" / "sub");
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(blocked.error().rfind("Klasör oluşturulamadı: ", 0), 0u) << blocked.error();
}

TEST(OpenFolder, MissingOpenerIsReported) {
  testkit::TempDir dir;
  // With PATH pointing at an empty folder, xdg-open cannot be started, and each function reports
  // it with its own message prefix.
  testkit::ScopedEnv path("PATH", (dir / "empty").string());
  Status result = config::open_folder_in_explorer(dir / "x");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().rfind("Klasör açılamadı: ", 0), 0u) << result.error();
  Status url = config::open_external_url("https://example.org");
  ASSERT_FALSE(url.ok());
  EXPECT_EQ(url.error().rfind("URL açılamadı: ", 0), 0u) << url.error();
}

}  // namespace
