// Helpers shared by the database routes: column readers with fixed fall-backs, the user message of a
// database error, the id of a user name, the user-name rule and the millisecond clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "database/database.h"

namespace server_api {

// The routes are written against the database client's types.
using database::DbConnection;
using database::DbResult;
using database::DbRow;
using database::DbValue;

// Column readers by position; a column past the end, NULL and unusable values give 0, 0.0 or "".
std::int64_t row_i64(const DbRow& row, std::size_t column);
double row_f64(const DbRow& row, std::size_t column);
std::string row_str(const DbRow& row, std::size_t column);
// The same text, but nullopt for a column past the end and for NULL.
std::optional<std::string> row_opt_str(const DbRow& row, std::size_t column);
std::optional<std::string> sql_val_to_opt_string(const DbValue& value);

// A connection of the launcher pool; the error is the text to answer: `no_pool_text` when the pool cannot
// be built, "MySQL bağlantısı başarısız." when it gives no connection.
Result<DbConnection> launcher_connection(const std::string& no_pool_text = "MySQL bağlantısı başarısız.");

inline constexpr const char* kDatabaseFailureText = "Veritabanı işlemi başarısız oldu.";

// The text shown to users for a database error: fixed texts for an unreachable server and a refused
// password; any other error is logged and answered with kDatabaseFailureText.
std::string db_err_message(std::string_view error);

// The id of the user row of this name (names differing only in letter case are one name, as the table's
// unique key decides), creating the row when there is none. A name already known costs one SELECT and
// no AUTO_INCREMENT value.
Result<std::uint64_t> upsert_user_id(DbConnection& connection, std::string_view name);

// A user name from a request: Unicode white space trimmed at both ends, then 1 to 32 bytes; else nullopt.
std::optional<std::string> normalize_username(std::optional<std::string_view> name);

// Milliseconds since the Unix epoch (0 before it).
unsigned __int128 now_ms();

}  // namespace server_api
