// What the player statistics routes share: statements whose failure counts as no rows, column readers
// for the values the game servers store, the "force" query flag and the two answer caches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "server_api/answer_cache.h"
#include "server_api/db_helpers.h"
#include "server_api/request_parts.h"

namespace server_api {

// Statistics never fail a request because of the database: a failing statement gives no rows. A passing
// failure is remembered, so that an answer missing those rows is not cached; a missing table is a
// lasting state, and an answer without its rows is cached like any other.
class TolerantReads {
 public:
  explicit TolerantReads(DbConnection& connection) : connection_(connection) {}
  std::vector<DbRow> rows(std::string_view sql, const std::vector<DbValue>& params);
  // Whether a statement failed for a reason other than a missing table.
  bool any_failed() const { return any_failed_; }

 private:
  DbConnection& connection_;
  bool any_failed_ = false;
};

// A number column as a whole number: real numbers and decimals with a fraction (UNIX_TIMESTAMP() * 1000
// of a fractional time is "1718000000000.500") are truncated toward zero and saturated; NULL and
// anything unreadable give 0.
std::int64_t row_whole(const DbRow& row, std::size_t column);
// A JSON text column: NULL is "{}", text that does not parse is an empty object.
Json row_json(const DbRow& row, std::size_t column);

// "force" is exactly "1" or "true" in any letter case; absent is false.
bool force_flag(const QueryMap& query);

AnswerCache& survival_profile_cache();
AnswerCache& survival_lb_cache();
void clear_statistics_caches_for_tests();

}  // namespace server_api
