// The player profile, the server statistics route and the leaderboards against a seeded database with
// the game servers' tables in the shapes they are read in.
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

#include "server_api/embedded_server.h"
#include "server_api/leaderboards.h"
#include "server_api/player_profile.h"
#include "server_api/schema.h"
#include "server_api/server_stats_route.h"
#include "support/local_api_db.h"
#include "server_api/statistics_reads.h"
#include "support/scoped_clocks.h"
#include "support/test_db.h"
#include "support/test_support.h"

namespace {

using namespace std::chrono_literals;
using testkit::ScopedEnv;

// 2026-12-14 01:00:00 UTC
constexpr std::int64_t kNowMs = 1797210000000;

// Seed rows in the column shapes the routes read. The first user fills every web field, the second
// is both banned and HWID banned with NULLs elsewhere, and the third has only a role. Some login
// history and launcher log rows differ only in letter case from the stored user name, and the
// expected answers show they still match. The punishment rows are one active and unexpired at
// kNowMs, one active but already expired, and one inactive.
const char* const kSeed[] = {
    "INSERT INTO users (username, role, credits, is_banned, total_playtime_minutes, coins, role_expiry, "
    "is_hwid_banned, daily_reward_streak, profile_likes, profile_views) VALUES "
    "('Ali', 'VIP', 12.50, 0, 100, 5, '2027-01-01 00:00:00.500', 0, 3, 4, 9), "
    "('Banned', NULL, NULL, 1, 0, 0, NULL, 1, 0, 0, 0), ('Veli', 'Oyuncu', 1.00, 0, 0, 0, NULL, 0, 0, 0, 0)",

    "INSERT INTO survival_player_profiles (uuid, username, server_id, primary_group, rank_display, progression_rank, "
    "vip_tier, vip_expires_at, is_online, launcher_verified, last_world, balance_money, balance_shards, "
    "lifetime_worth, bounty_amount, survival_level, survival_xp, skill_average, skills_json, guild_name, guild_level, "
    "guild_role, pvp_kills, pvp_deaths, duel_elo, duel_seasonal_elo, duel_tier, duel_wins, duel_losses, "
    "playtime_minutes, mob_kills, blocks_broken, blocks_placed, updated_at) VALUES "
    "('u-ali', 'Ali', 'survival-1', 'vip', 'Şövalye', 'Kaşif', 'GOLD', 0, 1, 1, 'world_nether', 1500.5, 20, 3000, "
    "0, 12, 45.5, 3.25, '{\"mining\": 4}', NULL, NULL, NULL, 2, 3, 1200, 1100, 'Altın', 6, 2, 300, 50, 900, 800, "
    "1797200000000), "
    "('u-top', 'Zengin', 'survival-1', NULL, NULL, NULL, NULL, 0, 0, 0, NULL, 99999, 0, 0, 0, 1, 0, 0, 'not json', "
    "NULL, NULL, NULL, 0, 0, 1000, 1000, NULL, 0, 0, 10, 0, 0, 0, 0)",

    "INSERT INTO ostguild_guilds (name, tag, level, xp, kills, founder) VALUES "
    "('Kurtlar', 'KRT', 4, 5000, 12, 'u-veli'), ('Aslanlar', NULL, NULL, 9000, 30, 'u-ali'), "
    "('Kartallar', 'KRL', 2, 100, 2, NULL)",
    "INSERT INTO ostguild_members (uuid, name, guild_name, rank_name) VALUES "
    "('u-veli', 'Veli', 'Kurtlar', 'LEADER'), ('u-ali', 'Ali', 'Aslanlar', NULL)",

    "INSERT INTO survival_login_history (username, login_at, logout_at, duration_seconds, used_zarno_launcher, "
    "world_name, masked_ip, server_id) VALUES "
    "('Ali', 1797100000000, 1797103600000, 3600, 1, 'world', '85.1.*.*', 'survival-1'), "
    "('ali', 1797000000000, 1797000600000, 600, 0, NULL, NULL, 'SkyBlock')",
    "INSERT INTO launcher_logs (username, action, details, created_at) VALUES "
    "('Banned', 'login', 'x', '2026-12-01 10:00:00'), ('Banned', NULL, NULL, '2026-12-02 10:00:00'), "
    "('banned', 'logout', NULL, '2026-12-03 10:00:00')",

    "INSERT INTO survival_punishments (username, punishment_type, reason, staff_name, issued_at, expires_at, source, "
    "active) VALUES ('Ali', 'MUTE', 'Küfür', 'Mod', 1797000000000, 1797300000000, 'GAME', 1), "
    "('Ali', 'BAN', 'Eski', 'Mod', 1790000000000, 1790000001000, 'GAME', 1), "
    "('Ali', 'WARN', 'Kaldırıldı', 'Mod', 1796000000000, 0, 'GAME', 0)",

    "INSERT INTO server_player_stats (username, server_key, server_name, category, is_online, rank_display, "
    "last_world, balance_money, secondary_currency, secondary_label, level_value, level_label, kills, deaths, "
    "playtime_minutes, mob_kills, blocks_broken, blocks_placed, extra_json, updated_at) VALUES "
    "('Ali', 'skyblock-1', 'Ada Dünyası', 'skyblock', 0, ' ', 'islands', 250, 4.5, 'Ada Coin', 7, '', 1, 0, 400, "
    "12, 30, 40, '{\"islandLevel\": 7}', 1797190000000), "
    "('Ali', 'Lobby', '', '', 1, '', 'hub', 0, 0, '', 0, '', 0, 0, 5, 0, 0, 0, NULL, 1797180000000)",
};

// Splits a SQL script into statements line by line. Lines starting with "--" are dropped, and the
// others pile up with their newline. A statement ends at a line whose last character is ';', so a
// semicolon in mid-line never splits. Trailing text with no closing ';' is never returned.
// Example: "CREATE TABLE a (\n x INT\n);" gives one three-line statement.
std::vector<std::string> script_statements(const std::string& script) {
  std::vector<std::string> statements;
  std::string current;
  std::istringstream in(script);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("--")) continue;
    current += line + "\n";
    if (!line.empty() && line.back() == ';') {
      statements.push_back(current);
      current.clear();
    }
  }
  return statements;
}

// The launcher's own tables, the game servers' tables beside them, and the seed rows; the launcher pool
// and the answer caches start from nothing.
struct StatisticsDatabase : ::testing::Test {
  testkit::ScopedHome home;
  testkit::ScopedDatabase db;
  // DB_NAME points the launcher pool at this test's own database. As a member it is already set
  // when SetUp resets the pool and builds the schema.
  ScopedEnv name{"DB_NAME", db.name()};
  ScopedEnv ssl{"DB_SSL", "false"};
  // The wall clock is pinned at kNowMs, so fetchedAt values, expiry checks and cache ages can be
  // compared exactly. Tests move it forward with advance().
  testkit::ScopedClocks clock{clocks::WallTime(std::chrono::milliseconds(kNowMs))};

  // The order matters. Pool and caches are reset first so that nothing from an earlier test
  // survives. Then come the launcher schema and the game servers' tables from the fixture script,
  // and last the seed rows, which need both.
  void SetUp() override {
    database::reset_launcher_pool_for_tests();
    server_api::clear_statistics_caches_for_tests();
    server_api::init_database_schema();
    for (const auto& statement : script_statements(testkit::read_file(testkit::fixture_path("statistics-tables.sql")))) {
      db.run(statement);
    }
    for (const char* statement : kSeed) db.run(statement);
  }
  // Repeats the resets so that pooled connections and cached answers tied to this test's database
  // do not reach the next test.
  void TearDown() override {
    database::reset_launcher_pool_for_tests();
    server_api::clear_statistics_caches_for_tests();
  }

  // Calls the profile route directly, without HTTP. A status other than 200 is recorded as a
  // failure, but the body is still returned for the checks that follow.
  static Json profile(std::string_view name, bool force = false) {
    auto [status, body] = server_api::route_survival_profile(name, force);
    EXPECT_EQ(status, 200) << body.dump();
    return body;
  }
};

TEST_F(StatisticsDatabase, ProfileOfASeededPlayer) {
  // Surrounding spaces and lower case still find the stored user, and the answer carries the
  // stored spelling.
  Json ali = profile(" ali ");
  EXPECT_EQ(ali["success"], true);
  EXPECT_EQ(ali["dbConnected"], true);
  EXPECT_EQ(ali["synced"], true);
  EXPECT_EQ(ali["username"], "Ali");
  EXPECT_EQ(ali["fetchedAt"], kNowMs);
  // The role expiry is a fractional time: UNIX_TIMESTAMP() * 1000 comes as a decimal with a fraction.
  EXPECT_EQ(ali["web"], (Json{{"credits", "12.50"},
                              {"rawCredits", 12.5},
                              {"coins", 5},
                              {"role", "VIP"},
                              {"roleExpiryAt", 1798761600500},
                              {"isBanned", false},
                              {"launcherPlaytimeMinutes", 100},
                              {"dailyStreak", 3},
                              {"profileLikes", 4},
                              {"profileViews", 9}}));
  const Json& survival = ali["survival"];
  EXPECT_EQ(survival["uuid"], "u-ali");
  EXPECT_EQ(survival["rankDisplay"], "Şövalye");
  EXPECT_EQ(survival["vipExpiresAt"], 1798761600500);  // none of its own: the role's expiry
  EXPECT_EQ(survival["online"], true);
  EXPECT_EQ(survival["balanceMoney"], 1500.5);
  EXPECT_EQ(survival["survivalLevel"], 12);
  EXPECT_EQ(survival["skills"], (Json{{"mining", 4}}));
  // Two kills over three deaths is 0.666..., which appears rounded to two decimals.
  EXPECT_EQ(survival["pvpKd"], 0.67);
  EXPECT_EQ(survival["duelTier"], "Altın");
  // A NULL guild of its own takes the guild table's, whose NULL level and role have defaults.
  EXPECT_EQ(survival["guildName"], "Aslanlar");
  // The guild row's NULL level is reported as 1, and the member row's NULL rank as MEMBER.
  EXPECT_EQ(survival["guildLevel"], 1);
  EXPECT_EQ(survival["guildRole"], "MEMBER");
  EXPECT_EQ(survival["guildXp"], 9000);
  EXPECT_EQ(survival["guildTag"], "");

  // Both sessions are listed, although the second is stored under the lower-case name. Its NULL
  // world and IP become empty strings, and the launcher flag becomes a boolean.
  EXPECT_EQ(ali["loginHistory"],
            (Json{{{"loginAt", 1797100000000}, {"logoutAt", 1797103600000}, {"durationSeconds", 3600},
                   {"usedZarnoLauncher", true}, {"worldName", "world"}, {"maskedIp", "85.1.*.*"},
                   {"serverId", "survival-1"}},
                  {{"loginAt", 1797000000000}, {"logoutAt", 1797000600000}, {"durationSeconds", 600},
                   {"usedZarnoLauncher", false}, {"worldName", ""}, {"maskedIp", ""}, {"serverId", "SkyBlock"}}}));
  // Only the active punishment that has not expired.
  EXPECT_EQ(ali["punishments"],
            (Json{{{"type", "MUTE"}, {"reason", "Küfür"}, {"staff", "Mod"}, {"issuedAt", 1797000000000},
                   {"expiresAt", 1797300000000}, {"source", "GAME"}, {"active", true}}}));

  // Six realms: the five that the answer without a database also has, plus one for the 'Lobby'
  // row. That realm's key comes out lower-cased, as 'lobby'.
  const Json& realms = ali["serverStats"];
  ASSERT_EQ(realms.size(), 6u);
  // Session counts come from login history by server id. 'survival-1' and 'SkyBlock' each count
  // once, despite the different case.
  EXPECT_EQ(realms[0]["sessionCount"], 1);
  EXPECT_EQ(realms[1]["sessionCount"], 1);
  EXPECT_EQ(realms[1]["name"], "Ada Dünyası");
  EXPECT_EQ(realms[1]["extra"], (Json{{"islandLevel", 7}}));
  EXPECT_EQ(realms[2]["derivedFromSurvival"], true);
  EXPECT_EQ(realms[5]["key"], "lobby");
  // Survival is reported as the online realm, although the Lobby row is marked online too.
  EXPECT_EQ(ali["serverSummary"]["onlineServerKey"], "survival");
  // Skyblock's 400 minutes beat survival's 300.
  EXPECT_EQ(ali["serverSummary"]["mostPlayedKey"], "skyblock");
  // 705 = 300 survival + 400 skyblock + 5 lobby minutes.
  EXPECT_EQ(ali["serverSummary"]["totalPlaytimeMinutes"], 705);
}

TEST_F(StatisticsDatabase, ProfilesWithoutRowsBannedAccountsAndGuildsAlone) {
  // A name with no rows anywhere still answers 200: connected but not synced, with default web
  // fields and empty lists.
  Json bare = profile("Yeni");
  EXPECT_EQ(bare["dbConnected"], true);
  EXPECT_EQ(bare["synced"], false);
  EXPECT_EQ(bare["username"], "Yeni");
  EXPECT_EQ(bare["survival"], nullptr);
  EXPECT_EQ(bare["web"]["credits"], "0.00");
  EXPECT_EQ(bare["web"]["role"], "Oyuncu");
  EXPECT_EQ(bare["loginHistory"], Json::array());
  EXPECT_EQ(bare["punishments"], Json::array());
  EXPECT_EQ(bare["serverSummary"]["syncedServers"], 0);

  // Both flags: only the HWID ban. No game logins: the launcher's own log, newest first.
  Json banned = profile("banned");
  EXPECT_EQ(banned["username"], "Banned");
  EXPECT_EQ(banned["web"]["role"], "Oyuncu");
  EXPECT_EQ(banned["web"]["isBanned"], true);
  ASSERT_EQ(banned["punishments"].size(), 1u);
  EXPECT_EQ(banned["punishments"][0]["type"], "HWID_BAN");
  EXPECT_EQ(banned["punishments"][0]["reason"], "Donanım (HWID) kısıtlaması aktif.");
  // All three launcher log rows are listed, including the one stored in lower case.
  ASSERT_EQ(banned["loginHistory"].size(), 3u);
  // The newest log row becomes an entry with its created_at as both login and logout time and a
  // duration of 0. Its action 'logout' fills worldName, and serverId is 'launcher'.
  EXPECT_EQ(banned["loginHistory"][0],
            (Json{{"loginAt", 1796292000000}, {"logoutAt", 1796292000000}, {"durationSeconds", 0},
                  {"usedZarnoLauncher", true}, {"worldName", "logout"}, {"maskedIp", ""}, {"serverId", "launcher"}}));
  // The middle row's NULL action becomes an empty world name.
  EXPECT_EQ(banned["loginHistory"][1]["worldName"], "");
  // Launcher log entries add no sessions to the first realm.
  EXPECT_EQ(banned["serverStats"][0]["sessionCount"], 0);

  // With only is_banned left set, the punishment becomes a launcher ban. force=true is needed
  // because the earlier call cached an answer under the same case-folded name.
  db.run("UPDATE users SET is_hwid_banned = 0 WHERE username = 'Banned'");
  EXPECT_EQ(profile("Banned", true)["punishments"][0]["type"], "LAUNCHER_BAN");

  // This user has a users row and a guild membership but no survival profile row.
  Json veli = profile("Veli");
  EXPECT_EQ(veli["synced"], false);
  // The survival object then holds only guild fields. The member row supplies the name and the
  // LEADER rank, and the guild row supplies level, xp, kills and tag.
  EXPECT_EQ(veli["survival"], (Json{{"guildName", "Kurtlar"}, {"guildLevel", 4}, {"guildRole", "LEADER"},
                                    {"guildXp", 5000}, {"guildKills", 12}, {"guildTag", "KRT"}}));
  EXPECT_EQ(veli["serverStats"][0]["synced"], false);  // a guild alone is no survival row
}

TEST_F(StatisticsDatabase, ProfileNamesAreTrimmedAndUpTo32Bytes) {
  const Json refused = {{"success", false}, {"message", "Geçersiz kullanıcı adı."}};
  // 33 bytes is one over the limit.
  EXPECT_EQ(server_api::route_survival_profile(std::string(33, 'a'), false), std::make_pair(std::uint16_t{400}, refused));
  // A whitespace-only name trims to empty and is refused with the same body.
  EXPECT_EQ(server_api::route_survival_profile(" \t ", false), std::make_pair(std::uint16_t{400}, refused));
  // 32 bytes after trimming is accepted, and the stored name is the trimmed one.
  EXPECT_EQ(profile(" " + std::string(32, 'a') + " ")["username"], std::string(32, 'a'));
}

TEST_F(StatisticsDatabase, ProfileIsCachedForJustUnder30SecondsAndForceRefreshesIt) {
  const Json first = profile("Ali");
  // 29999 ms is still inside the 30-second lifetime, so the coin change made next must not show.
  clock.advance(29999ms);
  db.run("UPDATE users SET coins = 77 WHERE username = 'Ali'");
  EXPECT_EQ(profile("  ALI"), first);  // one entry for every spelling of the name
  // At exactly 30000 ms the entry is stale. The route reads again, so fetchedAt moves by 30000 and
  // the new coin count appears.
  clock.advance(1ms);
  Json expired = profile("ali");
  EXPECT_EQ(expired["fetchedAt"], kNowMs + 30000);
  EXPECT_EQ(expired["web"]["coins"], 77);

  clock.advance(1s);
  db.run("UPDATE users SET coins = 78 WHERE username = 'Ali'");
  // force skips the still-fresh cached entry and reads the database again.
  Json forced = profile("Ali", true);
  EXPECT_EQ(forced["web"]["coins"], 78);
  clock.advance(1s);
  EXPECT_EQ(profile("Ali"), forced);  // the forced answer was stored
  // The statistics route reads the same entry.
  EXPECT_EQ(server_api::route_profile_server_stats("ali", false).second["fetchedAt"], forced["fetchedAt"]);
}

TEST_F(StatisticsDatabase, AnAnswerWithAFailedStatementIsNotCached) {
  // Dropping this column makes only the punishment query fail, while every other query still runs.
  db.run("ALTER TABLE survival_punishments DROP COLUMN reason");
  Json first = profile("Ali");
  EXPECT_EQ(first["dbConnected"], true);
  EXPECT_EQ(first["punishments"], Json::array());  // counted as no rows; the rest is read
  EXPECT_EQ(first["web"]["coins"], 5);
  clock.advance(1s);
  // A second later fetchedAt has moved, so the partial answer was read again rather than served
  // from the cache.
  EXPECT_EQ(profile("Ali")["fetchedAt"], kNowMs + 1000);
  EXPECT_EQ(server_api::survival_profile_cache().size(), 0u);

  // The guild XP board is read and cached before the stored leaderboard table loses a column.
  auto [status, board] = server_api::route_survival_leaderboards("guild_xp", std::nullopt, false);
  db.run("ALTER TABLE survival_leaderboards DROP COLUMN owner_name");
  // The three seeded guilds.
  EXPECT_EQ(board["entries"].size(), 3u);
  EXPECT_EQ(server_api::survival_lb_cache().size(), 1u);
  // This category meets the broken stored table. The guild table still fills the entries, but the
  // answer is not cached, so the cache keeps only the first board.
  auto [again_status, again] = server_api::route_survival_leaderboards("guild_kills", std::nullopt, false);
  EXPECT_EQ(again["entries"].size(), 3u);  // the guild table still answers
  EXPECT_EQ(server_api::survival_lb_cache().size(), 1u);
}

// A launcher-only database (as the one scripts/run starts) has none of the game servers' tables: that
// lasts, so the answers without them are kept like complete ones.
TEST_F(StatisticsDatabase, AnswersWithoutTheGameServersTablesAreCached) {
  // Every game-server table goes except server_player_stats, which the profile still reads.
  for (const char* table : {"survival_player_profiles", "survival_login_history", "survival_punishments",
                            "survival_leaderboards", "ostguild_guilds", "ostguild_members"}) {
    db.run(std::string("DROP TABLE ") + table);
  }
  Json first = profile("Ali");
  EXPECT_EQ(first["punishments"], Json::array());
  clock.advance(1s);
  // fetchedAt is unchanged a second later, so this answer came from the cache.
  EXPECT_EQ(profile("Ali")["fetchedAt"], kNowMs);
  EXPECT_EQ(server_api::survival_profile_cache().size(), 1u);

  auto [status, board] = server_api::route_survival_leaderboards("guild_xp", std::nullopt, false);
  EXPECT_EQ(board["entries"], Json::array());
  EXPECT_EQ(server_api::survival_lb_cache().size(), 1u);
  clock.advance(1s);
  // An equal updatedAt shows the second call was served from the cached board.
  EXPECT_EQ(server_api::route_survival_leaderboards("guild_xp", std::nullopt, false).second["updatedAt"],
            board["updatedAt"]);
}

TEST_F(StatisticsDatabase, WithoutADatabaseAnswersAreBuiltFromNothingAndNotCached) {
  // Points the launcher settings at port 1 on the loopback address, where the test expects no
  // database to answer.
  ScopedEnv host("DB_HOST", "127.0.0.1");
  ScopedEnv port("DB_PORT", "1");
  // The pool is reset after the variables change so that it is rebuilt from them.
  database::reset_launcher_pool_for_tests();
  // Two rounds, so an answer kept from the first round would show up in the second.
  for (int call = 0; call < 2; ++call) {
    Json answer = profile("Ali");
    EXPECT_EQ(answer["dbConnected"], false);
    EXPECT_EQ(answer["username"], "Ali");
    EXPECT_EQ(answer["survival"], nullptr);
    // Five realms, one fewer than with the seeded database, which adds the Lobby row's realm.
    EXPECT_EQ(answer["serverStats"].size(), 5u);
    auto [status, board] = server_api::route_survival_leaderboards("money", "Ali", false);
    EXPECT_EQ(board, (Json{{"success", true}, {"dbConnected", false}, {"category", "money"},
                           {"entries", Json::array()}, {"myRank", nullptr}, {"updatedAt", 0}}));
  }
  EXPECT_EQ(server_api::survival_profile_cache().size(), 0u);
  EXPECT_EQ(server_api::survival_lb_cache().size(), 0u);
}

// The answer of the route for a known player, checked by hand value by value against the seed.
TEST_F(StatisticsDatabase, ServerStatisticsRouteAnswersTheRealmsInItsKeyOrder) {
  // Opens a session for the seeded player whose name the requests below ask for.
  testkit::sign_in("Ali");
  // The server is started with port 0, and the port it listens on is read back from port->api. The
  // page and window callbacks do nothing here.
  auto port = server_api::start_embedded_server_on(0, DiscordRpcHandle::start(), [](const std::string&, const Json&) {},
                                                   [](WindowAction) {}, make_running_game_slot());
  ASSERT_TRUE(port);
  httplib::Client client("127.0.0.1", port->api);
  // The name carries an encoded leading space and force is upper case; both are accepted.
  auto answer = client.Get("/api/profile/server-stats?username=%20Ali&force=TRUE");
  auto profile = client.Get("/api/survival/profile?username=ali");
  auto board = client.Get("/api/survival/leaderboards?category=pvp&username=Ali");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  // The fixture is parsed keeping its key order and dumped again. The byte comparison therefore
  // checks the realm order as well as the values.
  auto expected = json_io::parse_lenient_ordered(testkit::read_file(testkit::fixture_path("server-stats-ali.json")));
  ASSERT_TRUE(expected);
  EXPECT_EQ(answer->body, json_io::dump(*expected));

  ASSERT_TRUE(profile && board);
  EXPECT_EQ(profile->status, 200);
  EXPECT_EQ(Json::parse(profile->body)["web"]["role"], "VIP");
  EXPECT_EQ(board->status, 200);
  // 'pvp' is answered under the category player_kills.
  EXPECT_EQ(Json::parse(board->body)["category"], "player_kills");
  // No board is stored, so the rank is counted live: the seeded player's 2 kills beat 0.
  EXPECT_EQ(Json::parse(board->body)["myRank"], 1);
}

TEST_F(StatisticsDatabase, LeaderboardsFromTheStoredBoard) {
  db.run("INSERT INTO survival_leaderboards (category, rank_pos, entry_name, owner_name, raw_value, formatted_value, "
         "updated_at) VALUES ('money', 1, 'Zengin', NULL, 99999, '99.999 ₺', 50), "
         "('money', 2, 'Ada A', 'ali', 2000, '2.000 ₺', 70), ('money', 3, 'ALI', '', 1500.5, '1.500 ₺', 60), "
         "('money', 4, 'Ada B', 'Veli', 10, '10 ₺', 0), ('playtime', 1, 'Ali', NULL, 300, '5 saat', 10)");
  // The category is trimmed and lower-cased before lookup.
  auto [status, money] = server_api::route_survival_leaderboards(" Money ", "Ali", false);
  EXPECT_EQ(status, 200);
  EXPECT_EQ(money["category"], "money");
  ASSERT_EQ(money["entries"].size(), 4u);
  // A NULL owner becomes an empty string, and the raw value becomes a double.
  EXPECT_EQ(money["entries"][0], (Json{{"rank", 1}, {"name", "Zengin"}, {"owner", ""}, {"rawValue", 99999.0},
                                       {"formatted", "99.999 ₺"}}));
  EXPECT_EQ(money["myRank"], 3);  // owner of rank 2 and named at rank 3: the last match wins
  // The newest updated_at among the money rows: 70 over 50, 60 and 0.
  EXPECT_EQ(money["updatedAt"], 70);

  auto [owner_status, owned] = server_api::route_survival_leaderboards("money", "veli", false);
  EXPECT_EQ(owned["myRank"], 4);  // named only as the owner

  // An unknown category falls back to money. Without a name, no rank is looked up.
  auto [nameless_status, nameless] = server_api::route_survival_leaderboards("whatever", std::nullopt, false);
  EXPECT_EQ(nameless["category"], "money");
  EXPECT_EQ(nameless["myRank"], nullptr);
  EXPECT_EQ(server_api::survival_lb_cache().size(), 3u);  // "money:ali", "money:veli", "money:"
  // An upper-case category with a lower-case name maps to the existing 'money:ali' key, so nothing
  // new is cached.
  server_api::route_survival_leaderboards("MONEY", "ali", false);
  EXPECT_EQ(server_api::survival_lb_cache().size(), 3u);
}

TEST_F(StatisticsDatabase, LeaderboardRanksCountedLiveAndGuildBoards) {
  // Nothing stored: the player's place is counted on the category's column.
  auto [s1, money] = server_api::route_survival_leaderboards("money", "Zengin", false);
  EXPECT_EQ(money["entries"], Json::array());
  EXPECT_EQ(money["myRank"], 1);
  auto [s2, second] = server_api::route_survival_leaderboards("money", "ali", false);
  // 1500.5 comes second to 99999.
  EXPECT_EQ(second["myRank"], 2);
  // 'PVP' maps to player_kills. With 0 kills against the other profile's 2, the rank is 2.
  auto [s3, kills] = server_api::route_survival_leaderboards("PVP", "Zengin", false);
  EXPECT_EQ(kills["category"], "player_kills");
  EXPECT_EQ(kills["myRank"], 2);
  // A name with no profile row gets no rank.
  auto [s4, stranger] = server_api::route_survival_leaderboards("money", "Yeni", false);
  EXPECT_EQ(stranger["myRank"], nullptr);

  // The guild board is ordered by kills: 30, 12, 2. The owner is the founder's name from the
  // member table, and a NULL founder gives an empty string.
  auto [s5, guilds] = server_api::route_survival_leaderboards("guild_kills", "veli", false);
  EXPECT_EQ(guilds["entries"],
            (Json{{{"rank", 1}, {"name", "Aslanlar"}, {"owner", "Ali"}, {"rawValue", 30.0}, {"formatted", "30 Kill"}},
                  {{"rank", 2}, {"name", "Kurtlar"}, {"owner", "Veli"}, {"rawValue", 12.0}, {"formatted", "12 Kill"}},
                  {{"rank", 3}, {"name", "Kartallar"}, {"owner", ""}, {"rawValue", 2.0}, {"formatted", "2 Kill"}}}));
  // This player founded and belongs to the second guild.
  EXPECT_EQ(guilds["myRank"], 2);
  // Guild rows carry no update time, so updatedAt is 0.
  EXPECT_EQ(guilds["updatedAt"], 0);
  auto [s6, xp] = server_api::route_survival_leaderboards("guild_xp", "Zengin", false);
  // XP values get an "XP" suffix, as kills get "Kill".
  EXPECT_EQ(xp["entries"][0]["formatted"], "9000 XP");
  EXPECT_EQ(xp["myRank"], nullptr);  // founded none, and guild boards count no rank
}

}  // namespace
