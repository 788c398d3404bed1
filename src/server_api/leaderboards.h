// GET "/api/survival/leaderboards": the top ten of one leaderboard category and the place of a named
// player, kept for just under 30 seconds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/json.h"
#include "server_api/route_table.h"

namespace server_api {

struct LeaderboardCategory {
  std::string_view name;
  // The survival_player_profiles column a player's own place is counted on; empty for the guild boards.
  std::string_view rank_column;
};

// Trimmed and lower-cased, then mapped by the category table; any other text is the money board.
const LeaderboardCategory& leaderboard_category(std::string_view requested);

// Always 200; without a database {"dbConnected": false} and nothing else found.
std::pair<std::uint16_t, Json> route_survival_leaderboards(std::string_view category,
                                                           const std::optional<std::string>& name, bool force);

// Query "category" (default "money"), "username" (dropped when unusable) and "force".
HttpAnswer route_survival_leaderboards(const RouteRequest& request);

}  // namespace server_api
