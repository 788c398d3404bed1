/*
 * Implements the statistics routes' shared pieces: a statement runner that turns failures into
 * empty results, column readers that never fail, and two process-wide answer caches made on first
 * use.
 */
#include "server_api/statistics_reads.h"

#include "common/text.h"
#include "server_api/db_helpers.h"

namespace server_api {

namespace {

// The game servers' tables are absent from a launcher-only database, and stay absent.
bool missing_table(std::string_view error) { return error.find("doesn't exist") != std::string_view::npos; }

}  // namespace

std::vector<DbRow> TolerantReads::rows(std::string_view sql, const std::vector<DbValue>& params) {
  auto result = connection_.execute(sql, params);
  if (!result) {
    // Only a failure whose message lacks "doesn't exist" marks the reads as failed, yet both kinds
    // of failure give no rows.
    if (!missing_table(result.error())) any_failed_ = true;
    return {};
  }
  return std::move(result->rows);
}

std::int64_t row_whole(const DbRow& row, std::size_t column) {
  // The column is read as a double first and then made whole, so "12.75" gives 12; a value that
  // cannot be read gives 0.
  return DbValue(row_f64(row, column)).as_int().value_or(0);
}

Json row_json(const DbRow& row, std::size_t column) {
  auto text = row_opt_str(row, column);
  if (!text) return Json::object();
  auto parsed = json_io::parse_lenient(*text);
  // A parse failure gives the same empty object as NULL.
  return parsed ? std::move(*parsed) : Json::object();
}

bool force_flag(const QueryMap& query) {
  auto value = query_value(query, "force");
  // Any other value, such as "yes" or "0", is false.
  return value && (*value == "1" || text::iequals_ascii(*value, "true"));
}

AnswerCache& survival_profile_cache() {
  static AnswerCache cache;
  return cache;
}

AnswerCache& survival_lb_cache() {
  static AnswerCache cache;
  return cache;
}

void clear_statistics_caches_for_tests() {
  survival_profile_cache().clear();
  survival_lb_cache().clear();
}

}  // namespace server_api
