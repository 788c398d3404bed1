/*
 * Builds a player's survival profile answer from several reads on one pooled launcher-database
 * connection: the launcher account, the survival profile row, guild membership, login history,
 * active punishments and per-server stat rows. Each reader fills a shared Profile that starts from
 * defaults, and a reader that gets no rows leaves its part as it was. Order matters: read_account
 * sets roleExpiryAt before read_survival uses it, and read_guild patches the survival object
 * afterwards. answer_of then prepends any ban entry, builds the server stats bundle and moves the
 * parts into the JSON, which shared_survival_profile caches by lower-cased name only when every
 * statement ran.
 */
#include "server_api/player_profile.h"

#include <optional>
#include <string>
#include <vector>

#include "common/text.h"
#include "server_api/db_helpers.h"
#include "server_api/server_stats_bundle.h"
#include "server_api/statistics_reads.h"

namespace server_api {

namespace {

// COALESCE turns missing coins, expiry, HWID flag, streak, likes and views into 0; role_expiry is
// converted to milliseconds, the unit now_millis also uses.
const char* const kAccountQuery =
    "SELECT username, role, credits, is_banned, total_playtime_minutes, COALESCE(coins, 0), "
    "COALESCE(UNIX_TIMESTAMP(role_expiry) * 1000, 0), COALESCE(is_hwid_banned, 0), "
    "COALESCE(daily_reward_streak, 0), COALESCE(profile_likes, 0), COALESCE(profile_views, 0) "
    "FROM users WHERE username = ? LIMIT 1";
// 41 columns that survival_object reads by position 0 to 40, so adding or reordering one means
// renumbering there.
const char* const kSurvivalQuery =
    "SELECT uuid, username, server_id, primary_group, rank_display, progression_rank, vip_tier, vip_expires_at, "
    "is_online, launcher_verified, last_world, balance_money, balance_shards, lifetime_worth, bounty_amount, "
    "survival_level, survival_xp, skill_average, skills_json, guild_name, guild_level, guild_role, claims_count, "
    "claim_blocks_remaining, nearest_claim_expire_at, pvp_kills, pvp_deaths, duel_elo, duel_seasonal_elo, "
    "duel_tier, duel_wins, duel_losses, duel_win_streak, duel_max_streak, playtime_minutes, mob_kills, "
    "blocks_broken, blocks_placed, last_login_at, last_logout_at, updated_at "
    "FROM survival_player_profiles WHERE username = ? LIMIT 1";
// Matches the member by m.name; level, rank, xp, kills and tag get defaults in the query ('MEMBER'
// for the rank), so read_guild sees no NULLs in them.
const char* const kGuildQuery =
    "SELECT g.name, COALESCE(g.level, 1), COALESCE(m.rank_name, 'MEMBER'), COALESCE(g.xp, 0), "
    "COALESCE(g.kills, 0), COALESCE(g.tag, '') FROM ostguild_members m JOIN ostguild_guilds g "
    "ON g.name = m.guild_name WHERE m.name = ? LIMIT 1";
// The 15 newest game-server sessions.
const char* const kLoginHistoryQuery =
    "SELECT login_at, logout_at, duration_seconds, used_zarno_launcher, world_name, masked_ip, server_id "
    "FROM survival_login_history WHERE username = ? ORDER BY login_at DESC LIMIT 15";
// Fallback for read_logins: the 10 newest launcher log entries, time in milliseconds.
const char* const kLauncherLogQuery =
    "SELECT COALESCE(UNIX_TIMESTAMP(created_at) * 1000, 0), action, details FROM launcher_logs "
    "WHERE username = ? ORDER BY created_at DESC LIMIT 10";
// Keeps active punishments that never expire (expires_at 0) or expire after the second parameter,
// which read_punishments binds to the current time in milliseconds.
const char* const kPunishmentQuery =
    "SELECT punishment_type, reason, staff_name, issued_at, expires_at, source FROM survival_punishments "
    "WHERE username = ? AND active = 1 AND (expires_at = 0 OR expires_at > ?) "
    "ORDER BY issued_at DESC LIMIT 10";
// 19 columns read by position by realm_row; every server row of the player, most recently updated
// first.
const char* const kRealmRowsQuery =
    "SELECT server_key, server_name, category, is_online, rank_display, last_world, balance_money, "
    "secondary_currency, secondary_label, level_value, level_label, kills, deaths, playtime_minutes, mob_kills, "
    "blocks_broken, blocks_placed, extra_json, updated_at FROM server_player_stats "
    "WHERE username = ? ORDER BY updated_at DESC";

// The state the readers fill in turn and answer_of consumes. web starts with what a player without
// an account row is shown.
struct Profile {
  std::string username;
  Json web = {{"credits", "0.00"},
              {"rawCredits", 0.0},
              {"coins", 0},
              {"role", "Oyuncu"},
              {"roleExpiryAt", 0},
              {"isBanned", false},
              {"launcherPlaytimeMinutes", 0},
              {"dailyStreak", 0},
              {"profileLikes", 0},
              {"profileViews", 0}};
  bool banned = false;
  bool hwid_banned = false;
  // Stays null unless a survival row or a guild row is found.
  Json survival = nullptr;
  // Set only by read_survival, so a guild row alone leaves it false.
  bool synced = false;
  Json logins = Json::array();
  Json punishments = Json::array();
  std::vector<ServerStatRow> realm_rows;
};

std::int64_t now_millis() { return static_cast<std::int64_t>(now_ms()); }

// Without an account row every default stays, including the username the caller preset. Credits
// are kept twice: as the database's text and as a number.
void read_account(TolerantReads& reads, const std::string& name, Profile& profile) {
  auto rows = reads.rows(kAccountQuery, {name});
  if (rows.empty()) return;
  const DbRow& row = rows[0];
  profile.username = row_str(row, 0);
  Json& web = profile.web;
  web["role"] = row_opt_str(row, 1).value_or("Oyuncu");
  web["credits"] = row_opt_str(row, 2).value_or("0.00");
  web["rawCredits"] = row_f64(row, 2);
  profile.banned = row_i64(row, 3) != 0;
  profile.hwid_banned = row_i64(row, 7) != 0;
  // isBanned covers either ban; the two flags stay separate so add_ban_entry can choose its entry.
  web["isBanned"] = profile.banned || profile.hwid_banned;
  web["launcherPlaytimeMinutes"] = row_i64(row, 4);
  web["coins"] = row_i64(row, 5);
  web["roleExpiryAt"] = row_whole(row, 6);
  web["dailyStreak"] = row_i64(row, 8);
  web["profileLikes"] = row_i64(row, 9);
  web["profileViews"] = row_i64(row, 10);
}

// role_expiry stands in for the VIP expiry when the survival row's value is not above 0. Example:
// vip_expires_at 0 with role expiry 1700 gives vipExpiresAt 1700.
Json survival_object(const DbRow& row, std::int64_t role_expiry) {
  const std::int64_t vip_expires = row_i64(row, 7);
  const std::int64_t pvp_kills = row_i64(row, 25), pvp_deaths = row_i64(row, 26);
  return Json{{"uuid", row_str(row, 0)},
              {"username", row_str(row, 1)},
              {"serverId", row_str(row, 2)},
              {"primaryGroup", row_str(row, 3)},
              {"rankDisplay", row_str(row, 4)},
              {"progressionRank", row_str(row, 5)},
              {"vipTier", row_str(row, 6)},
              {"vipExpiresAt", vip_expires > 0 ? vip_expires : role_expiry},
              {"online", row_i64(row, 8) != 0},
              {"launcherVerified", row_i64(row, 9) != 0},
              {"lastWorld", row_str(row, 10)},
              {"balanceMoney", row_f64(row, 11)},
              {"balanceShards", row_f64(row, 12)},
              {"lifetimeWorth", row_f64(row, 13)},
              {"bountyAmount", row_f64(row, 14)},
              {"survivalLevel", row_i64(row, 15)},
              {"survivalXp", row_f64(row, 16)},
              {"skillAverage", row_f64(row, 17)},
              {"skills", row_json(row, 18)},
              {"guildName", row_str(row, 19)},
              {"guildLevel", row_i64(row, 20)},
              {"guildRole", row_str(row, 21)},
              {"claimsCount", row_i64(row, 22)},
              {"claimBlocksRemaining", row_i64(row, 23)},
              {"nearestClaimExpireAt", row_i64(row, 24)},
              {"pvpKills", pvp_kills},
              {"pvpDeaths", pvp_deaths},
              {"pvpKd", kill_death_ratio(pvp_kills, pvp_deaths)},
              {"duelElo", row_i64(row, 27)},
              {"duelSeasonalElo", row_i64(row, 28)},
              {"duelTier", row_str(row, 29)},
              {"duelWins", row_i64(row, 30)},
              {"duelLosses", row_i64(row, 31)},
              {"duelWinStreak", row_i64(row, 32)},
              {"duelMaxStreak", row_i64(row, 33)},
              {"playtimeMinutes", row_i64(row, 34)},
              {"mobKills", row_i64(row, 35)},
              {"blocksBroken", row_i64(row, 36)},
              {"blocksPlaced", row_i64(row, 37)},
              {"lastLoginAt", row_i64(row, 38)},
              {"lastLogoutAt", row_i64(row, 39)},
              {"updatedAt", row_i64(row, 40)}};
}

void read_survival(TolerantReads& reads, const std::string& name, Profile& profile) {
  auto rows = reads.rows(kSurvivalQuery, {name});
  if (rows.empty()) return;
  // Reads roleExpiryAt that read_account set, or the default 0 when there was no account row.
  profile.survival = survival_object(rows[0], profile.web["roleExpiryAt"].get<std::int64_t>());
  profile.synced = true;
}

// When the guild name is empty nothing changes. Otherwise a survival object is created if none was
// read. Name, level and role are filled only when the survival row had no non-empty guild name, so
// the game server's own values win. Xp, kills and tag come only from here and are written each
// time.
void read_guild(TolerantReads& reads, const std::string& name, Profile& profile) {
  auto rows = reads.rows(kGuildQuery, {name});
  if (rows.empty()) return;
  const DbRow& row = rows[0];
  const std::string guild = row_str(row, 0);
  if (guild.empty()) return;
  Json& survival = profile.survival;
  if (!survival.is_object()) survival = Json::object();
  auto own = survival.find("guildName");
  if (own == survival.end() || !own->is_string() || own->get<std::string>().empty()) {
    survival["guildName"] = guild;
    survival["guildLevel"] = row_i64(row, 1);
    survival["guildRole"] = row_str(row, 2);
  }
  survival["guildXp"] = row_i64(row, 3);
  survival["guildKills"] = row_i64(row, 4);
  survival["guildTag"] = row_str(row, 5);
}

Json login_entry(std::int64_t login_at, std::int64_t logout_at, std::int64_t duration, bool with_launcher,
                 std::string world, std::string masked_ip, std::string server) {
  return Json{{"loginAt", login_at},
              {"logoutAt", logout_at},
              {"durationSeconds", duration},
              {"usedZarnoLauncher", with_launcher},
              {"worldName", std::move(world)},
              {"maskedIp", std::move(masked_ip)},
              {"serverId", std::move(server)}};
}

// The game servers' login history; without any, the launcher's own sign-in log.
void read_logins(TolerantReads& reads, const std::string& name, Profile& profile) {
  for (const DbRow& row : reads.rows(kLoginHistoryQuery, {name})) {
    profile.logins.push_back(login_entry(row_i64(row, 0), row_i64(row, 1), row_i64(row, 2), row_i64(row, 3) != 0,
                                         row_str(row, 4), row_str(row, 5), row_str(row, 6)));
  }
  // The launcher log is read only when no game-server session was found. Its entries use the log
  // time as both login and logout, zero duration, the action as world name and "launcher" as
  // server.
  if (!profile.logins.empty()) return;
  for (const DbRow& row : reads.rows(kLauncherLogQuery, {name})) {
    const std::int64_t at = row_whole(row, 0);
    profile.logins.push_back(login_entry(at, at, 0, true, row_str(row, 1), "", "launcher"));
  }
}

Json punishment_entry(std::string type, std::string reason, std::string staff, std::int64_t issued,
                      std::int64_t expires, std::string source) {
  return Json{{"type", std::move(type)}, {"reason", std::move(reason)}, {"staff", std::move(staff)},
              {"issuedAt", issued},       {"expiresAt", expires},        {"source", std::move(source)},
              {"active", true}};
}

void read_punishments(TolerantReads& reads, const std::string& name, Profile& profile) {
  // The current time is bound on each call, so expiry is judged when the profile is read.
  for (const DbRow& row : reads.rows(kPunishmentQuery, {name, now_millis()})) {
    profile.punishments.push_back(punishment_entry(row_str(row, 0), row_str(row, 1), row_str(row, 2),
                                                   row_i64(row, 3), row_i64(row, 4), row_str(row, 5)));
  }
}

ServerStatRow realm_row(const DbRow& row) {
  // Columns in the order of the statement and of the record's fields.
  return ServerStatRow{row_str(row, 0),  row_str(row, 1),   row_str(row, 2),   row_i64(row, 3) != 0,
                       row_str(row, 4),  row_str(row, 5),   row_f64(row, 6),   row_f64(row, 7),
                       row_str(row, 8),  row_f64(row, 9),   row_str(row, 10),  row_i64(row, 11),
                       row_i64(row, 12), row_i64(row, 13),  row_i64(row, 14),  row_i64(row, 15),
                       row_i64(row, 16), row_json(row, 17), row_i64(row, 18)};
}

void read_realm_rows(TolerantReads& reads, const std::string& name, Profile& profile) {
  for (const DbRow& row : reads.rows(kRealmRowsQuery, {name})) profile.realm_rows.push_back(realm_row(row));
}

// The ban comes first, before the game servers' punishments; an HWID ban names only itself.
void add_ban_entry(Profile& profile) {
  if (!profile.banned && !profile.hwid_banned) return;
  Json ban = profile.hwid_banned
                 ? punishment_entry("HWID_BAN", "Donanım (HWID) kısıtlaması aktif.", "Sistem", 0, 0, "LAUNCHER")
                 : punishment_entry("LAUNCHER_BAN", "Zarno Launcher hesabı askıya alınmış.", "Sistem", 0, 0, "LAUNCHER");
  profile.punishments.insert(profile.punishments.begin(), std::move(ban));
}

// nullopt without a connection; otherwise whether every statement ran. The connection is back in the
// pool when this returns.
std::optional<bool> read_profile(const std::string& name, Profile& profile) {
  auto pool = database::launcher_pool();
  if (!pool) return std::nullopt;
  auto connection = (*pool)->get();
  if (!connection) return std::nullopt;
  // Every reader runs on the same connection even after one statement fails; any_failed then
  // reports it, and that decides caching.
  TolerantReads reads(*connection);
  read_account(reads, name, profile);
  read_survival(reads, name, profile);
  read_guild(reads, name, profile);
  read_logins(reads, name, profile);
  read_punishments(reads, name, profile);
  read_realm_rows(reads, name, profile);
  return !reads.any_failed();
}

// Consumes the profile: it changes punishments and moves fields out, so the profile must not be
// used afterwards. The role passed on is the account's or the default "Oyuncu".
Json answer_of(Profile& profile, bool db_connected) {
  add_ban_entry(profile);
  auto bundle = build_server_stats_bundle(profile.survival, profile.synced, profile.realm_rows, profile.logins,
                                          profile.web["role"].get<std::string>());
  // success is true even without a database; dbConnected false and the defaults show that no data
  // was read.
  return Json{{"success", true},
              {"dbConnected", db_connected},
              {"synced", profile.synced},
              {"username", profile.username},
              {"web", std::move(profile.web)},
              {"survival", std::move(profile.survival)},
              {"serverStats", std::move(bundle.realms)},
              {"serverSummary", std::move(bundle.summary)},
              {"loginHistory", std::move(profile.logins)},
              {"punishments", std::move(profile.punishments)},
              {"fetchedAt", now_millis()}};
}

}  // namespace

// Invalid names get 400 with a fixed message and are never cached. The cache key is lower-cased,
// so "Steve" and "steve" share one entry; force skips the lookup but still stores a complete
// answer, which refreshes the entry.
std::pair<std::uint16_t, std::shared_ptr<const Json>> shared_survival_profile(std::string_view name, bool force) {
  const auto checked = normalize_username(name);
  if (!checked) {
    return {400, std::make_shared<const Json>(Json{{"success", false}, {"message", "Geçersiz kullanıcı adı."}})};
  }
  const std::string& trimmed = *checked;
  const std::string key = text::to_lower_ascii(trimmed);
  if (!force) {
    if (auto cached = survival_profile_cache().lookup(key)) return {200, std::move(cached)};
  }

  Profile profile;
  // Preset so the answer names the player even without an account row; read_account replaces it
  // with the stored spelling.
  profile.username = trimmed;
  const auto complete = read_profile(trimmed, profile);
  auto answer = std::make_shared<const Json>(answer_of(profile, complete.has_value()));
  // Only answers read whole are kept: one missing the rows of a failed statement would hide them for
  // the cache's whole life. Without a database nothing is kept, so the next call tries again.
  if (complete.value_or(false)) survival_profile_cache().store(key, answer);
  return {200, std::move(answer)};
}

std::pair<std::uint16_t, Json> route_survival_profile(std::string_view name, bool force) {
  auto [status, answer] = shared_survival_profile(name, force);
  // Copies the shared answer into the pair, so callers may change it without touching the cached
  // one.
  return {status, *answer};
}

HttpAnswer route_survival_profile(const RouteRequest& request) {
  auto name = user_name(query_value(request.target.query, "username"));
  // A missing username parameter is passed on as an empty name.
  auto [status, body] = shared_survival_profile(name.value_or(""), force_flag(request.target.query));
  return respond_json(status, *body);
}

}  // namespace server_api
