// MySQL access shared by every database module: a blocking connection pool over MariaDB Connector/C,
// prepared statements with positional parameters, plain queries, and typed values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/result.h"

namespace database {

// A DATE, DATETIME or TIMESTAMP value as the server gives it (no time-zone conversion).
struct DbDate {
  std::uint16_t year = 0;
  std::uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::uint32_t microsecond = 0;
  bool operator==(const DbDate&) const = default;
};

// A TIME value: a signed span of days, hours, minutes and seconds.
struct DbTime {
  bool negative = false;
  std::uint32_t days = 0;
  std::uint8_t hours = 0, minutes = 0, seconds = 0;
  std::uint32_t microsecond = 0;
  bool operator==(const DbTime&) const = default;
};

// One parameter or column value, of the kinds the MySQL client delivers: NULL, bytes (text, decimals and
// everything read with a plain query), signed or unsigned 64-bit integers, 32- or 64-bit floats, dates, times.
class DbValue {
 public:
  using Kinds = std::variant<std::monostate, std::int64_t, std::uint64_t, float, double, std::string, DbDate, DbTime>;

  DbValue() = default;
  DbValue(std::nullptr_t) {}
  DbValue(int value) : value_(std::int64_t{value}) {}
  DbValue(long value) : value_(std::int64_t{value}) {}
  DbValue(long long value) : value_(std::int64_t{value}) {}
  DbValue(unsigned value) : value_(std::int64_t{value}) {}
  DbValue(unsigned long value) : value_(std::uint64_t{value}) {}
  DbValue(unsigned long long value) : value_(std::uint64_t{value}) {}
  DbValue(bool value) : value_(std::int64_t{value ? 1 : 0}) {}
  DbValue(float value) : value_(value) {}
  DbValue(double value) : value_(value) {}
  DbValue(std::string value) : value_(std::move(value)) {}
  DbValue(std::string_view value) : value_(std::string(value)) {}
  DbValue(const char* value) : value_(std::string(value)) {}
  DbValue(DbDate value) : value_(value) {}
  DbValue(DbTime value) : value_(value) {}

  bool is_null() const { return std::holds_alternative<std::monostate>(value_); }
  // A whole number: integers (unsigned ones bit for bit), floats truncated toward zero and saturated,
  // bytes that are exactly an optional sign and decimal digits; nullopt for NULL, dates, times, NaN and
  // bytes that are not such a number or do not fit.
  std::optional<std::int64_t> as_int() const;
  // A real number: numbers as they are, bytes parsed whole as a decimal number (or inf / nan); nullopt
  // otherwise.
  std::optional<double> as_double() const;
  // The text form: bytes as UTF-8 (invalid sequences replaced), numbers in decimal without exponent,
  // dates as 2024-05-01T09:30:00Z, times as [-]1d 02:03:04; nullopt for NULL.
  std::optional<std::string> as_text() const;

  const Kinds& raw() const { return value_; }
  bool operator==(const DbValue&) const = default;

 private:
  Kinds value_;
};

struct DbRow {
  std::vector<DbValue> values;

  const DbValue& operator[](std::size_t column) const { return values.at(column); }
  // Conveniences: a column past the end, NULL and unusable values give the fallback.
  std::string text(std::size_t column, std::string fallback = "") const;
  std::int64_t integer(std::size_t column, std::int64_t fallback = 0) const;
};

struct DbResult {
  std::vector<std::string> columns;
  std::vector<DbRow> rows;
  std::uint64_t affected_rows = 0;
  std::uint64_t insert_id = 0;

  std::optional<std::size_t> column(std::string_view name) const;
};

struct DbSettings {
  std::string host;
  std::uint16_t port = 3306;
  std::string user;
  std::string password;
  std::string database;
  bool tls = true;
  // With TLS the server's certificate is verified: against this CA file when given, else the system's.
  std::string tls_ca_file;
  std::size_t initial_connections = 10;  // opened when the pool is built
  std::size_t max_connections = 100;
  bool operator==(const DbSettings&) const = default;
};

class DbPool;

// Prepared statements a connection keeps for the next call with the same text. The network's server caps
// them for all its clients together (max_prepared_stmt_count) and every launcher holds a pool of
// connections: a few dozen per connection hold the busy routes' statements without crowding that cap.
inline constexpr std::size_t kKeptStatementsPerConnection = 32;

// A connection taken from the pool; it goes back when this object ends. One thread at a time.
class DbConnection {
 public:
  DbConnection(DbConnection&&) noexcept;
  DbConnection& operator=(DbConnection&&) noexcept;
  ~DbConnection();

  // A prepared statement; each '?' takes the next parameter. Errors are the MySQL client's text. The
  // connection keeps the statements it prepared (a bounded number, by text) and runs them again on the
  // next call with the same text; one the server has lost is prepared anew.
  Result<DbResult> execute(std::string_view sql, const std::vector<DbValue>& params = {});
  // A plain (text protocol) statement without parameters.
  Result<DbResult> query(std::string_view sql);
  // Tests: the server forgets the statements this connection keeps, while the connection still counts on them.
  void forget_statements_on_server_for_tests();

  struct Handle;

 private:
  friend class DbPool;
  DbConnection(std::shared_ptr<DbPool> pool, std::unique_ptr<Handle> handle);
  std::shared_ptr<DbPool> pool_;
  std::unique_ptr<Handle> handle_;
};

// A shared pool: connections are opened up front, more up to the maximum on demand, and a caller waits
// while every connection is in use. A connection idle for a while is checked before it is handed out.
class DbPool : public std::enable_shared_from_this<DbPool> {
 public:
  ~DbPool();
  // Blocks until a connection is free; error when a new connection cannot be opened.
  Result<DbConnection> get();
  const DbSettings& settings() const;
  std::size_t open_connections() const;
  // Closes the idle connections now and every other one when it comes back.
  void close();

  struct State;

 private:
  friend class DbConnection;
  friend Result<std::shared_ptr<DbPool>> build_mysql_pool(const DbSettings& settings);
  explicit DbPool(DbSettings settings);
  void give_back(std::unique_ptr<DbConnection::Handle> handle);
  std::unique_ptr<State> state_;
};

using DbPoolHandle = std::shared_ptr<DbPool>;

// TCP only, 5 s connect time-out, session time zone UTC, TLS required and the server's certificate
// verified when tls is set.
// Opens the initial connections at once; any failure fails the build with the client's error text.
Result<DbPoolHandle> build_mysql_pool(const DbSettings& settings);
Result<DbPoolHandle> build_mysql_pool(const std::string& host, std::uint16_t port, const std::string& user,
                                      const std::string& password, const std::string& database, bool tls);

// A port setting: an optional '+' and decimal digits up to 65535; anything else (or nothing) is the fallback.
std::uint16_t parse_port_setting(const std::optional<std::string>& value, std::uint16_t fallback);

// A pool built on first use and kept for the life of the process. Callers arriving while a build runs wait
// for it and share its outcome; a failed build is remembered briefly for the same settings, so while the
// server is down requests fail at once instead of each waiting for a build of its own.
class KeptPool {
 public:
  using Builder = std::function<Result<DbPoolHandle>(const DbSettings&)>;
  // build_mysql_pool unless another builder is given.
  explicit KeptPool(std::function<DbSettings()> read_settings, Builder build = {});
  ~KeptPool();
  KeptPool(const KeptPool&) = delete;
  KeptPool& operator=(const KeptPool&) = delete;

  Result<DbPoolHandle> get();
  // Forgets the pool and a remembered failure, as at process start (tests).
  void reset();
  // Closes the pool's connections (DbPool::close) and forgets it.
  void close();

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// Closes the connections of every kept pool, each with a goodbye to its server: the launcher ends its
// process without running destructors, and the server would log every connection dropped unannounced.
void close_kept_pools();

// The launcher database's settings from DB_HOST, DB_PORT, DB_USER, DB_PASSWORD, DB_NAME, DB_SSL and
// DB_SSL_CA (a CA file for the server's certificate).
DbSettings launcher_db_settings_from_env();
// The launcher database's pool (a KeptPool over launcher_db_settings_from_env).
Result<DbPoolHandle> launcher_pool();
void reset_launcher_pool_for_tests();

}  // namespace database
