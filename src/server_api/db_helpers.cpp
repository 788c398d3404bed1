/*
 * Reads typed values from database rows with fixed fall-backs, turns database error texts into
 * user messages, hands out launcher pool connections, resolves a user name to its row id and
 * checks request names. The readers that take a position go through column_value, so a column past
 * the row's end takes the fall-back. upsert_user_id combines the file-local find_user_id with the
 * insert's affected_rows and insert_id to tell a fresh row from one another request added first.
 */
#include "server_api/db_helpers.h"

#include <chrono>

#include "common/clock.h"
#include "common/text.h"
#include "core/config.h"
#include "core/debug_log.h"

namespace server_api {

namespace {

// Counted in bytes of the trimmed text, not letters: 17 two-byte letters (34 bytes) are refused.
constexpr std::size_t kMaxUsernameBytes = 32;

const DbValue* column_value(const DbRow& row, std::size_t column) {
  // A position at or past values.size() gives nullptr, which both callers turn into their
  // fall-back.
  return column < row.values.size() ? &row.values[column] : nullptr;
}

// Texts of the MySQL client (and of the libraries before it) that mean the server could not be reached.
bool is_unreachable_error(std::string_view error) {
  for (std::string_view marker : {"Connection refused", "timed out", "Can't connect to"}) {
    if (error.find(marker) != std::string_view::npos) return true;
  }
  return false;
}

Result<std::optional<std::uint64_t>> find_user_id(DbConnection& connection, std::string_view name) {
  auto found = connection.execute("SELECT id FROM users WHERE username = ? LIMIT 1", {name});
  if (!found) return found.take_error();
  // No row is not an error: the name is unknown, answered as an empty optional.
  if (found->rows.empty()) return std::optional<std::uint64_t>();
  return std::optional<std::uint64_t>(static_cast<std::uint64_t>(row_i64(found->rows[0], 0)));
}

}  // namespace

std::int64_t row_i64(const DbRow& row, std::size_t column) { return row.integer(column, 0); }

double row_f64(const DbRow& row, std::size_t column) {
  const DbValue* value = column_value(row, column);
  return value ? value->as_double().value_or(0.0) : 0.0;
}

std::string row_str(const DbRow& row, std::size_t column) { return row.text(column, ""); }

std::optional<std::string> row_opt_str(const DbRow& row, std::size_t column) {
  const DbValue* value = column_value(row, column);
  return value ? value->as_text() : std::nullopt;
}

std::optional<std::string> sql_val_to_opt_string(const DbValue& value) { return value.as_text(); }

Result<DbConnection> launcher_connection(const std::string& no_pool_text) {
  auto pool = database::launcher_pool();
  if (!pool) return fail(no_pool_text);
  auto connection = (*pool)->get();
  if (!connection) return fail("MySQL bağlantısı başarısız.");
  return std::move(*connection);
}

std::string db_err_message(std::string_view error) {
  if (is_unreachable_error(error)) return "MySQL Sunucusuna bağlanılamadı. Lütfen bağlantı ayarlarını kontrol edin.";
  if (error.find("Access denied") != std::string_view::npos) return "Veritabanı erişim şifresi hatalı.";
  // The server's own text names tables and columns: it goes to the log, never to the caller.
  debug_log::info("[friends-api] Database error: " + std::string(error));
  return kDatabaseFailureText;
}

Result<std::uint64_t> upsert_user_id(DbConnection& connection, std::string_view name) {
  // Pages poll with names that exist: look first, so the poll never spends an AUTO_INCREMENT value.
  auto known = find_user_id(connection, name);
  if (!known) return known.take_error();
  if (*known) return **known;
  auto inserted = connection.execute("INSERT IGNORE INTO users (username) VALUES (?)", {name});
  if (!inserted) return inserted.take_error();
  // INSERT IGNORE turns a duplicate key into 0 affected rows with no error, so only 1 means this
  // insert made the row and insert_id is its id; 0 leads to the second lookup.
  if (inserted->affected_rows == 1) return inserted->insert_id;
  // Another request added the name in between.
  auto added = find_user_id(connection, name);
  if (!added) return added.take_error();
  return added->value_or(0);
}

std::optional<std::string> normalize_username(std::optional<std::string_view> name) {
  if (!name) return std::nullopt;
  std::string_view trimmed = text::trim(*name);
  // The length is checked after trimming: "  bob  " gives "bob", while a name of only spaces
  // becomes empty and is refused.
  if (trimmed.empty() || trimmed.size() > kMaxUsernameBytes) return std::nullopt;
  return std::string(trimmed);
}

unsigned __int128 now_ms() {
  const auto since_epoch = clocks::wall_now().time_since_epoch();
  // A wall clock set before the epoch gives a negative count; it is clamped to 0 instead of
  // wrapping in the unsigned cast.
  if (since_epoch.count() < 0) return 0;
  return static_cast<unsigned __int128>(std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());
}

}  // namespace server_api
