/*
 * Builds one player's per-realm statistics as JSON from the realm catalogue, the survival profile,
 * the server_player_stats rows and the login history. build_server_stats_bundle first lays down a
 * default entry for each catalogue realm. It then overlays the survival profile on the survival
 * and duels entries, applies each row to a matching realm or appends a new one, and finally counts
 * sessions and sums the totals. The order matters: rows see the profile's extra keys when they
 * merge, and the summary sees realms that only rows brought in.
 */
#include "server_api/server_stats_bundle.h"

#include <cmath>
#include <limits>
#include <map>
#include <optional>

#include "common/text.h"
#include "server_api/realm_catalogue.h"

namespace server_api {

namespace {

// Readers of values the profile built; a missing or mistyped value gives the fallback.
double number_or(const Json& object, const char* key, double fallback) {
  auto found = object.find(key);
  return found != object.end() && found->is_number() ? found->get<double>() : fallback;
}

// Accepts only integer JSON values. A float such as 3.0 gives the fallback, and so does an
// unsigned value above the int64 maximum; negative integers pass.
std::int64_t integer_or(const Json& object, const char* key, std::int64_t fallback) {
  auto found = object.find(key);
  if (found == object.end()) return fallback;
  if (found->is_number_unsigned()) {
    auto value = found->get<std::uint64_t>();
    return value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? static_cast<std::int64_t>(value)
               : fallback;
  }
  return found->is_number_integer() ? found->get<std::int64_t>() : fallback;
}

// True only for a JSON boolean true; 1 or "true" count as false.
bool flag(const Json& object, const char* key) {
  auto found = object.find(key);
  return found != object.end() && found->is_boolean() && found->get<bool>();
}

std::optional<std::string> text_of(const Json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

bool blank(std::string_view s) { return text::is_blank(s); }

// Linear search that returns the first entry whose "key" equals key, or nullptr.
Json* find_realm(Json& realms, std::string_view key) {
  for (Json& realm : realms) {
    if (realm["key"] == key) return &realm;
  }
  return nullptr;
}

// Counts logins under normalize_server_key of their serverId, the same key that realms are matched
// by. A login is skipped when it has no non-empty string serverId or its serverId is exactly
// "launcher". A history that is not an array gives an empty object.
Json login_counts_by_realm(const Json& login_history) {
  std::map<std::string, std::int64_t> counts;
  if (!login_history.is_array()) return Json::object();
  for (const Json& login : login_history) {
    if (!login.is_object()) continue;
    auto server = text_of(login, "serverId");
    if (!server || server->empty() || *server == "launcher") continue;
    ++counts[normalize_server_key(*server)];
  }
  return Json(counts);
}

// kd is recomputed from the two counts written here, so it always agrees with them.
void set_kills_and_deaths(Json& realm, std::int64_t kills, std::int64_t deaths) {
  realm["kills"] = kills;
  realm["deaths"] = deaths;
  realm["kd"] = kill_death_ratio(kills, deaths);
}

// Copies each listed key from the survival profile as it is, whatever its type, or takes its
// default when the key is absent, so the survival realm's extra always holds these keys.
Json survival_extra(const Json& survival) {
  const std::pair<const char*, Json> defaults[] = {
      {"progressionRank", ""}, {"vipTier", ""},      {"lifetimeWorth", 0.0},    {"bountyAmount", 0.0},
      {"skillAverage", 0.0},   {"guildName", ""},    {"guildLevel", 0},         {"guildRole", ""},
      {"claimsCount", 0},      {"claimBlocksRemaining", 0},
  };
  Json extra = Json::object();
  for (const auto& [key, fallback] : defaults) {
    auto found = survival.find(key);
    extra[key] = found != survival.end() ? *found : fallback;
  }
  return extra;
}

// Requires the catalogue to hold realms keyed "survival" and "duels", since both lookups are
// dereferenced directly. The rank falls back to the account role only when rankDisplay is missing
// or empty. levelValue reads survivalLevel as an integer, so a fractional level becomes 0.
void overlay_survival(Json& realms, const Json& survival, std::string_view role) {
  auto rank = text_of(survival, "rankDisplay");
  const std::int64_t pvp_kills = integer_or(survival, "pvpKills", 0);
  const std::int64_t pvp_deaths = integer_or(survival, "pvpDeaths", 0);
  const std::int64_t updated = integer_or(survival, "updatedAt", 0);

  Json& realm = *find_realm(realms, "survival");
  realm["synced"] = true;
  realm["online"] = flag(survival, "online");
  realm["rankDisplay"] = rank && !rank->empty() ? *rank : std::string(role);
  realm["lastWorld"] = text_of(survival, "lastWorld").value_or("world");
  realm["balanceMoney"] = number_or(survival, "balanceMoney", 0.0);
  realm["secondaryCurrency"] = number_or(survival, "balanceShards", 0.0);
  realm["levelValue"] = static_cast<double>(integer_or(survival, "survivalLevel", 0));
  set_kills_and_deaths(realm, pvp_kills, pvp_deaths);
  for (const char* key : {"playtimeMinutes", "mobKills", "blocksBroken", "blocksPlaced"}) {
    realm[key] = integer_or(survival, key, 0);
  }
  realm["updatedAt"] = updated;
  realm["extra"] = survival_extra(survival);

  const std::int64_t elo = integer_or(survival, "duelElo", 1000);
  const std::int64_t seasonal = integer_or(survival, "duelSeasonalElo", 1000);
  const std::int64_t wins = integer_or(survival, "duelWins", 0);
  const std::int64_t losses = integer_or(survival, "duelLosses", 0);
  const std::string tier = text_of(survival, "duelTier").value_or("Unranked");
  const double bounty = number_or(survival, "bountyAmount", 0.0);

  // The duels realm is derived from the same profile. Wins and losses stand in for kills and
  // deaths, so its kd is a win/loss ratio. The seasonal Elo is its level, the bounty fills both
  // currencies, and both Elo values default to 1000. derivedFromSurvival keeps summarise from
  // counting these figures a second time.
  Json& duels = *find_realm(realms, "duels");
  duels["synced"] = true;
  duels["derivedFromSurvival"] = true;
  duels["rankDisplay"] = tier;
  duels["lastWorld"] = "Düello Arenası";
  duels["balanceMoney"] = bounty;
  duels["secondaryCurrency"] = bounty;
  duels["levelValue"] = static_cast<double>(seasonal);
  set_kills_and_deaths(duels, wins, losses);
  duels["updatedAt"] = updated;
  duels["extra"] = Json{{"duelElo", elo},
                        {"duelSeasonalElo", seasonal},
                        {"duelTier", tier},
                        {"duelWins", wins},
                        {"duelLosses", losses},
                        {"duelWinStreak", integer_or(survival, "duelWinStreak", 0)},
                        {"duelMaxStreak", integer_or(survival, "duelMaxStreak", 0)},
                        {"survivalPvpKills", pvp_kills},
                        {"survivalPvpDeaths", pvp_deaths},
                        {"bountyAmount", bounty}};
}

// The survival profile wins over a survival statistics row: only extra keys it lacks are taken.
void merge_missing_extra(Json& realm, const Json& row_extra) {
  Json& extra = realm["extra"];
  if (!extra.is_object() || !row_extra.is_object()) return;
  for (const auto& [key, value] : row_extra.items()) {
    if (!extra.contains(key)) extra[key] = value;
  }
}

// The numbers every applied row sets, on a catalogue realm or a realm of its own.
void apply_row_numbers(Json& realm, const ServerStatRow& row) {
  // Overwrites every number, so the last row applied to a realm decides them. extra is replaced
  // only when the row's extra_json is an object; otherwise the realm keeps its earlier extra.
  realm["synced"] = true;
  realm["online"] = row.is_online;
  realm["lastWorld"] = row.last_world;
  realm["balanceMoney"] = row.balance_money;
  realm["secondaryCurrency"] = row.secondary_currency;
  realm["levelValue"] = row.level_value;
  set_kills_and_deaths(realm, row.kills, row.deaths);
  realm["playtimeMinutes"] = row.playtime_minutes;
  realm["mobKills"] = row.mob_kills;
  realm["blocksBroken"] = row.blocks_broken;
  realm["blocksPlaced"] = row.blocks_placed;
  realm["updatedAt"] = row.updated_at;
  if (row.extra_json.is_object()) realm["extra"] = row.extra_json;
}

// Text fields are taken only when not blank, so an empty column keeps the catalogue's name and
// labels. Clearing derivedFromSurvival means a row for the duels realm replaces the derived
// figures, which are then counted in the totals.
void update_realm(Json& realm, const ServerStatRow& row) {
  realm["derivedFromSurvival"] = false;
  if (!blank(row.server_name)) realm["name"] = row.server_name;
  if (!blank(row.rank_display)) realm["rankDisplay"] = row.rank_display;
  if (!blank(row.secondary_label)) realm["secondaryLabel"] = row.secondary_label;
  if (!blank(row.level_label)) realm["levelLabel"] = row.level_label;
  apply_row_numbers(realm, row);
}

// Makes a realm the catalogue lacks. Its name is the row's server_name or, when that is blank, the
// key with its first letter capitalised, e.g. "skyblock" becomes "Skyblock". The category is the
// row's, trimmed and lower-cased, or else the key.
Json new_realm(const std::string& key, const ServerStatRow& row, std::string_view role) {
  std::string name = row.server_name;
  if (blank(name)) {
    name = key;  // never empty; its letters are lower-case ASCII
    if (name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
  }
  const std::string category = blank(row.category) ? key : text::to_lower_ascii(text::trim(row.category));
  Json realm = default_realm_entry(key, name, name, category, "Canlı Senkronize Zarno Sunucusu",
                                   blank(row.secondary_label) ? "Bakiye" : row.secondary_label,
                                   blank(row.level_label) ? "Seviye" : row.level_label,
                                   blank(row.rank_display) ? role : row.rank_display);
  apply_row_numbers(realm, row);
  return realm;
}

void apply_row(Json& realms, const ServerStatRow& row, bool has_survival_row, std::string_view role) {
  const std::string key = normalize_server_key(row.server_key);
  // When a survival profile exists, a survival row only fills extra keys the profile lacks; its
  // numbers are ignored.
  if (key == "survival" && has_survival_row) {
    merge_missing_extra(*find_realm(realms, key), row.extra_json);
  } else if (Json* realm = find_realm(realms, key)) {
    update_realm(*realm, row);
  } else {
    realms.push_back(new_realm(key, row, role));
  }
}

// sessionCount is set on every realm, and the online realm is the first online one in array order.
// Totals and the most played realm skip derived realms. The most played is the synced realm with
// the most minutes, and on a tie the earlier one stays. best_playtime starts at -1, so a synced
// realm with 0 minutes still qualifies. Example: synced survival with 120 and skyblock with 300
// give totalPlaytimeMinutes 420 and mostPlayedKey "skyblock". With no match the keys stay null and
// the names empty.
Json summarise(Json& realms, const Json& login_counts) {
  std::int64_t synced = 0, playtime = 0, kills = 0, deaths = 0, broken = 0, placed = 0, mob_kills = 0;
  std::int64_t best_playtime = -1;
  Json online_key = nullptr, most_played_key = nullptr;
  std::string online_name, most_played_name;
  for (Json& realm : realms) {
    const std::string key = text_of(realm, "key").value_or("");
    const std::string name = text_of(realm, "name").value_or("");
    realm["sessionCount"] = login_counts.value(key, std::int64_t{0});
    const bool is_synced = flag(realm, "synced");
    if (is_synced) ++synced;
    if (flag(realm, "online") && online_key.is_null()) {
      online_key = key;
      online_name = name;
    }
    if (flag(realm, "derivedFromSurvival")) continue;
    const std::int64_t minutes = integer_or(realm, "playtimeMinutes", 0);
    playtime += minutes;
    kills += integer_or(realm, "kills", 0);
    deaths += integer_or(realm, "deaths", 0);
    broken += integer_or(realm, "blocksBroken", 0);
    placed += integer_or(realm, "blocksPlaced", 0);
    mob_kills += integer_or(realm, "mobKills", 0);
    if (is_synced && minutes > best_playtime) {
      best_playtime = minutes;
      most_played_key = key;
      most_played_name = name;
    }
  }
  return Json{{"totalServers", realms.size()},
              {"syncedServers", synced},
              {"onlineServerKey", online_key},
              {"onlineServerName", online_name},
              {"totalPlaytimeMinutes", playtime},
              {"totalKills", kills},
              {"totalDeaths", deaths},
              {"overallKd", kill_death_ratio(kills, deaths)},
              {"totalBlocksBroken", broken},
              {"totalBlocksPlaced", placed},
              {"totalMobKills", mob_kills},
              {"mostPlayedKey", most_played_key},
              {"mostPlayedName", most_played_name}};
}

}  // namespace

// Example: 7 kills and 3 deaths give 2.333…; times 100 that is 233.33, rounded to 233, so the
// result is 2.33. 4 kills and 0 deaths give 4.
double kill_death_ratio(std::int64_t kills, std::int64_t deaths) {
  if (deaths <= 0) return static_cast<double>(kills);
  return std::round(static_cast<double>(kills) / static_cast<double>(deaths) * 100.0) / 100.0;
}

ServerStatsBundle build_server_stats_bundle(const Json& survival, bool has_survival_row,
                                            const std::vector<ServerStatRow>& rows, const Json& login_history,
                                            std::string_view role) {
  const Json login_counts = login_counts_by_realm(login_history);
  Json realms = Json::array();
  for (const CatalogueRealm& realm : realm_catalogue()) {
    realms.push_back(default_realm_entry(realm.key, realm.name, realm.short_name, realm.key, realm.tagline,
                                         realm.secondary_label, realm.level_label, role));
  }
  // The overlay runs only when the caller reports a survival row and the profile is an object.
  if (has_survival_row && survival.is_object()) overlay_survival(realms, survival, role);
  for (const ServerStatRow& row : rows) apply_row(realms, row, has_survival_row, role);
  Json summary = summarise(realms, login_counts);
  return {std::move(realms), std::move(summary)};
}

}  // namespace server_api
