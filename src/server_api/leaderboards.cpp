/*
 * Serves the survival leaderboard route. A requested word is mapped to one of a fixed set of
 * categories. read_board then fills a Board from the stored leaderboard rows, falls back to live
 * guild queries for the two guild boards, and counts the named player's place when the rows did
 * not show it. Reads go through TolerantReads, so a failed statement leaves its part empty instead
 * of ending the request. The finished JSON is cached under the category plus the lowered name, but
 * only when every statement ran.
 */
#include "server_api/leaderboards.h"

#include <algorithm>
#include <array>
#include <vector>

#include "common/text.h"
#include "server_api/db_helpers.h"
#include "server_api/statistics_reads.h"

namespace server_api {

namespace {

// The levels plugin names its level column so; it asks for the level board.
constexpr std::string_view kLevelPluginColumn = "skills_power_level";
// A compile-time check that the column text keeps its 18 characters.
static_assert(kLevelPluginColumn.size() == 18);

// Each name is the category stored in survival_leaderboards, and the second field is the profile
// column used to count a player's place. The first entry, money, is also the fallback for unknown
// names.
constexpr std::array<LeaderboardCategory, 8> kCategories = {{
    {"money", "balance_money"},
    {"playtime", "playtime_minutes"},
    {"player_kills", "pvp_kills"},
    {"duel_seasonal_elo", "duel_seasonal_elo"},
    {"survival_level", "survival_level"},
    {"blocks_broken", "blocks_broken"},
    {"guild_xp", ""},
    {"guild_kills", ""},
}};

struct Alias {
  std::string_view word;
  std::string_view category;
};

// Words accepted in place of a category name, after trimming and lower-casing.
constexpr std::array<Alias, 6> kAliases = {{
    {"pvp", "player_kills"},
    {"kills", "player_kills"},
    {"elo", "duel_seasonal_elo"},
    {"duel", "duel_seasonal_elo"},
    {"level", "survival_level"},
    {"blocks", "blocks_broken"},
}};

// The top ten stored entries of a category, already ranked.
const char* const kBoardQuery =
    "SELECT rank_pos, entry_name, owner_name, raw_value, formatted_value, updated_at FROM survival_leaderboards "
    "WHERE category = ? ORDER BY rank_pos ASC LIMIT 10";
// Live guild ranking: the founder's member name, or an empty string when none is found, with
// missing xp or kills counted as 0.
const char* const kGuildXpQuery =
    "SELECT g.name, COALESCE((SELECT m.name FROM ostguild_members m WHERE m.uuid = g.founder LIMIT 1), ''), "
    "COALESCE(g.xp, 0) FROM ostguild_guilds g ORDER BY g.xp DESC LIMIT 10";
const char* const kGuildKillsQuery =
    "SELECT g.name, COALESCE((SELECT m.name FROM ostguild_members m WHERE m.uuid = g.founder LIMIT 1), ''), "
    "COALESCE(g.kills, 0) FROM ostguild_guilds g ORDER BY g.kills DESC LIMIT 10";

// Unknown names give the money category.
const LeaderboardCategory& category_named(std::string_view name) {
  for (const auto& category : kCategories) {
    if (category.name == name) return category;
  }
  return kCategories[0];
}

// The column comes from the fixed table above, never from the request. A player without a profile row
// gets no row back, so no rank.
std::string counted_rank_query(std::string_view column) {
  // Counts profiles with a strictly greater value, so ties share a place: values 50, 40 and 40
  // give places 1, 2 and 2. A player whose own value is NULL is compared as -1.
  const std::string c(column);
  return "SELECT 1 + (SELECT COUNT(*) FROM survival_player_profiles WHERE " + c + " > COALESCE(p." + c +
         ", -1)) FROM survival_player_profiles p WHERE p.username = ? LIMIT 1";
}

struct Board {
  Json entries = Json::array();
  Json my_rank = nullptr;
  std::int64_t updated_at = 0;
};

// A missing name never matches; otherwise the names compare case-insensitively in ASCII.
bool is_named(std::string_view value, const std::optional<std::string>& name) {
  return name && text::iequals_ascii(value, *name);
}

// Where several rows name the player, the last one read gives the place.
void read_stored_board(TolerantReads& reads, const LeaderboardCategory& category,
                       const std::optional<std::string>& name, Board& board) {
  // updated_at becomes the newest of the rows' times. The player matches by entry name, or by
  // owner name when the owner is set.
  for (const DbRow& row : reads.rows(kBoardQuery, {category.name})) {
    const std::int64_t rank = row_i64(row, 0);
    const std::string entry = row_str(row, 1), owner = row_str(row, 2);
    board.entries.push_back(Json{{"rank", rank},
                                 {"name", entry},
                                 {"owner", owner},
                                 {"rawValue", row_f64(row, 3)},
                                 {"formatted", row_str(row, 4)}});
    board.updated_at = std::max(board.updated_at, row_i64(row, 5));
    if (is_named(entry, name) || (!owner.empty() && is_named(owner, name))) board.my_rank = rank;
  }
}

void read_guild_board(TolerantReads& reads, bool by_xp, const std::optional<std::string>& name, Board& board) {
  // Positions count the rows as returned, starting at 1, and the formatted text is the whole
  // number with a unit; for example, 1200 xp gives "1200 XP".
  const char* const unit = by_xp ? " XP" : " Kill";
  std::int64_t position = 0;
  for (const DbRow& row : reads.rows(by_xp ? kGuildXpQuery : kGuildKillsQuery, {})) {
    ++position;
    const std::string founder = row_str(row, 1);
    board.entries.push_back(Json{{"rank", position},
                                 {"name", row_str(row, 0)},
                                 {"owner", founder},
                                 {"rawValue", row_f64(row, 2)},
                                 {"formatted", std::to_string(row_whole(row, 2)) + unit}});
    if (!founder.empty() && is_named(founder, name)) board.my_rank = position;
  }
}

void count_rank(TolerantReads& reads, const LeaderboardCategory& category, const std::string& name, Board& board) {
  // Only reached for boards with a rank column. A name without a profile row gives no rows and
  // leaves my_rank null.
  auto rows = reads.rows(counted_rank_query(category.rank_column), {name});
  if (rows.empty()) return;
  const std::int64_t rank = row_i64(rows[0], 0);
  if (rank > 0) board.my_rank = rank;
}

// nullopt without a connection; otherwise whether every statement ran.
std::optional<bool> read_board(const LeaderboardCategory& category, const std::optional<std::string>& name,
                               Board& board) {
  // A missing pool or connection gives nullopt before any read, so the answer reports dbConnected
  // false with empty entries.
  auto pool = database::launcher_pool();
  if (!pool) return std::nullopt;
  auto connection = (*pool)->get();
  if (!connection) return std::nullopt;
  TolerantReads reads(*connection);
  read_stored_board(reads, category, name, board);
  const bool guild_board = category.name == "guild_xp" || category.name == "guild_kills";
  // Guild boards use the live queries only when no stored rows exist for them.
  if (board.entries.empty() && guild_board) read_guild_board(reads, category.name == "guild_xp", name, board);
  // Counting runs only when the top ten did not already place the player; guild boards have no
  // column and so get no counted place.
  if (name && board.my_rank.is_null() && !category.rank_column.empty()) count_rank(reads, category, *name, board);
  return !reads.any_failed();
}

}  // namespace

const LeaderboardCategory& leaderboard_category(std::string_view requested) {
  // For example, " Level " becomes "level", which the alias table maps to survival_level.
  const std::string word = text::to_lower_ascii(text::trim(requested));
  if (word == kLevelPluginColumn) return category_named("survival_level");
  for (const Alias& alias : kAliases) {
    if (alias.word == word) return category_named(alias.category);
  }
  return category_named(word);
}

std::pair<std::uint16_t, Json> route_survival_leaderboards(std::string_view requested,
                                                           const std::optional<std::string>& name, bool force) {
  const LeaderboardCategory& category = leaderboard_category(requested);
  // The key keeps players and categories apart; for example, the name " Ab " on the money board
  // gives "money:ab", and without a name the key ends at the colon.
  const std::string key =
      std::string(category.name) + ":" + (name ? text::to_lower_ascii(text::trim(*name)) : std::string());
  if (!force) {
    // force skips the lookup, but a complete result still refreshes the cache.
    if (auto cached = survival_lb_cache().lookup(key)) return {200, *cached};
  }
  Board board;
  const auto complete = read_board(category, name, board);
  Json answer{{"success", true},
              {"dbConnected", complete.has_value()},
              {"category", category.name},
              {"entries", std::move(board.entries)},
              {"myRank", board.my_rank},
              {"updatedAt", board.updated_at}};
  // Answers with a missing connection or a failed statement are returned but not stored, so the
  // next request reads again.
  if (complete.value_or(false)) survival_lb_cache().store(key, answer);
  return {200, std::move(answer)};
}

HttpAnswer route_survival_leaderboards(const RouteRequest& request) {
  const QueryMap& query = request.target.query;
  // A username the rule refuses becomes nullopt, and the board is then served without a place.
  auto [status, body] = route_survival_leaderboards(query_value(query, "category").value_or("money"),
                                                    user_name(query_value(query, "username")), force_flag(query));
  return respond_json(status, body);
}

}  // namespace server_api
