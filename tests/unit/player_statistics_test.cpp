// The realm catalogue, the server-key rule, the per-realm statistics bundle and the answer cache:
// everything of the player statistics that needs no database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/network_config.h"
#include "server_api/answer_cache.h"
#include "server_api/leaderboards.h"
#include "server_api/realm_catalogue.h"
#include "server_api/server_stats_bundle.h"
#include "server_api/statistics_reads.h"
#include "support/scoped_clocks.h"

namespace {

using server_api::ServerStatRow;
using namespace std::chrono_literals;

// Names are trimmed and lowercased, then tested against the rules in order, so "survival-duels"
// lands in survival. A name matching no rule keeps its own slug: each space or symbol becomes a
// hyphen ("Lobby #1" gives "lobby--1") and hyphens are stripped from both ends. A name with
// nothing left becomes "other".
TEST(ServerKey, FirstMatchingRuleGivesTheRealm) {
  const std::pair<const char*, const char*> cases[] = {
      {"  Survival-Games \t", "survival"}, {"survival-duels", "survival"}, {"SkyBlock 2", "skyblock"},
      {"sky", "skyblock"},                 {"Sky_Duel", "skyblock"},       {"sky-1", "skyblock"},
      {"skyline", "skyline"},              {"Sky Wars", "sky-wars"},       {"PvP Arena", "duels"},
      {"Duel", "duels"},                   {"Box", "boxpvp"},              {"box-pvp eu", "boxpvp"},
      {"BOXPVP", "boxpvp"},                {"boxing", "boxing"},           {"Towny-2", "towny"},
      {"Lobby #1", "lobby--1"},            {"Köy", "k-y"},                 {"--Hub--", "hub"},
      {"", "other"},                       {"   ", "other"},              {"#!?", "other"},
      {"Creative_1", "creative_1"},
  };
  for (const auto& [input, key] : cases) EXPECT_EQ(server_api::normalize_server_key(input), key) << input;
}

TEST(RealmCatalogue, FiveRealmsInOrderAndEntriesWithEveryDefault) {
  std::vector<std::string> keys;
  for (const auto& realm : server_api::realm_catalogue()) {
    keys.emplace_back(realm.key);
    // Every catalogue key is already in normalized form, so keys made by normalize_server_key can
    // match catalogue entries directly.
    EXPECT_EQ(server_api::normalize_server_key(realm.key), realm.key);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"survival", "skyblock", "duels", "boxpvp", "towny"}));

  Json duels = server_api::default_realm_entry("duels", "Düello & PvP", "Düello", "duels", "t", "Aktif Ödül",
                                               "Sezon ELO", "Oyuncu");
  // A default entry has 26 fields; the address comes from the network configuration, not from the
  // arguments.
  EXPECT_EQ(duels.size(), 26u);
  EXPECT_EQ(duels["key"], "duels");
  EXPECT_EQ(duels["category"], "duels");
  EXPECT_EQ(duels["serverAddress"], std::string(network_config::game_host()));
  EXPECT_EQ(duels["synced"], false);
  EXPECT_EQ(duels["extra"], Json::object());
  // Money, level and ratio are always written as floating-point numbers, the counters as integers.
  const std::string text = duels.dump();
  // Searching the dump text checks which values are written as floats, since 0 and 0.0 print
  // differently; the closing brace shows updatedAt is the last field written.
  for (const char* written : {"\"kd\":0.0", "\"balanceMoney\":0.0", "\"secondaryCurrency\":0.0", "\"levelValue\":0.0",
                              "\"kills\":0,", "\"sessionCount\":0,", "\"updatedAt\":0}"}) {
    EXPECT_NE(text.find(written), std::string::npos) << written;
  }
}

// With zero or negative deaths the ratio is the kills themselves. Otherwise kills over deaths is
// rounded to two decimals with halves going up: 1/8 = 0.125 becomes 0.13, and 10/3 becomes 3.33.
TEST(KillDeathRatio, TwoDecimalsOrTheKillsWithoutDeaths) {
  struct Case {
    std::int64_t kills, deaths;
    double ratio;
  };
  for (const Case& c : {Case{5, 0, 5.0}, Case{7, 2, 3.5}, Case{1, 3, 0.33}, Case{2, 3, 0.67}, Case{10, 3, 3.33},
                        Case{3, -1, 3.0}, Case{1, 8, 0.13}}) {
    EXPECT_DOUBLE_EQ(server_api::kill_death_ratio(c.kills, c.deaths), c.ratio) << c.kills << "/" << c.deaths;
  }
}

// Builds a row with only its key and playtime set; every other field keeps its default.
ServerStatRow row(std::string key, std::int64_t playtime = 0) {
  ServerStatRow r;
  r.server_key = std::move(key);
  r.playtime_minutes = playtime;
  return r;
}

// Finds an entry by key. Throwing makes a missing realm fail the test with its name instead of
// reading past the list.
const Json& realm(const server_api::ServerStatsBundle& bundle, const std::string& key) {
  for (const Json& entry : bundle.realms) {
    if (entry["key"] == key) return entry;
  }
  throw std::runtime_error("no realm " + key);
}

TEST(ServerStatsBundle, NothingKnownGivesTheCatalogueAndAnEmptySummary) {
  // With no profile, rows or logins, every catalogue realm appears unsynced, with zero sessions
  // and the fallback rank passed as the last argument.
  auto bundle = server_api::build_server_stats_bundle(nullptr, false, {}, Json::array(), "Oyuncu");
  ASSERT_EQ(bundle.realms.size(), 5u);
  for (const Json& entry : bundle.realms) {
    EXPECT_EQ(entry["synced"], false);
    EXPECT_EQ(entry["sessionCount"], 0);
    EXPECT_EQ(entry["rankDisplay"], "Oyuncu");
  }
  EXPECT_EQ(bundle.realms[2]["tagline"], "1v1 Sezonluk ELO, Sıralı Lig & PvP Arena");
  // The exact dump pins the summary's fields, their order and their kinds. overallKd is a float,
  // the two keys are null without data, and totalServers counts the five catalogue realms.
  EXPECT_EQ(bundle.summary.dump(),
            R"({"mostPlayedKey":null,"mostPlayedName":"","onlineServerKey":null,"onlineServerName":"","overallKd":0.0,)"
            R"("syncedServers":0,"totalBlocksBroken":0,"totalBlocksPlaced":0,"totalDeaths":0,"totalKills":0,)"
            R"("totalMobKills":0,"totalPlaytimeMinutes":0,"totalServers":5})");
}

TEST(ServerStatsBundle, AnEmptySurvivalProfileSyncsSurvivalAndDerivesTheDuels) {
  // An empty profile object with the flag true still counts as a survival profile. Survival is
  // synced with defaults such as lastWorld "world", and a duels entry is derived from it.
  auto bundle = server_api::build_server_stats_bundle(Json::object(), true, {}, Json::array(), "VIP");
  const Json& survival = realm(bundle, "survival");
  EXPECT_EQ(survival["synced"], true);
  EXPECT_EQ(survival["lastWorld"], "world");
  EXPECT_EQ(survival["rankDisplay"], "VIP");
  EXPECT_EQ(survival["extra"], (Json{{"progressionRank", ""}, {"vipTier", ""}, {"lifetimeWorth", 0.0},
                                     {"bountyAmount", 0.0}, {"skillAverage", 0.0}, {"guildName", ""},
                                     {"guildLevel", 0}, {"guildRole", ""}, {"claimsCount", 0},
                                     {"claimBlocksRemaining", 0}}));
  const Json& duels = realm(bundle, "duels");
  EXPECT_EQ(duels["synced"], true);
  EXPECT_EQ(duels["derivedFromSurvival"], true);
  EXPECT_EQ(duels["rankDisplay"], "Unranked");
  EXPECT_EQ(duels["lastWorld"], "Düello Arenası");
  // The derived duels level is the default ELO of 1000, written as a float; in extra the same
  // value appears twice, as integers.
  EXPECT_EQ(duels["levelValue"].dump(), "1000.0");
  EXPECT_EQ(duels["kd"].dump(), "0.0");
  EXPECT_EQ(duels["extra"]["duelElo"], 1000);
  EXPECT_EQ(duels["extra"]["duelSeasonalElo"], 1000);
  // The two synced realms are survival and the derived duels. With every playtime at zero,
  // survival, the first realm, is reported as most played.
  EXPECT_EQ(bundle.summary["syncedServers"], 2);
  EXPECT_EQ(bundle.summary["mostPlayedKey"], "survival");
  EXPECT_EQ(bundle.summary["mostPlayedName"], "Survival 26.2");
}

TEST(ServerStatsBundle, SurvivalValuesAreReadByKind) {
  Json profile = {{"survivalLevel", 12.5}, {"rankDisplay", ""}, {"lastWorld", ""}, {"pvpKills", 10},
                  {"pvpDeaths", 3},        {"online", true},    {"guildName", "Kurt"}, {"duelWins", 4},
                  {"duelLosses", 0},       {"bountyAmount", 7}, {"playtimeMinutes", 30}};
  auto bundle = server_api::build_server_stats_bundle(profile, true, {}, Json::array(), "Oyuncu");
  const Json& survival = realm(bundle, "survival");
  // Only whole numbers are taken for the level, so 12.5 falls back to 0.0, while 12 below gives
  // 12.0.
  EXPECT_EQ(survival["levelValue"].dump(), "0.0");  // a fraction is no integer
  // A blank rank falls back to the given default, but a blank lastWorld is kept as written.
  EXPECT_EQ(survival["rankDisplay"], "Oyuncu");
  EXPECT_EQ(survival["lastWorld"], "");
  EXPECT_EQ(survival["kd"], 3.33);
  EXPECT_EQ(survival["extra"]["guildName"], "Kurt");
  // The derived duels take their ratio from duelWins over duelLosses (4 over 0 gives 4.0) and
  // their secondary currency from the bounty.
  EXPECT_EQ(realm(bundle, "duels")["kd"].dump(), "4.0");
  EXPECT_EQ(realm(bundle, "duels")["secondaryCurrency"].dump(), "7.0");
  EXPECT_EQ(bundle.summary["onlineServerKey"], "survival");
  // The derived duel numbers stay out of the totals.
  EXPECT_EQ(bundle.summary["totalKills"], 10);
  EXPECT_EQ(bundle.summary["totalPlaytimeMinutes"], 30);

  profile["survivalLevel"] = 12;
  bundle = server_api::build_server_stats_bundle(profile, true, {}, Json::array(), "Oyuncu");
  EXPECT_EQ(realm(bundle, "survival")["levelValue"].dump(), "12.0");
}

TEST(ServerStatsBundle, LoginsAreCountedPerRealmSkippingTheLauncherLog) {
  Json logins = Json::array();
  // "survival-1" and "Survival" both normalise to survival and count twice; none of the other ids
  // adds to survival.
  for (const char* server : {"survival-1", "Survival", "launcher", "", "Lobby"}) logins.push_back({{"serverId", server}});
  logins.push_back({{"serverId", 5}});
  auto bundle = server_api::build_server_stats_bundle(nullptr, false, {}, logins, "Oyuncu");
  EXPECT_EQ(realm(bundle, "survival")["sessionCount"], 2);
  EXPECT_EQ(bundle.realms.size(), 5u);  // a login alone adds no realm
}

TEST(ServerStatsBundle, RowsOfNewRealmsAreAppendedWithFallbackTexts) {
  ServerStatRow lobby = row("Lobby");
  lobby.server_name = "  ";
  lobby.extra_json = Json::array({1});
  ServerStatRow pvp = row("Arena-less PvP world");
  // The key is replaced after row(), so the text passed there plays no part. The category is
  // trimmed and lowercased to "pvp".
  pvp.server_key = "kitpvp";
  pvp.category = "  PvP ";
  pvp.server_name = "Kit PvP";
  pvp.rank_display = "Savaşçı";
  pvp.kills = 7;
  pvp.deaths = 2;
  auto bundle = server_api::build_server_stats_bundle(nullptr, false, {lobby, pvp}, Json::array(), "Oyuncu");
  // Rows for keys outside the catalogue are appended after its five entries, in row order: lobby
  // at index 5 and the kit realm at 6.
  ASSERT_EQ(bundle.realms.size(), 7u);
  const Json& added = bundle.realms[5];
  EXPECT_EQ(added["key"], "lobby");
  EXPECT_EQ(added["name"], "Lobby");
  EXPECT_EQ(added["shortName"], "Lobby");
  EXPECT_EQ(added["category"], "lobby");
  // With a blank category the realm's key serves as category, and the tagline and labels take
  // fixed fallback texts.
  EXPECT_EQ(added["tagline"], "Canlı Senkronize Zarno Sunucusu");
  EXPECT_EQ(added["secondaryLabel"], "Bakiye");
  EXPECT_EQ(added["levelLabel"], "Seviye");
  EXPECT_EQ(added["rankDisplay"], "Oyuncu");
  EXPECT_EQ(added["synced"], true);
  EXPECT_EQ(added["extra"], Json::object());
  const Json& kit = bundle.realms[6];
  EXPECT_EQ(kit["category"], "pvp");
  EXPECT_EQ(kit["name"], "Kit PvP");
  EXPECT_EQ(kit["rankDisplay"], "Savaşçı");
  // 7 kills over 2 deaths gives 3.5; the overall ratio matches because this row holds the only
  // kills and deaths.
  EXPECT_EQ(kit["kd"], 3.5);
  EXPECT_EQ(bundle.summary["overallKd"], 3.5);
}

TEST(ServerStatsBundle, SurvivalProfileWinsOverASurvivalRowButGainsItsExtraKeys) {
  ServerStatRow survival_row = row("survival", 999);
  survival_row.extra_json = {{"guildName", "row"}, {"homes", 3}};
  // When a profile is given, its values win field by field. Keys of the row's extra that the
  // profile lacks, such as homes, are merged in.
  auto with_profile = server_api::build_server_stats_bundle(Json{{"guildName", "own"}, {"playtimeMinutes", 5}}, true,
                                                            {survival_row}, Json::array(), "Oyuncu");
  const Json& survival = realm(with_profile, "survival");
  EXPECT_EQ(survival["playtimeMinutes"], 5);
  EXPECT_EQ(survival["extra"]["guildName"], "own");
  EXPECT_EQ(survival["extra"]["homes"], 3);

  auto without_profile =
      server_api::build_server_stats_bundle(nullptr, false, {survival_row}, Json::array(), "Oyuncu");
  // Without a profile the row is used as it stands: 999 minutes, its extra unchanged, and no
  // derivation mark.
  EXPECT_EQ(realm(without_profile, "survival")["playtimeMinutes"], 999);
  EXPECT_EQ(realm(without_profile, "survival")["extra"], survival_row.extra_json);
  EXPECT_EQ(realm(without_profile, "survival")["derivedFromSurvival"], false);
}

TEST(ServerStatsBundle, ADuelsRowReplacesTheDerivedEntryAndCounts) {
  ServerStatRow duel_row = row("duels", 40);
  duel_row.kills = 9;
  // A null extra is not an object, so the derived extra with its ELO values is kept while the
  // row's counters replace the rest.
  duel_row.extra_json = nullptr;
  auto bundle = server_api::build_server_stats_bundle(Json::object(), true, {duel_row}, Json::array(), "Oyuncu");
  const Json& duels = realm(bundle, "duels");
  EXPECT_EQ(duels["derivedFromSurvival"], false);
  EXPECT_EQ(duels["kills"], 9);
  EXPECT_EQ(duels["extra"]["duelElo"], 1000);  // not an object: the derived extra stays
  // Unlike derived numbers, a real duels row counts toward the totals; its 40 minutes make duels
  // the most played, ahead of survival's 0.
  EXPECT_EQ(bundle.summary["totalKills"], 9);
  EXPECT_EQ(bundle.summary["mostPlayedKey"], "duels");
}

TEST(ServerStatsBundle, OfRowsOfOneRealmTheOldestLeavesItsNumbersAndTiesKeepTheEarlierRealm) {
  ServerStatRow newer = row("skyblock", 120);
  newer.server_name = "Yeni Ada";
  ServerStatRow older = row("SkyBlock-EU", 60);
  // Rows come newest first, and a later row of the same realm overwrites the numbers. So
  // "SkyBlock-EU" with 60 minutes replaces the 120, but its blank name does not replace "Yeni
  // Ada".
  auto bundle = server_api::build_server_stats_bundle(nullptr, false, {newer, older, row("towny", 60)},
                                                      Json::array(), "Oyuncu");
  EXPECT_EQ(realm(bundle, "skyblock")["playtimeMinutes"], 60);
  EXPECT_EQ(realm(bundle, "skyblock")["name"], "Yeni Ada");  // a blank name keeps the earlier one
  // skyblock and towny tie at 60 minutes, and the realm earlier in the catalogue wins.
  EXPECT_EQ(bundle.summary["mostPlayedKey"], "skyblock");
  EXPECT_EQ(bundle.summary["mostPlayedName"], "Yeni Ada");
  // The total is 60 + 60; the overwritten 120 is not counted.
  EXPECT_EQ(bundle.summary["totalPlaytimeMinutes"], 120);
}

// Input is trimmed and matched, in any letter case, against a fixed alias list. Anything else
// selects the money board: an empty string, text with SQL appended, even "pvp_kills".
TEST(LeaderboardCategory, AliasesMapToTheirBoardAndAnythingElseToMoney) {
  const std::pair<const char*, const char*> cases[] = {
      {" PVP ", "player_kills"},      {"kills", "player_kills"},       {"Elo", "duel_seasonal_elo"},
      {"duel", "duel_seasonal_elo"}, {"LEVEL", "survival_level"},     {"skills_power_level", "survival_level"},
      {"blocks", "blocks_broken"},    {"playtime", "playtime"},        {"guild_xp", "guild_xp"},
      {"Guild_Kills", "guild_kills"}, {"", "money"},                   {"balance_money; DROP", "money"},
      {"pvp_kills", "money"},
  };
  for (const auto& [input, category] : cases) {
    EXPECT_EQ(server_api::leaderboard_category(input).name, category) << input;
  }
  // The money board ranks by the balance_money column, while guild_xp has no rank column.
  EXPECT_EQ(server_api::leaderboard_category("money").rank_column, "balance_money");
  EXPECT_EQ(server_api::leaderboard_category("guild_xp").rank_column, "");
}

TEST(ForceFlag, OnlyOneOrTrueInAnyLetterCase) {
  const std::pair<const char*, bool> cases[] = {{"1", true},   {"true", true},   {"TrUe", true}, {" true", false},
                                                {"yes", false}, {"01", false},   {"", false},    {"false", false}};
  // Only the exact text "1", or "true" in any letter case, counts. There is no trimming, so "
  // true" is false, and a missing force key is false too.
  for (const auto& [value, force] : cases) EXPECT_EQ(server_api::force_flag({{"force", value}}), force) << value;
  EXPECT_FALSE(server_api::force_flag({}));
}

TEST(AnswerCache, ServesFor29WholeSecondsAndEmptiesAt65Entries) {
  testkit::ScopedClocks clock(testkit::local_time(2026, 12, 14, 1, 0));
  server_api::AnswerCache cache;
  cache.store("ali", Json{{"n", 1}});
  // An entry is served while it is younger than 30 seconds: at 29999 ms it is returned, and one
  // millisecond later it is stale.
  clock.advance(29999ms);
  ASSERT_TRUE(cache.lookup("ali"));
  EXPECT_EQ(*cache.lookup("ali"), (Json{{"n", 1}}));
  clock.advance(1ms);
  EXPECT_FALSE(cache.lookup("ali"));
  EXPECT_EQ(cache.size(), 1u);  // stale, but left in place
  // Storing again replaces the stale entry with a fresh time and value.
  cache.store("ali", Json{{"n", 2}});
  EXPECT_EQ(*cache.lookup("ali"), (Json{{"n", 2}}));

  // ali plus p1 to p64 makes 65 entries. Storing p64 at size 64 did not clear the map, so a store
  // clears it when it finds 65 or more entries.
  for (int i = 1; i < 65; ++i) cache.store("p" + std::to_string(i), Json(i));
  EXPECT_EQ(cache.size(), 65u);
  cache.store("ali", Json(0));  // even a key already present: the map is emptied first
  EXPECT_EQ(cache.size(), 1u);
}

}  // namespace
