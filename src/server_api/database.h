// MySQL access shared by every database module: a blocking connection pool over MariaDB Connector/C,
// prepared statements with positional parameters, plain queries, and typed values.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/result.h"

namespace server_api {

// One parameter or column value: NULL, a whole number, a real number or text (bytes).
class DbValue {
 public:
  DbValue() = default;
  DbValue(std::nullptr_t) {}
  DbValue(int value) : value_(std::int64_t{value}) {}
  DbValue(long value) : value_(std::int64_t{value}) {}
  DbValue(long long value) : value_(std::int64_t{value}) {}
  DbValue(unsigned value) : value_(std::int64_t{value}) {}
  DbValue(bool value) : value_(std::int64_t{value ? 1 : 0}) {}
  DbValue(double value) : value_(value) {}
  DbValue(std::string value) : value_(std::move(value)) {}
  DbValue(std::string_view value) : value_(std::string(value)) {}
  DbValue(const char* value) : value_(std::string(value)) {}

  bool is_null() const { return std::holds_alternative<std::monostate>(value_); }
  // Numbers as they are, text parsed when it is a whole decimal number; nullopt otherwise.
  std::optional<std::int64_t> as_int() const;
  std::optional<double> as_double() const;
  // Text as it is, numbers formatted; nullopt for NULL.
  std::optional<std::string> as_text() const;

  const std::variant<std::monostate, std::int64_t, double, std::string>& raw() const { return value_; }
  bool operator==(const DbValue&) const = default;

 private:
  std::variant<std::monostate, std::int64_t, double, std::string> value_;
};

struct DbRow {
  std::vector<DbValue> values;

  const DbValue& operator[](std::size_t column) const { return values.at(column); }
  // Conveniences: NULL and unusable values give the fallback.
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
};

class DbPool;

// A connection taken from the pool; it goes back when this object ends. One thread at a time.
class DbConnection {
 public:
  DbConnection(DbConnection&&) noexcept;
  DbConnection& operator=(DbConnection&&) noexcept;
  ~DbConnection();

  // A prepared statement; each '?' takes the next parameter. Errors are the MySQL client's text.
  Result<DbResult> execute(std::string_view sql, const std::vector<DbValue>& params = {});
  // A plain (text protocol) statement without parameters.
  Result<DbResult> query(std::string_view sql);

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

  struct State;

 private:
  friend class DbConnection;
  friend Result<std::shared_ptr<DbPool>> build_mysql_pool(const DbSettings& settings);
  explicit DbPool(DbSettings settings);
  void give_back(std::unique_ptr<DbConnection::Handle> handle);
  std::unique_ptr<State> state_;
};

using DbPoolHandle = std::shared_ptr<DbPool>;

// TCP only, 5 s connect time-out, TLS required and the server's certificate verified when tls is set.
// Opens the initial connections at once; any failure fails the build with the client's error text.
Result<DbPoolHandle> build_mysql_pool(const DbSettings& settings);
Result<DbPoolHandle> build_mysql_pool(const std::string& host, std::uint16_t port, const std::string& user,
                                      const std::string& password, const std::string& database, bool tls);

// A port setting: an optional '+' and decimal digits up to 65535; anything else (or nothing) is the fallback.
std::uint16_t parse_port_setting(const std::optional<std::string>& value, std::uint16_t fallback);

// The launcher database's settings from DB_HOST, DB_PORT, DB_USER, DB_PASSWORD, DB_NAME, DB_SSL and
// DB_SSL_CA (a CA file for the server's certificate).
DbSettings launcher_db_settings_from_env();
// The launcher database's pool, built on first use and kept; a failed build is retried by the next call.
Result<DbPoolHandle> launcher_pool();

}  // namespace server_api
