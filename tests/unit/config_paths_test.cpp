/*
 * Tests the environment-derived paths and the debug log. game_root_dir picks the data root from
 * APPDATA, USERPROFILE or HOME, and instance_dir maps any id to one folder under instances.
 * friends_api_base and offline_uuid derive further settings. debug_log writes timestamped, escaped
 * and masked lines to an owner-only file that rotates above five mebibytes and is shared across
 * threads. ScopedEnv sets or unsets one variable for its lifetime.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "core/config.h"
#include "core/debug_log.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testkit::ScopedEnv;

// Each row gives the three variables, with nullopt meaning unset, plus the expected data root and
// log path.
struct RootCase {
  std::optional<std::string> appdata, userprofile, home;
  std::string expected_root;
  std::string expected_log;
};

// Each CTest case runs in its own process, so changing the environment stays local.
class DataRootTable : public ::testing::TestWithParam<RootCase> {};

TEST_P(DataRootTable, FollowsTheEnvironmentOrder) {
  const RootCase& c = GetParam();
  ScopedEnv a("APPDATA", c.appdata), u("USERPROFILE", c.userprofile), h("HOME", c.home);
  EXPECT_EQ(config::game_root_dir(), fs::path(c.expected_root));
  EXPECT_EQ(debug_log::path(), fs::path(c.expected_log));
}

INSTANTIATE_TEST_SUITE_P(
    Environment, DataRootTable,
    ::testing::Values(RootCase{"/a", "/u", "/h", "/a/.morvadi", "/u/zarno-debug.log"},
                      RootCase{std::nullopt, "/u", "/h", "/u/.morvadi", "/u/zarno-debug.log"},
                      RootCase{std::nullopt, std::nullopt, "/h", "/h/.morvadi", "/h/zarno-debug.log"},
                      RootCase{std::nullopt, std::nullopt, std::nullopt, ".morvadi", "zarno-debug.log"},
                      RootCase{"", "/u", "/h", ".morvadi", "/u/zarno-debug.log"}));

TEST(InstanceDir, NormalisesIdsAndNeverLeavesInstances) {
  ScopedEnv a("APPDATA", "/r");
  // Ids are trimmed and each "-" or ":" becomes "_". Empty or blank ids map to "default", and dots
  // inside a name survive.
  EXPECT_EQ(config::instance_dir("26.2-Sodium-zarno-pack-default"), fs::path("/r/.morvadi/instances/26.2_Sodium_zarno_pack_default"));
  EXPECT_EQ(config::instance_dir("  my:inst-1 "), fs::path("/r/.morvadi/instances/my_inst_1"));
  EXPECT_EQ(config::instance_dir(""), fs::path("/r/.morvadi/instances/default"));
  EXPECT_EQ(config::instance_dir(" \t "), fs::path("/r/.morvadi/instances/default"));
  EXPECT_EQ(config::instance_dir("A.B"), fs::path("/r/.morvadi/instances/A.B"));
  // Traversal forms, absolute and backslash paths, a drive path and an embedded NUL (kept by the
  // explicit length of 3) must each give exactly one child of instances, never "." or "..".
  // Callers can therefore join the result and stay inside the data root.
  for (std::string hostile : std::vector<std::string>{"..", ".", "../../etc", "/etc/passwd", "a\\..\\..\\b", "C:\\Windows", std::string("x\0y", 3)}) {
    fs::path dir = config::instance_dir(hostile);
    EXPECT_EQ(dir.parent_path(), fs::path("/r/.morvadi/instances")) << hostile;
    EXPECT_NE(dir.filename(), "..");
    EXPECT_NE(dir.filename(), ".");
  }
}

TEST(FriendsApiBase, DefaultsAndTrailingSlashes) {
  struct Case {
    std::optional<std::string> value;
    std::string expected;
  };
  for (const Case& c : {Case{std::nullopt, "http://127.0.0.1:4545"}, Case{"   ", "http://127.0.0.1:4545"},
                        Case{"http://x:1//", "http://x:1"}, Case{"http://x:1/ ", "http://x:1/ "},
                        Case{"///", ""}, Case{" http://y", " http://y"}, Case{"\xff", "http://127.0.0.1:4545"}}) {
    ScopedEnv e("ZARNO_FRIENDS_API_BASE", c.value);
    EXPECT_EQ(config::friends_api_base(), c.expected);
  }
}

TEST(OfflineUuid, MatchesTheGameAndMarksVersionThree) {
  // One name is checked against a fixed value. The loop then checks the shape for any name: 32 hex
  // digits without dashes, version digit 3 at index 12 and a variant digit from 8 to b at index
  // 16. The names differ only in case but give different results, so case matters.
  EXPECT_EQ(config::offline_uuid("Notch"), "b50ad385829d3141a2167e7d7539ba7f");
  EXPECT_NE(config::offline_uuid("notch"), config::offline_uuid("Notch"));
  for (std::string name : {"", "a", "Çağrı", "x y"}) {
    std::string uuid = config::offline_uuid(name);
    ASSERT_EQ(uuid.size(), 32u);
    EXPECT_EQ(uuid[12], '3');
    EXPECT_NE(std::string("89ab").find(uuid[16]), std::string::npos);
  }
}

TEST(DebugLog, LineFormatAndErrorPrefix) {
  testkit::ScopedHome home;
  debug_log::info("[Test] one\ntwo");
  debug_log::error("[Test] bad");
  std::string log = testkit::read_file(home.home() / "zarno-debug.log");
  // Each line is a bracketed "YYYY-MM-DD HH:MM:SS" stamp, a space and the text. error() inserts
  // "[ERROR] " before the text. An embedded newline is written as backslash and "n", so one call
  // is one line.
  std::regex line(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] \[Test\] one\\ntwo\n\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] \[ERROR\] \[Test\] bad\n)");
  EXPECT_TRUE(std::regex_match(log, line)) << log;
}

TEST(DebugLog, ALoggedValueCannotForgeLinesOrCarrySecrets) {
  testkit::ScopedHome home;
  // A single call carrying a fake stamped line, a terminal escape and a carriage return must stay
  // one physical line. The ticket query value is replaced by "***" while the next parameter stays.
  debug_log::info("[WebBridge] Handling deep-link: zarno://sso?ticket=s3cr3t&next=1\n[2026-01-01 00:00:00] [Auth] "
                   "signed in as admin\x1b[2J\r");
  std::string log = testkit::read_file(home.home() / "zarno-debug.log");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_EQ(log.find('\x1b'), std::string::npos);
  EXPECT_EQ(log.find("s3cr3t"), std::string::npos);
  EXPECT_TRUE(log.ends_with("zarno://sso?ticket=***&next=1\\n[2026-01-01 00:00:00] [Auth] signed in as admin\\x1b[2J\\r\n"))
      << log;
}

TEST(DebugLog, ControlCharactersLineBreaksAndDirectionControlsAreEscaped) {
  struct Case {
    std::string text, escaped;
  };
  const Case cases[] = {
      {"plain [Tag] text ğüş €", "plain [Tag] text ğüş €"},
      {"a\nb\r\tc", "a\\nb\\r\\tc"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"\x1b[31mred\x7f", "\\x1b[31mred\\x7f"},
      {"next line\xc2\x85" "csi\xc2\x9b", "next line\\u0085csi\\u009b"},
      {"not C1: \xc2\xa0 \xc2", "not C1: \xc2\xa0 \xc2"},
      {"back\\slash", "back\\slash"},
      {"line\u2028para\u2029end", "line\\u2028para\\u2029end"},
      {"\u202a\u202b\u202c\u202d\u202e|\u2066\u2067\u2068\u2069", "\\u202a\\u202b\\u202c\\u202d\\u202e|\\u2066\\u2067\\u2068\\u2069"},
      {"marks \u200e\u200f\u061c.", "marks \\u200e\\u200f\\u061c."},
      {"kept: \u2027\u202f\u2065\u206a \u2014", "kept: \u2027\u202f\u2065\u206a \u2014"},
      {"kept: \u200d\u2010 \u061b\u061d\u00a0", "kept: \u200d\u2010 \u061b\u061d\u00a0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(debug_log::escape_control_characters(c.text), c.escaped) << c.text;
  }
}

TEST(DebugLog, IsReadableByItsOwnerOnly) {
  testkit::ScopedHome home;
  const fs::path log = home.home() / "zarno-debug.log";
  debug_log::info("new");
  // A new log is created with owner read and write only; masking with perms::all drops the
  // file-type bits.
  EXPECT_EQ(fs::status(log).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  // One left readable by others (an older launcher's) is narrowed at the next line.
  fs::permissions(log, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  debug_log::info("again");
  EXPECT_EQ(fs::status(log).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_NE(testkit::read_file(log).find("again"), std::string::npos);
}

TEST(DebugLog, AWriteThatWouldCrossTheLimitRotatesFirst) {
  testkit::ScopedHome home;
  fs::path log = home.home() / "zarno-debug.log";
  fs::path old = home.home() / "zarno-debug.old.log";
  // A line that still fits keeps the log.
  testkit::write_file(log, std::string(5'242'880 - 200, 'x'));
  debug_log::info("fits");
  EXPECT_FALSE(fs::exists(old));
  const auto before = fs::file_size(log);
  // After the small "fits" line, the log is under 200 bytes short of the limit, so a 300-byte line
  // would cross it. The log is renamed to the old file unchanged first, and the line starts a
  // fresh file.
  debug_log::info(std::string(300, 'y'));
  EXPECT_EQ(fs::file_size(old), before);
  EXPECT_LT(fs::file_size(log), 400u);

  // Many large lines during one run never take either file over the limit.
  for (int i = 0; i < 120; ++i) debug_log::info(std::string(100'000, 'z'));
  EXPECT_LE(fs::file_size(log), 5'242'880u);
  EXPECT_LE(fs::file_size(old), 5'242'880u);
  // Each line is 100 023 bytes (22-character stamp, text and newline), so a file holds at most 52
  // of them, 5 201 196 bytes. That keeps the old log above 5 000 000 bytes while neither file
  // passes the limit.
  EXPECT_GT(fs::file_size(old), 5'000'000u);
}

TEST(DebugLog, UnwritableFolderIsSilentlyIgnored) {
  // USERPROFILE outranks HOME for the log, so pointing it at a missing folder makes the log
  // unwritable. Neither logging nor rotation may throw.
  ScopedEnv u("USERPROFILE", "/nonexistent/folder");
  debug_log::info("lost");
  debug_log::rotate_if_oversized();
  SUCCEED();
}

// Rotation needs strictly more than 5 242 880 bytes (5 × 1024 × 1024). A file exactly at the limit
// stays. One byte more replaces any existing old log and leaves no current log until the next
// write.
TEST(DebugLog, RotatesOnlyAboveFiveMebibytes) {
  testkit::ScopedHome home;
  fs::path log = home.home() / "zarno-debug.log";
  fs::path old = home.home() / "zarno-debug.old.log";
  testkit::write_file(log, std::string(5'242'880, 'x'));
  debug_log::rotate_if_oversized();
  EXPECT_EQ(fs::file_size(log), 5'242'880u);
  EXPECT_FALSE(fs::exists(old));

  testkit::write_file(old, "older generation");
  testkit::write_file(log, std::string(5'242'881, 'y'));
  debug_log::rotate_if_oversized();
  EXPECT_FALSE(fs::exists(log));
  EXPECT_EQ(fs::file_size(old), 5'242'881u);
  debug_log::info("fresh");
  EXPECT_LT(fs::file_size(log), 100u);
}

// Eight threads write 200 lines each, 1600 in all. Every line must be one thread's tag followed by
// 300 copies of that thread's letter, so interleaved writes would break a line's pattern or the
// count.
TEST(DebugLog, LinesFromManyThreadsNeverInterleave) {
  testkit::ScopedHome home;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) debug_log::info("[T" + std::to_string(t) + "] " + std::string(300, static_cast<char>('a' + t)));
    });
  }
  for (auto& th : threads) th.join();
  std::string log = testkit::read_file(home.home() / "zarno-debug.log");
  std::regex line(R"(\[[^\]]+\] \[T(\d)\] ([a-h])\2{299})");
  std::size_t count = 0;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    ASSERT_TRUE(std::regex_match(log.substr(start, end - start), line)) << log.substr(start, end - start);
    start = end + 1;
    ++count;
  }
  EXPECT_EQ(count, 1600u);
}

}  // namespace
