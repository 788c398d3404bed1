#include "database/database.h"

#include <mysql.h>
#include <errmsg.h>
#include <mysqld_error.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <limits>
#include <mutex>

#include "common/clock.h"
#include "common/environment.h"
#include "common/network_config.h"
#include "common/text.h"

namespace database {

namespace {

// A pooled connection unused for this long is pinged before it is handed out again: a server restart in
// between would otherwise hand the next request a dead connection.
constexpr auto kRevalidateAfter = std::chrono::seconds(2);
// How long a failed build of a kept pool answers for the same settings without a new attempt.
constexpr auto kFailedBuildReuse = std::chrono::seconds(2);
constexpr unsigned kConnectTimeoutSecs = 5;
constexpr const char* kLauncherDbUser = "morvadi1_launcher";
constexpr const char* kLauncherDbPassword = "Zarno-Launch";  // built-in default of DB_PASSWORD
// Times are written with a "Z", so every session reads and writes them in UTC.
constexpr const char* kSessionSetup = "SET time_zone = '+00:00'";

void ensure_library_initialised() {
  static std::once_flag once;
  std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

bool is_integer_type(enum_field_types type) {
  switch (type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_YEAR: return true;
    default: return false;
  }
}

bool is_date_type(enum_field_types type) {
  return type == MYSQL_TYPE_DATE || type == MYSQL_TYPE_NEWDATE || type == MYSQL_TYPE_DATETIME ||
         type == MYSQL_TYPE_TIMESTAMP;
}

// An optional sign and decimal digits, nothing else; nullopt when it does not fit.
std::optional<std::int64_t> parse_signed_decimal(std::string_view s) {
  std::string_view digits = s;
  if (digits.starts_with('+') || digits.starts_with('-')) digits.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  if (s.starts_with('+')) s.remove_prefix(1);
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// A decimal number with optional sign, fraction and exponent, or inf / infinity / nan; the whole text.
std::optional<double> parse_real(std::string_view s) {
  std::string_view body = s;
  if (body.starts_with('+')) {
    body.remove_prefix(1);
    if (body.starts_with('-') || body.starts_with('+')) return std::nullopt;
  }
  double value = 0;
  auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
  if (body.empty() || end != body.data() + body.size()) return std::nullopt;
  // Beyond the range of a double: the overflow to infinity (or underflow to zero) of an ordinary parse.
  if (error == std::errc::result_out_of_range) return std::strtod(std::string(body).c_str(), nullptr);
  if (error != std::errc()) return std::nullopt;
  return value;
}

// Truncated toward zero, saturated at the ends of the signed 64-bit range.
std::int64_t saturate_to_int(double value) {
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (value >= kTwoTo63) return std::numeric_limits<std::int64_t>::max();
  if (value <= -kTwoTo63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

// The shortest decimal text that reads back as the same value, never in exponent form: the shortest
// digits are placed by their exponent and padded with zeros (1e21 gives 1 and 21 zeros).
template <typename Real>
std::string shortest_fixed_text(Real value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::scientific);
  if (error != std::errc()) return std::string();
  std::string_view scientific(buffer, static_cast<std::size_t>(end - buffer));
  std::string out;
  if (scientific.starts_with('-')) {
    out = "-";
    scientific.remove_prefix(1);
  }
  const std::size_t e = scientific.find('e');
  std::string digits;
  for (char c : scientific.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::string_view exponent_text = scientific.substr(e + 1);
  if (exponent_text.starts_with('+')) exponent_text.remove_prefix(1);
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
  const long point = exponent + 1;  // digits before the decimal point
  const long count = static_cast<long>(digits.size());
  if (point >= count) return out + digits + std::string(static_cast<std::size_t>(point - count), '0');
  if (point > 0) return out + digits.substr(0, point) + "." + digits.substr(point);
  return out + "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
}

std::string two_digits(unsigned value) {
  return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

std::string date_text(const DbDate& date) {
  std::string year = std::to_string(date.year);
  if (year.size() < 4) year.insert(0, 4 - year.size(), '0');
  return year + "-" + two_digits(date.month) + "-" + two_digits(date.day) + "T" + two_digits(date.hour) + ":" +
         two_digits(date.minute) + ":" + two_digits(date.second) + "Z";
}

std::string time_text(const DbTime& time) {
  return std::string(time.negative ? "-" : "") + std::to_string(time.days) + "d " + two_digits(time.hours) + ":" +
         two_digits(time.minutes) + ":" + two_digits(time.seconds);
}

MYSQL_TIME to_mysql_time(const DbDate& date) {
  MYSQL_TIME out{};
  out.year = date.year;
  out.month = date.month;
  out.day = date.day;
  out.hour = date.hour;
  out.minute = date.minute;
  out.second = date.second;
  out.second_part = date.microsecond;
  out.time_type = MYSQL_TIMESTAMP_DATETIME;
  return out;
}

MYSQL_TIME to_mysql_time(const DbTime& time) {
  MYSQL_TIME out{};
  out.neg = time.negative;
  out.day = time.days;
  out.hour = time.hours;
  out.minute = time.minutes;
  out.second = time.seconds;
  out.second_part = time.microsecond;
  out.time_type = MYSQL_TIMESTAMP_TIME;
  return out;
}

DbDate date_from(const MYSQL_TIME& in) {
  return DbDate{static_cast<std::uint16_t>(in.year), static_cast<std::uint8_t>(in.month),
                static_cast<std::uint8_t>(in.day),   static_cast<std::uint8_t>(in.hour),
                static_cast<std::uint8_t>(in.minute), static_cast<std::uint8_t>(in.second),
                static_cast<std::uint32_t>(in.second_part)};
}

// The client gives a TIME as up to 838 hours; whole days are carried into the day count.
DbTime time_from(const MYSQL_TIME& in) {
  return DbTime{in.neg != 0, in.day + in.hour / 24, static_cast<std::uint8_t>(in.hour % 24),
                static_cast<std::uint8_t>(in.minute), static_cast<std::uint8_t>(in.second),
                static_cast<std::uint32_t>(in.second_part)};
}

}  // namespace

std::uint16_t parse_port_setting(const std::optional<std::string>& value, std::uint16_t fallback) {
  if (!value || value->starts_with('-')) return fallback;
  auto number = parse_signed_decimal(*value);
  if (!number || *number > 65535) return fallback;
  return static_cast<std::uint16_t>(*number);
}

std::optional<std::int64_t> DbValue::as_int() const {
  return std::visit(
      [](const auto& value) -> std::optional<std::int64_t> {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::int64_t>) {
          return value;
        } else if constexpr (std::is_same_v<T, std::uint64_t>) {
          return static_cast<std::int64_t>(value);
        } else if constexpr (std::is_floating_point_v<T>) {
          if (std::isnan(value)) return std::nullopt;
          return saturate_to_int(value);
        } else if constexpr (std::is_same_v<T, std::string>) {
          return parse_signed_decimal(value);
        } else {
          return std::nullopt;
        }
      },
      value_);
}

std::optional<double> DbValue::as_double() const {
  return std::visit(
      [](const auto& value) -> std::optional<double> {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_arithmetic_v<T>) {
          return static_cast<double>(value);
        } else if constexpr (std::is_same_v<T, std::string>) {
          return parse_real(value);
        } else {
          return std::nullopt;
        }
      },
      value_);
}

std::optional<std::string> DbValue::as_text() const {
  return std::visit(
      [](const auto& value) -> std::optional<std::string> {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return std::nullopt;
        } else if constexpr (std::is_integral_v<T>) {
          return std::to_string(value);
        } else if constexpr (std::is_floating_point_v<T>) {
          return shortest_fixed_text(value);
        } else if constexpr (std::is_same_v<T, std::string>) {
          return text::to_valid_utf8(value);
        } else if constexpr (std::is_same_v<T, DbDate>) {
          return date_text(value);
        } else {
          return time_text(value);
        }
      },
      value_);
}

std::string DbRow::text(std::size_t column, std::string fallback) const {
  if (column >= values.size()) return fallback;
  return values[column].as_text().value_or(std::move(fallback));
}

std::int64_t DbRow::integer(std::size_t column, std::int64_t fallback) const {
  if (column >= values.size()) return fallback;
  return values[column].as_int().value_or(fallback);
}

std::optional<std::size_t> DbResult::column(std::string_view name) const {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i] == name) return i;
  }
  return std::nullopt;
}

// ---- connections ----

// A statement prepared on a connection, kept for the next call with the same text.
struct KeptStatement {
  std::string sql;
  MYSQL_STMT* statement = nullptr;
  std::uint64_t last_use = 0;
};

struct DbConnection::Handle {
  MYSQL* mysql = nullptr;
  clocks::SteadyTime last_used = clocks::steady_now();
  bool broken = false;        // the server went away: the connection is closed instead of pooled
  bool check_before_use = false;  // another connection of the pool found the server gone
  // Statements prepared on this connection, the least recently used one closed when the list is full.
  std::vector<KeptStatement> kept;
  std::uint64_t uses = 0;
  bool keeps_statements = true;  // off once the server refused another prepared statement
  unsigned last_error = 0;       // the client's code of the last error

  // The server drops a session's statements with it: closed after the connection, they only free memory.
  ~Handle() {
    if (mysql) mysql_close(mysql);
    release_statements();
  }

  Error error_from(unsigned code, const char* message) {
    last_error = code;
    if (code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST || code == CR_CONNECTION_ERROR) broken = true;
    return fail(message);
  }
  Error error() { return error_from(mysql_errno(mysql), mysql_error(mysql)); }

  MYSQL_STMT* kept_statement(std::string_view sql) {
    for (KeptStatement& entry : kept) {
      if (entry.sql == sql) {
        entry.last_use = ++uses;
        return entry.statement;
      }
    }
    return nullptr;
  }

  // Keeps a statement that ran cleanly; with the list full the least recently used one is closed.
  void keep(std::string_view sql, MYSQL_STMT* statement) {
    if (kept.size() >= kKeptStatementsPerConnection) {
      auto oldest = std::min_element(kept.begin(), kept.end(),
                                     [](const auto& a, const auto& b) { return a.last_use < b.last_use; });
      mysql_stmt_close(oldest->statement);
      *oldest = std::move(kept.back());
      kept.pop_back();
    }
    kept.push_back(KeptStatement{std::string(sql), statement, ++uses});
  }

  void forget(MYSQL_STMT* statement) {
    std::erase_if(kept, [&](const KeptStatement& entry) { return entry.statement == statement; });
    mysql_stmt_close(statement);
  }

  void release_statements() {
    for (KeptStatement& entry : kept) mysql_stmt_close(entry.statement);
    kept.clear();
  }
};

namespace {

Result<std::unique_ptr<DbConnection::Handle>> open_connection(const DbSettings& settings) {
  ensure_library_initialised();
  auto handle = std::make_unique<DbConnection::Handle>();
  handle->mysql = mysql_init(nullptr);
  if (!handle->mysql) return fail("MySQL istemcisi başlatılamadı");
  MYSQL* mysql = handle->mysql;
  unsigned timeout = kConnectTimeoutSecs;
  unsigned protocol = MYSQL_PROTOCOL_TCP;
  mysql_optionsv(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
  mysql_optionsv(mysql, MYSQL_OPT_PROTOCOL, &protocol);
  mysql_optionsv(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  mysql_optionsv(mysql, MYSQL_INIT_COMMAND, kSessionSetup);
  if (settings.tls) {
    my_bool on = 1;
    mysql_optionsv(mysql, MYSQL_OPT_SSL_ENFORCE, &on);
    mysql_optionsv(mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
    if (!settings.tls_ca_file.empty()) mysql_optionsv(mysql, MYSQL_OPT_SSL_CA, settings.tls_ca_file.c_str());
  }
  if (!mysql_real_connect(mysql, settings.host.c_str(), settings.user.c_str(), settings.password.c_str(),
                          settings.database.c_str(), settings.port, nullptr, 0)) {
    return fail(mysql_error(mysql));
  }
  return handle;
}

struct StatementDeleter {
  void operator()(MYSQL_STMT* statement) const { mysql_stmt_close(statement); }
};
struct ResultDeleter {
  void operator()(MYSQL_RES* result) const { mysql_free_result(result); }
};

}  // namespace

DbConnection::DbConnection(std::shared_ptr<DbPool> pool, std::unique_ptr<Handle> handle)
    : pool_(std::move(pool)), handle_(std::move(handle)) {}
DbConnection::DbConnection(DbConnection&&) noexcept = default;
DbConnection& DbConnection::operator=(DbConnection&& other) noexcept {
  if (this != &other) {
    if (pool_ && handle_) pool_->give_back(std::move(handle_));
    pool_ = std::move(other.pool_);
    handle_ = std::move(other.handle_);
  }
  return *this;
}
DbConnection::~DbConnection() {
  if (pool_ && handle_) pool_->give_back(std::move(handle_));
}

Result<DbResult> DbConnection::query(std::string_view sql) {
  MYSQL* mysql = handle_->mysql;
  if (mysql_real_query(mysql, sql.data(), sql.size()) != 0) return handle_->error();
  DbResult out;
  std::unique_ptr<MYSQL_RES, ResultDeleter> result(mysql_store_result(mysql));
  if (!result) {
    if (mysql_field_count(mysql) != 0) return handle_->error();
    out.affected_rows = mysql_affected_rows(mysql);
    out.insert_id = mysql_insert_id(mysql);
    return out;
  }
  // The text protocol gives every value as bytes.
  const unsigned count = mysql_num_fields(result.get());
  MYSQL_FIELD* fields = mysql_fetch_fields(result.get());
  for (unsigned i = 0; i < count; ++i) out.columns.emplace_back(fields[i].name);
  while (MYSQL_ROW row = mysql_fetch_row(result.get())) {
    unsigned long* lengths = mysql_fetch_lengths(result.get());
    DbRow values;
    for (unsigned i = 0; i < count; ++i) {
      values.values.push_back(row[i] ? DbValue(std::string_view(row[i], lengths[i])) : DbValue());
    }
    out.rows.push_back(std::move(values));
  }
  out.affected_rows = out.rows.size();
  return out;
}

namespace {

// Storage behind one bound parameter; its address stays fixed while the statement runs.
struct ParamSlot {
  unsigned long length = 0;
  MYSQL_TIME time{};
};

void bind_parameter(const DbValue& param, MYSQL_BIND& bind, ParamSlot& slot) {
  std::visit(
      [&](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          bind.buffer_type = MYSQL_TYPE_NULL;
        } else if constexpr (std::is_integral_v<T>) {
          bind.buffer_type = MYSQL_TYPE_LONGLONG;
          bind.buffer = const_cast<T*>(&value);
          bind.is_unsigned = std::is_unsigned_v<T>;
        } else if constexpr (std::is_same_v<T, float>) {
          bind.buffer_type = MYSQL_TYPE_FLOAT;
          bind.buffer = const_cast<float*>(&value);
        } else if constexpr (std::is_same_v<T, double>) {
          bind.buffer_type = MYSQL_TYPE_DOUBLE;
          bind.buffer = const_cast<double*>(&value);
        } else if constexpr (std::is_same_v<T, std::string>) {
          bind.buffer_type = MYSQL_TYPE_STRING;
          bind.buffer = const_cast<char*>(value.data());
          bind.buffer_length = slot.length = static_cast<unsigned long>(value.size());
          bind.length = &slot.length;
        } else {
          slot.time = to_mysql_time(value);
          bind.buffer_type = std::is_same_v<T, DbDate> ? MYSQL_TYPE_DATETIME : MYSQL_TYPE_TIME;
          bind.buffer = &slot.time;
        }
      },
      param.raw());
}

// Storage behind one result column. Numbers, dates and times are read in place; bytes are fetched whole.
struct ColumnSlot {
  std::int64_t integer = 0;
  float real32 = 0;
  double real64 = 0;
  MYSQL_TIME time{};
  unsigned long length = 0;
  my_bool null = 0;
  my_bool error = 0;
};

void bind_column(const MYSQL_FIELD& field, MYSQL_BIND& bind, ColumnSlot& slot) {
  bind.is_null = &slot.null;
  bind.error = &slot.error;
  bind.length = &slot.length;
  if (is_integer_type(field.type)) {
    bind.buffer_type = MYSQL_TYPE_LONGLONG;
    bind.buffer = &slot.integer;
    bind.is_unsigned = (field.flags & UNSIGNED_FLAG) ? 1 : 0;
  } else if (field.type == MYSQL_TYPE_FLOAT) {
    bind.buffer_type = MYSQL_TYPE_FLOAT;
    bind.buffer = &slot.real32;
  } else if (field.type == MYSQL_TYPE_DOUBLE) {
    bind.buffer_type = MYSQL_TYPE_DOUBLE;
    bind.buffer = &slot.real64;
  } else if (is_date_type(field.type) || field.type == MYSQL_TYPE_TIME) {
    bind.buffer_type = is_date_type(field.type) ? MYSQL_TYPE_DATETIME : MYSQL_TYPE_TIME;
    bind.buffer = &slot.time;
  } else {
    bind.buffer_type = MYSQL_TYPE_STRING;  // text, bytes and decimals: fetched whole once the length is known
  }
}

DbValue bound_column_value(const MYSQL_BIND& bind, const ColumnSlot& slot) {
  if (slot.null) return DbValue();
  switch (bind.buffer_type) {
    case MYSQL_TYPE_LONGLONG:
      return bind.is_unsigned ? DbValue(static_cast<std::uint64_t>(slot.integer)) : DbValue(slot.integer);
    case MYSQL_TYPE_FLOAT: return DbValue(slot.real32);
    case MYSQL_TYPE_DOUBLE: return DbValue(slot.real64);
    case MYSQL_TYPE_DATETIME: return DbValue(date_from(slot.time));
    case MYSQL_TYPE_TIME: return DbValue(time_from(slot.time));
    default: return DbValue();
  }
}

// Errors after which the connection is sound but its statement is not: the server no longer knows it,
// could not prepare it again on its own, or its rows changed shape (its table was altered). Preparing it
// anew and running it once more is safe: the first two ran nothing and the last reads rows.
bool needs_preparing_again(unsigned code) {
  return code == ER_UNKNOWN_STMT_HANDLER || code == ER_NEED_REPREPARE || code == CR_NEW_STMT_METADATA;
}

Error statement_error(DbConnection::Handle& handle, MYSQL_STMT* stmt) {
  return handle.error_from(mysql_stmt_errno(stmt), mysql_stmt_error(stmt));
}

Error count_mismatch(MYSQL_STMT* stmt, std::size_t given) {
  return fail("parametre sayısı uyuşmuyor: beklenen " + std::to_string(mysql_stmt_param_count(stmt)) + ", verilen " +
              std::to_string(given));
}

// Every row of an executed statement; the counts alone for a statement without rows.
Result<DbResult> read_rows(DbConnection::Handle& handle, MYSQL_STMT* stmt) {
  DbResult out;
  std::unique_ptr<MYSQL_RES, ResultDeleter> meta(mysql_stmt_result_metadata(stmt));
  if (!meta) {
    out.affected_rows = mysql_stmt_affected_rows(stmt);
    out.insert_id = mysql_stmt_insert_id(stmt);
    return out;
  }
  if (mysql_stmt_store_result(stmt) != 0) return statement_error(handle, stmt);

  const unsigned count = mysql_num_fields(meta.get());
  MYSQL_FIELD* fields = mysql_fetch_fields(meta.get());
  std::vector<MYSQL_BIND> columns(count);
  std::vector<ColumnSlot> slots(count);
  for (unsigned i = 0; i < count; ++i) {
    out.columns.emplace_back(fields[i].name);
    bind_column(fields[i], columns[i], slots[i]);
  }
  if (mysql_stmt_bind_result(stmt, columns.data()) != 0) return statement_error(handle, stmt);

  for (;;) {
    int rc = mysql_stmt_fetch(stmt);
    if (rc == MYSQL_NO_DATA) break;
    if (rc == 1) return statement_error(handle, stmt);
    DbRow row;
    for (unsigned i = 0; i < count; ++i) {
      if (slots[i].null || columns[i].buffer_type != MYSQL_TYPE_STRING) {
        row.values.push_back(bound_column_value(columns[i], slots[i]));
        continue;
      }
      std::string bytes(slots[i].length, '\0');
      if (!bytes.empty()) {
        MYSQL_BIND whole{};
        whole.buffer_type = MYSQL_TYPE_STRING;
        whole.buffer = bytes.data();
        whole.buffer_length = static_cast<unsigned long>(bytes.size());
        if (mysql_stmt_fetch_column(stmt, &whole, i, 0) != 0) return statement_error(handle, stmt);
      }
      row.values.emplace_back(std::move(bytes));
    }
    out.rows.push_back(std::move(row));
  }
  out.affected_rows = out.rows.size();
  return out;
}

// Leaves a statement that ran as the next call needs it: its rows freed and any further result (a
// procedure's) read and dropped, so nothing of this call reaches the next. False when that fails.
bool settle(MYSQL_STMT* stmt) {
  if (mysql_stmt_free_result(stmt) != 0) return false;
  while (mysql_stmt_more_results(stmt)) {
    if (mysql_stmt_next_result(stmt) > 0 || mysql_stmt_free_result(stmt) != 0) return false;
  }
  return true;
}

// Runs a statement the connection kept; nullopt when it has to be prepared anew. A statement whose call
// went wrong is closed rather than kept.
std::optional<Result<DbResult>> run_kept(DbConnection::Handle& handle, MYSQL_STMT* stmt,
                                         std::vector<MYSQL_BIND>& binds) {
  if (mysql_stmt_param_count(stmt) != binds.size()) return Result<DbResult>(count_mismatch(stmt, binds.size()));
  if ((!binds.empty() && mysql_stmt_bind_param(stmt, binds.data()) != 0) || mysql_stmt_execute(stmt) != 0) {
    const bool again = needs_preparing_again(mysql_stmt_errno(stmt));
    Error error = statement_error(handle, stmt);
    handle.forget(stmt);
    if (again) return std::nullopt;
    return Result<DbResult>(std::move(error));
  }
  auto out = read_rows(handle, stmt);
  if (!out || !settle(stmt)) handle.forget(stmt);
  return out;
}

// Prepares and runs a statement in one round trip; the connection keeps it when it ran cleanly.
Result<DbResult> run_new(DbConnection::Handle& handle, std::string_view sql, std::vector<MYSQL_BIND>& binds) {
  std::unique_ptr<MYSQL_STMT, StatementDeleter> statement(mysql_stmt_init(handle.mysql));
  if (!statement) return handle.error();
  MYSQL_STMT* stmt = statement.get();
  auto param_count = static_cast<unsigned>(binds.size());
  if (mysql_stmt_attr_set(stmt, STMT_ATTR_PREBIND_PARAMS, &param_count) != 0) return statement_error(handle, stmt);
  if (!binds.empty() && mysql_stmt_bind_param(stmt, binds.data()) != 0) return statement_error(handle, stmt);
  if (mariadb_stmt_execute_direct(stmt, sql.data(), sql.size()) != 0) {
    if (mysql_stmt_param_count(stmt) != binds.size() && mysql_stmt_errno(stmt) != CR_SERVER_LOST) {
      return count_mismatch(stmt, binds.size());
    }
    return statement_error(handle, stmt);
  }
  if (mysql_stmt_param_count(stmt) != binds.size()) return count_mismatch(stmt, binds.size());
  auto out = read_rows(handle, stmt);
  if (out && handle.keeps_statements && settle(stmt)) handle.keep(sql, statement.release());
  return out;
}

}  // namespace

Result<DbResult> DbConnection::execute(std::string_view sql, const std::vector<DbValue>& params) {
  std::vector<MYSQL_BIND> binds(params.size());
  std::vector<ParamSlot> param_slots(params.size());
  for (std::size_t i = 0; i < params.size(); ++i) bind_parameter(params[i], binds[i], param_slots[i]);
  Handle& handle = *handle_;
  if (MYSQL_STMT* kept = handle.kept_statement(sql)) {
    if (auto ran = run_kept(handle, kept, binds)) return std::move(*ran);
  }
  auto ran = run_new(handle, sql, binds);
  // The server holds as many prepared statements as it allows for all its clients: this connection gives
  // back the ones it keeps and from now on closes each after its call, as other launchers need room too.
  if (!ran && handle.last_error == ER_MAX_PREPARED_STMT_COUNT_REACHED && handle.keeps_statements) {
    handle.keeps_statements = false;
    handle.release_statements();
    return run_new(handle, sql, binds);
  }
  return ran;
}

void DbConnection::forget_statements_on_server_for_tests() {
  for (const KeptStatement& entry : handle_->kept) {
    // A second handle with the kept statement's id closes it on the server; the kept handle still holds it.
    MYSQL_STMT* twin = mysql_stmt_init(handle_->mysql);
    twin->stmt_id = entry.statement->stmt_id;
    twin->state = MYSQL_STMT_PREPARED;
    mysql_stmt_close(twin);
  }
}

// ---- the pool ----

struct DbPool::State {
  DbSettings settings;
  mutable std::mutex mutex;
  std::condition_variable freed;
  std::vector<std::unique_ptr<DbConnection::Handle>> idle;
  std::size_t open = 0;  // idle plus handed out
  bool closed = false;   // connections coming back are closed instead of pooled
};

DbPool::DbPool(DbSettings settings) : state_(std::make_unique<State>()) { state_->settings = std::move(settings); }
DbPool::~DbPool() = default;

const DbSettings& DbPool::settings() const { return state_->settings; }

std::size_t DbPool::open_connections() const {
  std::lock_guard lock(state_->mutex);
  return state_->open;
}

Result<DbConnection> DbPool::get() {
  std::unique_lock lock(state_->mutex);
  for (;;) {
    if (!state_->idle.empty()) {
      auto handle = std::move(state_->idle.back());
      state_->idle.pop_back();
      lock.unlock();
      const bool doubtful =
          handle->check_before_use || clocks::steady_now() - handle->last_used >= kRevalidateAfter;
      if (!doubtful || mysql_ping(handle->mysql) == 0) {
        handle->check_before_use = false;
        return DbConnection(shared_from_this(), std::move(handle));
      }
      handle.reset();  // gone while idle: replaced by a fresh connection below
      lock.lock();
      --state_->open;
      continue;
    }
    if (state_->open < state_->settings.max_connections) {
      ++state_->open;
      lock.unlock();
      auto opened = open_connection(state_->settings);
      if (opened) return DbConnection(shared_from_this(), std::move(*opened));
      lock.lock();
      --state_->open;
      state_->freed.notify_one();
      return opened.take_error();
    }
    state_->freed.wait(lock);
  }
}

void DbPool::give_back(std::unique_ptr<DbConnection::Handle> handle) {
  std::unique_ptr<DbConnection::Handle> closing;
  {
    std::lock_guard lock(state_->mutex);
    if (handle->broken) {
      closing = std::move(handle);
      --state_->open;
      // The server went away: the idle connections most likely went with it.
      for (auto& idle : state_->idle) idle->check_before_use = true;
    } else if (state_->closed) {
      closing = std::move(handle);
      --state_->open;
    } else {
      handle->last_used = clocks::steady_now();
      state_->idle.push_back(std::move(handle));
    }
  }
  state_->freed.notify_one();
}

void DbPool::close() {
  std::vector<std::unique_ptr<DbConnection::Handle>> closing;
  {
    std::lock_guard lock(state_->mutex);
    state_->closed = true;
    closing.swap(state_->idle);
    state_->open -= closing.size();
  }
  state_->freed.notify_all();
}  // the handles close their connections here, outside the lock

Result<DbPoolHandle> build_mysql_pool(const DbSettings& settings) {
  DbPoolHandle pool(new DbPool(settings));
  std::vector<std::unique_ptr<DbConnection::Handle>> opened;
  for (std::size_t i = 0; i < settings.initial_connections; ++i) {
    auto handle = open_connection(settings);
    if (!handle) return handle.take_error();
    opened.push_back(std::move(*handle));
  }
  pool->state_->open = opened.size();
  pool->state_->idle = std::move(opened);
  return pool;
}

Result<DbPoolHandle> build_mysql_pool(const std::string& host, std::uint16_t port, const std::string& user,
                                      const std::string& password, const std::string& database, bool tls) {
  DbSettings settings;
  settings.host = host;
  settings.port = port;
  settings.user = user;
  settings.password = password;
  settings.database = database;
  settings.tls = tls;
  return build_mysql_pool(settings);
}

DbSettings launcher_db_settings_from_env() {
  DbSettings settings;
  settings.host = environment::text("DB_HOST").value_or(std::string(network_config::database_host()));
  settings.port = parse_port_setting(environment::text("DB_PORT"), 3306);
  settings.user = environment::text("DB_USER").value_or(kLauncherDbUser);
  settings.password = environment::text("DB_PASSWORD").value_or(kLauncherDbPassword);
  settings.database = environment::text("DB_NAME").value_or(kLauncherDbUser);
  auto ssl = environment::text("DB_SSL");
  settings.tls = !ssl || text::iequals_ascii(*ssl, "true");
  settings.tls_ca_file = environment::text("DB_SSL_CA").value_or("");
  return settings;
}

struct KeptPool::State {
  struct Failure {
    DbSettings settings;
    clocks::SteadyTime at;
    std::string error;
  };
  std::function<DbSettings()> read_settings;
  Builder build;
  std::mutex mutex;
  std::condition_variable finished;
  std::optional<DbPoolHandle> pool;
  bool building = false;
  std::uint64_t attempts = 0;  // finished build attempts
  std::optional<Failure> failure;
};

namespace {

// Every kept pool alive, for closing them all at exit. Never destroyed: static pools leave it last.
struct KeptPoolList {
  std::mutex mutex;
  std::vector<KeptPool*> pools;
};

KeptPoolList& kept_pool_list() {
  static auto* list = new KeptPoolList;
  return *list;
}

}  // namespace

KeptPool::KeptPool(std::function<DbSettings()> read_settings, Builder build) : state_(std::make_unique<State>()) {
  state_->read_settings = std::move(read_settings);
  state_->build = build ? std::move(build) : Builder([](const DbSettings& settings) { return build_mysql_pool(settings); });
  std::lock_guard lock(kept_pool_list().mutex);
  kept_pool_list().pools.push_back(this);
}

KeptPool::~KeptPool() {
  std::lock_guard lock(kept_pool_list().mutex);
  std::erase(kept_pool_list().pools, this);
}

Result<DbPoolHandle> KeptPool::get() {
  State& state = *state_;
  std::unique_lock lock(state.mutex);
  while (state.building) {
    const auto seen = state.attempts;
    state.finished.wait(lock, [&] { return state.attempts != seen; });
    if (state.pool) return *state.pool;
    if (state.failure) return fail(state.failure->error);  // the outcome of the attempt waited for
  }
  if (state.pool) return *state.pool;
  DbSettings settings = state.read_settings();
  if (state.failure && state.failure->settings == settings &&
      clocks::steady_now() - state.failure->at < kFailedBuildReuse) {
    return fail(state.failure->error);
  }
  state.building = true;
  lock.unlock();
  Result<DbPoolHandle> built = fail("");
  try {
    built = state.build(settings);
  } catch (const std::exception& e) {
    built = fail(std::string("MySQL havuzu kurulamadı: ") + e.what());
  }
  lock.lock();
  state.building = false;
  ++state.attempts;
  if (built) {
    state.pool = *built;
    state.failure.reset();
  } else {
    state.failure = State::Failure{std::move(settings), clocks::steady_now(), built.error()};
  }
  state.finished.notify_all();
  return built;
}

void KeptPool::reset() {
  std::lock_guard lock(state_->mutex);
  state_->pool.reset();
  state_->failure.reset();
}

void KeptPool::close() {
  std::optional<DbPoolHandle> pool;
  {
    std::lock_guard lock(state_->mutex);
    pool.swap(state_->pool);
  }
  if (pool && *pool) (*pool)->close();
}

void close_kept_pools() {
  std::lock_guard lock(kept_pool_list().mutex);
  for (KeptPool* pool : kept_pool_list().pools) pool->close();
}

namespace {

KeptPool& launcher_pool_holder() {
  static KeptPool holder(launcher_db_settings_from_env);
  return holder;
}

}  // namespace

Result<DbPoolHandle> launcher_pool() { return launcher_pool_holder().get(); }

void reset_launcher_pool_for_tests() { launcher_pool_holder().reset(); }

}  // namespace database
