/*
 * Tests play-time statistics. record_game_start_for opens a session, counts it and writes
 * play-stats.json under the data root; record_game_stop closes the session and adds its minutes.
 * load_play_stats reads the file strictly, and get_play_stats_snapshot adds a version ranking and
 * the live session. testkit::ScopedClocks fixes the wall and steady clocks at a local time and
 * lets tests advance both or jump only the wall clock, so durations and timestamps are exact.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "core/config_play_stats.h"
#include "support/scoped_clocks.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class PlayStatsTest : public ::testing::Test {
 protected:
  // Runs after the fixture's home and clocks are built, so any write from this stop lands in this
  // test's own home.
  void SetUp() override { config::record_game_stop(); }  // no session left from an earlier test
  fs::path stats_file() const { return home.data_root() / "play-stats.json"; }
  OrderedJson file() const { return OrderedJson::parse(testkit::read_file(stats_file())); }

  testkit::ScopedHome home;
  testkit::ScopedClocks clock{testkit::local_time(2026, 3, 14, 21, 5)};
};

TEST_F(PlayStatsTest, SessionMinutesRoundToTheNearestAndAtLeastOne) {
  struct Case {
    std::chrono::milliseconds played;
    std::uint64_t minutes;
  };
  std::uint64_t total = 0;
  // Minutes round half up with a floor of one. 29 s gives 1, 89 999 ms (1.49 min) gives 1, 90 000
  // ms gives 2, 150 000 ms gives 3, and a zero-length session still counts 1. The newest session
  // is at index 0, and the totals reach 8.
  for (const Case& c : {Case{29s, 1}, Case{89'999ms, 1}, Case{90'000ms, 2}, Case{150'000ms, 3}, Case{0ms, 1}}) {
    config::record_game_start_for("inst", "Sürüm");
    clock.advance(c.played);
    config::record_game_stop();
    total += c.minutes;
    EXPECT_EQ(file()["recentSessions"][0]["durationMinutes"], c.minutes) << c.played.count();
    EXPECT_EQ(file()["totalPlaytimeMinutes"], total);
    EXPECT_EQ(file()["versionStats"]["inst"]["totalMinutes"], total);
  }
}

TEST_F(PlayStatsTest, PlayTimeFollowsTheSteadyClockNotWallJumps) {
  config::record_game_start_for("inst", "V");
  clock.jump_wall(-std::chrono::hours(5));  // the user turns the clock back
  clock.advance(10min);
  config::record_game_stop();
  // Duration comes from the steady clock, so the five-hour wall jump neither adds nor removes
  // time.
  EXPECT_EQ(file()["totalPlaytimeMinutes"], 10);
}

TEST_F(PlayStatsTest, FileLayoutAfterOneSession) {
  config::record_game_start_for("  1.21.4-Fabric-u1 ", " Benim Dünyam ");
  clock.advance(3min);
  config::record_game_stop();
  // This is the exact file text: insertion-ordered keys, two-space indent, no trailing newline and
  // day.month.year dates. Id and name are trimmed for storage, though the start log line keeps the
  // raw name. startedAt is the start time, while lastPlayedAt shows the stop time three minutes
  // later.
  std::string expected = R"({
  "totalPlaytimeMinutes": 3,
  "sessionsCount": 1,
  "activeDays": [
    "14.03.2026"
  ],
  "lastPlayedVersion": "Benim Dünyam",
  "versionStats": {
    "1.21.4-Fabric-u1": {
      "instanceId": "1.21.4-Fabric-u1",
      "versionName": "Benim Dünyam",
      "totalMinutes": 3,
      "sessionsCount": 1,
      "lastPlayedAt": "14.03.2026 21:08"
    }
  },
  "recentSessions": [
    {
      "instanceId": "1.21.4-Fabric-u1",
      "versionName": "Benim Dünyam",
      "startedAt": "14.03.2026 21:05",
      "durationMinutes": 3
    }
  ]
})";
  EXPECT_EQ(testkit::read_file(stats_file()), expected);
  std::string log = testkit::read_file(home.home() / "zarno-debug.log");
  EXPECT_NE(log.find("] [Play Stats] Game started ( Benim Dünyam ). Session incremented.\n"), std::string::npos) << log;
  EXPECT_NE(log.find("] [Play Stats] Game stopped (Benim Dünyam). Added 3 minutes to total play time.\n"), std::string::npos);
}

TEST_F(PlayStatsTest, BlankIdAndNameFallBackToDefaultAndKey) {
  // A blank id and an empty name stay empty in the live snapshot. When stored, the id falls back
  // to "default" and an empty name falls back to the id. The "x" case is read without a stop,
  // which shows that starting alone already writes the file.
  config::record_game_start_for("   ", "");
  Json snapshot = config::get_play_stats_snapshot();
  EXPECT_EQ(snapshot["liveSession"]["instanceId"], "");
  EXPECT_EQ(snapshot["liveSession"]["versionName"], "");
  config::record_game_stop();
  EXPECT_EQ(file()["lastPlayedVersion"], "default");
  EXPECT_EQ(file()["versionStats"]["default"]["versionName"], "default");
  EXPECT_EQ(file()["recentSessions"][0]["instanceId"], "default");

  config::record_game_start_for("x", " ");
  EXPECT_EQ(file()["versionStats"]["x"]["versionName"], "x");
}

TEST_F(PlayStatsTest, ActiveDaysGrowOncePerDay) {
  // Each start alone bumps sessionsCount. A second start on the same day adds no active day, and
  // one 25 hours later adds the next day. lastPlayedAt for "a" moves to its second start.
  config::record_game_start_for("a", "A");
  clock.advance(1h);
  config::record_game_start_for("a", "A");
  clock.advance(24h);
  config::record_game_start_for("b", "B");
  EXPECT_EQ(file()["activeDays"], OrderedJson({"14.03.2026", "15.03.2026"}));
  EXPECT_EQ(file()["sessionsCount"], 3);
  EXPECT_EQ(file()["versionStats"]["a"]["sessionsCount"], 2);
  EXPECT_EQ(file()["versionStats"]["a"]["lastPlayedAt"], "14.03.2026 22:05");
}

TEST_F(PlayStatsTest, RecentSessionsKeepTheNewestFifteen) {
  // Sixteen sessions leave fifteen, newest first, so i1 is the one dropped.
  for (int i = 1; i <= 16; ++i) {
    config::record_game_start_for("i" + std::to_string(i), "");
    clock.advance(1min);
    config::record_game_stop();
  }
  OrderedJson recent = file()["recentSessions"];
  ASSERT_EQ(recent.size(), 15u);
  EXPECT_EQ(recent.front()["instanceId"], "i16");
  EXPECT_EQ(recent.back()["instanceId"], "i2");
}

TEST_F(PlayStatsTest, StopWithoutStartChangesNothing) {
  // A stop with no open session writes nothing: first no file exists, then the file stays
  // byte-identical.
  config::record_game_stop();
  EXPECT_FALSE(fs::exists(stats_file()));
  config::record_game_start_for("a", "A");
  config::record_game_stop();
  std::string before = testkit::read_file(stats_file());
  config::record_game_stop();
  EXPECT_EQ(testkit::read_file(stats_file()), before);
}

TEST_F(PlayStatsTest, StrictReadRejectsTheWholeFileAndKeepsItAside) {
  struct Case {
    const char* what;
    std::string content;
  };
  // Any single bad value rejects the whole load: a fraction, a negative, a wrong type, null where
  // an array belongs, a repeated key even inside a record, truncation or a non-object root. The
  // load then returns defaults, and the next start counts from 1 while the damaged bytes are kept
  // in play-stats.json.bad.
  std::vector<Case> damaged = {
      {"fraction", R"({"totalPlaytimeMinutes": 12.5, "sessionsCount": 4})"},
      {"negative", R"({"sessionsCount": -1})"},
      {"string for a number", R"({"sessionsCount": "4"})"},
      {"null for an array", R"({"activeDays": null})"},
      {"repeated key", R"({"sessionsCount": 1, "sessionsCount": 2})"},
      {"repeated key in a record", R"({"versionStats": {"a": {"totalMinutes": 1, "totalMinutes": 1}}})"},
      {"wrong type in a session", R"({"recentSessions": [{"durationMinutes": true}]})"},
      {"truncated", R"({"sessionsCount": 4, "activeD)"},
      {"not an object", "[]"},
  };
  for (const Case& c : damaged) {
    testkit::write_file(stats_file(), c.content);
    EXPECT_EQ(config::play_stats_to_json(config::load_play_stats()), config::play_stats_to_json({})) << c.what;
    config::record_game_start_for("a", "A");
    EXPECT_EQ(file()["sessionsCount"], 1) << c.what;
    fs::path kept = home.data_root() / "play-stats.json.bad";
    EXPECT_EQ(testkit::read_file(kept), c.content) << c.what;
  }
}

TEST_F(PlayStatsTest, LenientAboutMissingAndUnknownKeys) {
  // Missing keys take defaults and unknown keys are ignored. A null optional string loads as an
  // empty optional, and a partial record keeps its defaults. Saving such data creates no .bad
  // file.
  testkit::write_file(stats_file(), R"({"sessionsCount": 4, "future": {"x": 1}, "lastPlayedVersion": null,
                                        "versionStats": {"a": {"totalMinutes": 7}}})");
  config::PlayStats stats = config::load_play_stats();
  EXPECT_EQ(stats.sessions_count, 4u);
  EXPECT_FALSE(stats.last_played_version.has_value());
  EXPECT_EQ(stats.version_stats["a"].total_minutes, 7u);
  EXPECT_EQ(stats.version_stats["a"].instance_id, "");
  config::save_play_stats(stats);
  EXPECT_FALSE(fs::exists(home.data_root() / "play-stats.json.bad"));
}

TEST_F(PlayStatsTest, SnapshotRanksVersionsAndShowsTheLiveSession) {
  config::PlayStats stats;
  // Ranking is by total minutes, then by session count: top (90) comes first, then many (30
  // minutes, 5 sessions) before few (30, 2).
  stats.version_stats["few"] = {"few", "Few", 30, 2, ""};
  stats.version_stats["many"] = {"many", "Many", 30, 5, ""};
  stats.version_stats["top"] = {"top", "Top", 90, 1, ""};
  config::save_play_stats(stats);

  Json snapshot = config::get_play_stats_snapshot();
  ASSERT_EQ(snapshot["topVersions"].size(), 3u);
  EXPECT_EQ(snapshot["topVersions"][0]["instanceId"], "top");
  EXPECT_EQ(snapshot["topVersions"][1]["instanceId"], "many");
  EXPECT_EQ(snapshot["topVersions"][2]["instanceId"], "few");
  EXPECT_TRUE(snapshot["liveSession"].is_null());
  EXPECT_TRUE(snapshot["lastPlayedVersion"].is_null());
  EXPECT_TRUE(snapshot["versionStats"].is_object());
  for (const char* key : {"totalPlaytimeMinutes", "sessionsCount", "activeDays", "recentSessions"}) {
    EXPECT_TRUE(snapshot.contains(key)) << key;
  }

  config::record_game_start_for(" live ", "Canlı");
  // The live session shows a trimmed id and the start time. elapsedMinutes floors, unlike the
  // rounded stored duration: 59 s shows 0 and 61 s shows 1.
  clock.advance(59s);
  EXPECT_EQ(config::get_play_stats_snapshot()["liveSession"],
            Json({{"instanceId", "live"}, {"versionName", "Canlı"}, {"startedAt", "14.03.2026 21:05"}, {"elapsedMinutes", 0}}));
  clock.advance(2s);
  EXPECT_EQ(config::get_play_stats_snapshot()["liveSession"]["elapsedMinutes"], 1);
  config::record_game_stop();
  EXPECT_TRUE(config::get_play_stats_snapshot()["liveSession"].is_null());
}

}  // namespace
