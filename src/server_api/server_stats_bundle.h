// Per-realm statistics of one player: the realm catalogue with the survival profile, the game servers'
// statistics rows and the login counts laid over it, and a summary of the whole. Pure computation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json.h"

namespace server_api {

// One row of server_player_stats.
struct ServerStatRow {
  std::string server_key;
  std::string server_name;
  std::string category;
  bool is_online = false;
  std::string rank_display;
  std::string last_world;
  double balance_money = 0.0;
  double secondary_currency = 0.0;
  std::string secondary_label;
  double level_value = 0.0;
  std::string level_label;
  std::int64_t kills = 0;
  std::int64_t deaths = 0;
  std::int64_t playtime_minutes = 0;
  std::int64_t mob_kills = 0;
  std::int64_t blocks_broken = 0;
  std::int64_t blocks_placed = 0;
  Json extra_json = Json::object();
  std::int64_t updated_at = 0;
};

struct ServerStatsBundle {
  Json realms;   // array of realm entries: the catalogue, then realms found only in the rows
  Json summary;  // totals, the online realm and the most played one
};

// Kills per death rounded to two decimals (halves away from zero); the kills themselves without deaths.
double kill_death_ratio(std::int64_t kills, std::int64_t deaths);

// rows come newest first; only "serverId" of each login is read; role is every realm's default rank.
ServerStatsBundle build_server_stats_bundle(const Json& survival, bool has_survival_row,
                                            const std::vector<ServerStatRow>& rows, const Json& login_history,
                                            std::string_view role);

}  // namespace server_api
