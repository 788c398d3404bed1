/*
 * The MySQL layer over the C client library. DbPool::get hands out DbConnection objects that own a
 * Handle; the connection's destructor or move-assignment returns the handle through give_back,
 * which pools it unless an error marked it broken. query runs the text protocol and converts each
 * field's text by column type; execute prepares a statement, binds DbValue parameters and reads
 * rows through bound buffers, fetching text columns in a second step once their length is known.
 * build_mysql_pool opens the initial connections up front, and launcher_pool keeps one
 * process-wide pool built from environment settings.
 */
#include "server_api/database.h"

#include <mysql.h>
#include <errmsg.h>

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "common/clock.h"
#include "common/environment.h"
#include "common/network_config.h"
#include "common/text.h"

namespace server_api {

namespace {

// A pooled connection unused for this long is pinged before it is handed out again.
constexpr auto kRevalidateAfter = std::chrono::seconds(30);
// Passed to the client as its connect time-out in seconds.
constexpr unsigned kConnectTimeoutSecs = 5;
// Default for DB_USER and also for DB_NAME.
constexpr const char* kLauncherDbUser = "morvadi1_launcher";
constexpr const char* kLauncherDbPassword = "Zarno-Launch";  // built-in default of DB_PASSWORD

// The client library is initialised once before the first mysql_init, so concurrent first
// connections do not each initialise it.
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
    // YEAR columns read as whole numbers too.
    case MYSQL_TYPE_YEAR: return true;
    default: return false;
  }
}

bool is_real_type(enum_field_types type) { return type == MYSQL_TYPE_FLOAT || type == MYSQL_TYPE_DOUBLE; }

// Unsigned BIGINT may not fit a signed 64-bit number: it stays text (as_int still reads it when it fits).
bool reads_as_integer(const MYSQL_FIELD& field) {
  // BIGINT UNSIGNED holding 18446744073709551615 stays text, and as_int then gives nullopt for it.
  return is_integer_type(field.type) && !(field.type == MYSQL_TYPE_LONGLONG && (field.flags & UNSIGNED_FLAG));
}

// The whole text must be a decimal number within 64 bits: "12a", "" and out-of-range values give
// nullopt. from_chars refuses a leading '+', which is why parse_port_setting strips it first.
std::optional<std::int64_t> parse_int(std::string_view s) {
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return value;
}

// A null data pointer is SQL NULL. An integer field that does not parse falls through to text;
// decimals, dates and byte columns stay text.
DbValue text_protocol_value(const MYSQL_FIELD& field, const char* data, unsigned long length) {
  if (!data) return DbValue();
  std::string_view raw(data, length);
  if (reads_as_integer(field)) {
    if (auto value = parse_int(raw)) return DbValue(static_cast<long long>(*value));
  } else if (is_real_type(field.type)) {
    return DbValue(std::strtod(std::string(raw).c_str(), nullptr));
  }
  return DbValue(raw);
}

// Shortest round-trip form, so 0.1 becomes "0.1" rather than std::to_string's "0.100000";
// std::to_string is used only if to_chars fails.
std::string shortest_text(double value) {
  char buffer[32];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value);
  return error == std::errc() ? std::string(buffer, end) : std::to_string(value);
}

}  // namespace

// "+8080" gives 8080 and "00080" gives 80; "70000", "-1", "" and "8080x" give the fallback. The
// digit check also keeps from_chars from accepting a minus sign.
std::uint16_t parse_port_setting(const std::optional<std::string>& value, std::uint16_t fallback) {
  if (!value) return fallback;
  std::string_view digits = *value;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return fallback;
  auto number = parse_int(digits);
  if (!number || *number > 65535) return fallback;
  return static_cast<std::uint16_t>(*number);
}

// A double value is not converted and gives nullopt, as does text such as "12.0".
std::optional<std::int64_t> DbValue::as_int() const {
  if (auto number = std::get_if<std::int64_t>(&value_)) return *number;
  if (auto text = std::get_if<std::string>(&value_)) return parse_int(*text);
  return std::nullopt;
}

// The whole text must be consumed; strtod also skips leading whitespace, so " 1.5" reads as 1.5.
std::optional<double> DbValue::as_double() const {
  if (auto number = std::get_if<double>(&value_)) return *number;
  if (auto number = std::get_if<std::int64_t>(&value_)) return static_cast<double>(*number);
  if (auto text = std::get_if<std::string>(&value_)) {
    char* end = nullptr;
    double value = std::strtod(text->c_str(), &end);
    if (!text->empty() && end == text->c_str() + text->size()) return value;
  }
  return std::nullopt;
}

std::optional<std::string> DbValue::as_text() const {
  if (auto text = std::get_if<std::string>(&value_)) return *text;
  if (auto number = std::get_if<std::int64_t>(&value_)) return std::to_string(*number);
  if (auto number = std::get_if<double>(&value_)) return shortest_text(*number);
  return std::nullopt;
}

// at() throws std::out_of_range for a column index past the row; only NULL and unusable values
// take the fallback.
std::string DbRow::text(std::size_t column, std::string fallback) const {
  return values.at(column).as_text().value_or(std::move(fallback));
}

// A double column gives the fallback, since as_int does not convert reals.
std::int64_t DbRow::integer(std::size_t column, std::int64_t fallback) const {
  return values.at(column).as_int().value_or(fallback);
}

// Exact, case-sensitive linear search; with duplicate names the first column wins.
std::optional<std::size_t> DbResult::column(std::string_view name) const {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i] == name) return i;
  }
  return std::nullopt;
}

// ---- connections ----

struct DbConnection::Handle {
  MYSQL* mysql = nullptr;
  clocks::SteadyTime last_used = clocks::steady_now();
  bool broken = false;  // the server went away: the connection is closed instead of pooled

  // Dropping a Handle closes its connection, whether it is a broken one from give_back or a stale
  // one that failed its ping.
  ~Handle() {
    if (mysql) mysql_close(mysql);
  }

  Error error_from(unsigned code, const char* message) {
    // Only lost-connection client errors mark the handle broken; SQL errors such as syntax or
    // constraint failures leave it fit to be pooled.
    if (code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST || code == CR_CONNECTION_ERROR) broken = true;
    return fail(message);
  }
  Error error() { return error_from(mysql_errno(mysql), mysql_error(mysql)); }
};

namespace {

// On any failure the returned unique_ptr closes the half-made client handle. Every option is set
// before mysql_real_connect, which is when the client applies them.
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
  if (settings.tls) {
    my_bool on = 1;
    mysql_optionsv(mysql, MYSQL_OPT_SSL_ENFORCE, &on);
    mysql_optionsv(mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
    if (!settings.tls_ca_file.empty()) mysql_optionsv(mysql, MYSQL_OPT_SSL_CA, settings.tls_ca_file.c_str());
  }
  // No Unix socket and no client flags; with the protocol forced to TCP the host is always reached
  // over the network.
  if (!mysql_real_connect(mysql, settings.host.c_str(), settings.user.c_str(), settings.password.c_str(),
                          settings.database.c_str(), settings.port, nullptr, 0)) {
    return fail(mysql_error(mysql));
  }
  return handle;
}

// Used with unique_ptr so each early error return in query and execute frees the statement or
// result.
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
// The handle this object already holds goes back to the pool before the other's is taken, so it is
// not lost.
DbConnection& DbConnection::operator=(DbConnection&& other) noexcept {
  if (this != &other) {
    if (pool_ && handle_) pool_->give_back(std::move(handle_));
    pool_ = std::move(other.pool_);
    handle_ = std::move(other.handle_);
  }
  return *this;
}
// Moved-from objects have no pool or handle and return nothing.
DbConnection::~DbConnection() {
  if (pool_ && handle_) pool_->give_back(std::move(handle_));
}

// Must not be called on a moved-from connection, since handle_ is then null.
Result<DbResult> DbConnection::query(std::string_view sql) {
  MYSQL* mysql = handle_->mysql;
  if (mysql_real_query(mysql, sql.data(), sql.size()) != 0) return handle_->error();
  DbResult out;
  std::unique_ptr<MYSQL_RES, ResultDeleter> result(mysql_store_result(mysql));
  // No result with a field count of 0 means the statement returns no rows, such as an INSERT; a
  // nonzero count means reading the rows failed.
  if (!result) {
    if (mysql_field_count(mysql) != 0) return handle_->error();
    out.affected_rows = mysql_affected_rows(mysql);
    out.insert_id = mysql_insert_id(mysql);
    return out;
  }
  const unsigned count = mysql_num_fields(result.get());
  MYSQL_FIELD* fields = mysql_fetch_fields(result.get());
  for (unsigned i = 0; i < count; ++i) out.columns.emplace_back(fields[i].name);
  while (MYSQL_ROW row = mysql_fetch_row(result.get())) {
    unsigned long* lengths = mysql_fetch_lengths(result.get());
    DbRow values;
    for (unsigned i = 0; i < count; ++i) values.values.push_back(text_protocol_value(fields[i], row[i], lengths[i]));
    out.rows.push_back(std::move(values));
  }
  // For a row-returning statement affected_rows is the number of rows read.
  out.affected_rows = out.rows.size();
  return out;
}

Result<DbResult> DbConnection::execute(std::string_view sql, const std::vector<DbValue>& params) {
  std::unique_ptr<MYSQL_STMT, StatementDeleter> statement(mysql_stmt_init(handle_->mysql));
  if (!statement) return handle_->error();
  MYSQL_STMT* stmt = statement.get();
  auto statement_error = [&] { return handle_->error_from(mysql_stmt_errno(stmt), mysql_stmt_error(stmt)); };
  if (mysql_stmt_prepare(stmt, sql.data(), sql.size()) != 0) return statement_error();
  // A count mismatch is refused before anything is bound.
  if (mysql_stmt_param_count(stmt) != params.size()) {
    return fail("parametre sayısı uyuşmuyor: beklenen " + std::to_string(mysql_stmt_param_count(stmt)) +
                ", verilen " + std::to_string(params.size()));
  }

  // Value-initialised, so unused MYSQL_BIND fields are zero. lengths is sized once so the
  // &lengths[i] pointers stored in binds stay valid.
  std::vector<MYSQL_BIND> binds(params.size());
  std::vector<unsigned long> lengths(params.size());
  for (std::size_t i = 0; i < params.size(); ++i) {
    MYSQL_BIND& bind = binds[i];
    std::visit(
        [&](const auto& value) {
          using T = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<T, std::monostate>) {
            bind.buffer_type = MYSQL_TYPE_NULL;
          } else if constexpr (std::is_same_v<T, std::int64_t>) {
            bind.buffer_type = MYSQL_TYPE_LONGLONG;
            // Binds point into the caller's params, which live until execute returns; input
            // buffers are only read.
            bind.buffer = const_cast<std::int64_t*>(&value);
          } else if constexpr (std::is_same_v<T, double>) {
            bind.buffer_type = MYSQL_TYPE_DOUBLE;
            bind.buffer = const_cast<double*>(&value);
          } else {
            // Text and bytes carry an explicit length, so embedded zero bytes are kept.
            bind.buffer_type = MYSQL_TYPE_STRING;
            bind.buffer = const_cast<char*>(value.data());
            bind.buffer_length = lengths[i] = static_cast<unsigned long>(value.size());
            bind.length = &lengths[i];
          }
        },
        params[i].raw());
  }
  // With no parameters there is nothing to bind.
  if (!binds.empty() && mysql_stmt_bind_param(stmt, binds.data()) != 0) return statement_error();
  if (mysql_stmt_execute(stmt) != 0) return statement_error();

  DbResult out;
  std::unique_ptr<MYSQL_RES, ResultDeleter> meta(mysql_stmt_result_metadata(stmt));
  // No metadata means the statement returns no rows, so only affected rows and the insert id are
  // reported.
  if (!meta) {
    out.affected_rows = mysql_stmt_affected_rows(stmt);
    out.insert_id = mysql_stmt_insert_id(stmt);
    return out;
  }
  // Buffers every row on the client, which lets mysql_stmt_fetch_column re-read a text column
  // after each fetch.
  if (mysql_stmt_store_result(stmt) != 0) return statement_error();

  const unsigned count = mysql_num_fields(meta.get());
  MYSQL_FIELD* fields = mysql_fetch_fields(meta.get());
  // All per-column buffers are sized once before binding; the binds hold pointers into them.
  std::vector<MYSQL_BIND> columns(count);
  std::vector<std::int64_t> integers(count);
  std::vector<double> reals(count);
  std::vector<unsigned long> column_lengths(count);
  std::vector<my_bool> nulls(count), errors(count);
  for (unsigned i = 0; i < count; ++i) {
    out.columns.emplace_back(fields[i].name);
    MYSQL_BIND& bind = columns[i];
    bind.is_null = &nulls[i];
    bind.error = &errors[i];
    bind.length = &column_lengths[i];
    if (reads_as_integer(fields[i])) {
      bind.buffer_type = MYSQL_TYPE_LONGLONG;
      bind.buffer = &integers[i];
      // Unsigned integers other than BIGINT fit a signed 64-bit value, so the flag only tells the
      // client how to widen them.
      bind.is_unsigned = (fields[i].flags & UNSIGNED_FLAG) ? 1 : 0;
    } else if (is_real_type(fields[i].type)) {
      bind.buffer_type = MYSQL_TYPE_DOUBLE;
      bind.buffer = &reals[i];
    } else {
      // No buffer is given, so a fetch only fills in the length; the fetch then reports truncation
      // rather than success, which the loop accepts.
      bind.buffer_type = MYSQL_TYPE_STRING;  // text, bytes, decimals and dates; read whole below
    }
  }
  if (mysql_stmt_bind_result(stmt, columns.data()) != 0) return statement_error();

  for (;;) {
    int rc = mysql_stmt_fetch(stmt);
    if (rc == MYSQL_NO_DATA) break;
    // 1 is an error; MYSQL_DATA_TRUNCATED, expected for the buffer-less text columns, carries on.
    if (rc == 1) return statement_error();
    DbRow row;
    for (unsigned i = 0; i < count; ++i) {
      if (nulls[i]) {
        row.values.emplace_back();
      } else if (columns[i].buffer_type == MYSQL_TYPE_LONGLONG) {
        row.values.emplace_back(static_cast<long long>(integers[i]));
      } else if (columns[i].buffer_type == MYSQL_TYPE_DOUBLE) {
        row.values.emplace_back(reals[i]);
      } else {
        // column_lengths holds the full length from the fetch, so the buffer is sized once and
        // read from offset 0; an empty value needs no second read.
        std::string bytes(column_lengths[i], '\0');
        if (!bytes.empty()) {
          MYSQL_BIND whole{};
          whole.buffer_type = MYSQL_TYPE_STRING;
          whole.buffer = bytes.data();
          whole.buffer_length = static_cast<unsigned long>(bytes.size());
          if (mysql_stmt_fetch_column(stmt, &whole, i, 0) != 0) return statement_error();
        }
        row.values.emplace_back(std::move(bytes));
      }
    }
    out.rows.push_back(std::move(row));
  }
  out.affected_rows = out.rows.size();
  return out;
}

// ---- the pool ----

struct DbPool::State {
  DbSettings settings;
  mutable std::mutex mutex;
  // Notified when a handle comes back or a slot frees, waking one caller blocked in get.
  std::condition_variable freed;
  std::vector<std::unique_ptr<DbConnection::Handle>> idle;
  std::size_t open = 0;  // idle plus handed out
};

DbPool::DbPool(DbSettings settings) : state_(std::make_unique<State>()) { state_->settings = std::move(settings); }
DbPool::~DbPool() = default;

const DbSettings& DbPool::settings() const { return state_->settings; }

std::size_t DbPool::open_connections() const {
  std::lock_guard lock(state_->mutex);
  return state_->open;
}

// Idle handles are taken from the back, so the most recently returned one is reused first. The
// lock is released around the ping and the connect so a slow server does not block other callers,
// and open is raised before connecting so concurrent callers never exceed max_connections. With
// 100 open and none idle, a caller waits.
Result<DbConnection> DbPool::get() {
  std::unique_lock lock(state_->mutex);
  for (;;) {
    if (!state_->idle.empty()) {
      auto handle = std::move(state_->idle.back());
      state_->idle.pop_back();
      lock.unlock();
      const bool stale = clocks::steady_now() - handle->last_used >= kRevalidateAfter;
      // shared_from_this needs the pool owned by a shared_ptr, which build_mysql_pool provides;
      // the connection then keeps the pool alive.
      if (!stale || mysql_ping(handle->mysql) == 0) return DbConnection(shared_from_this(), std::move(handle));
      // Its slot is freed and the loop retries, reusing another idle handle or opening a fresh
      // one.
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
      // The failed open freed a slot, so one waiting caller may try in turn.
      state_->freed.notify_one();
      return opened.take_error();
    }
    state_->freed.wait(lock);
  }
}

void DbPool::give_back(std::unique_ptr<DbConnection::Handle> handle) {
  // Declared outside the lock, so a broken connection is closed only after the mutex is released.
  std::unique_ptr<DbConnection::Handle> closing;
  {
    std::lock_guard lock(state_->mutex);
    // A broken handle leaves the count, so a later get may open a replacement.
    if (handle->broken) {
      closing = std::move(handle);
      --state_->open;
    } else {
      handle->last_used = clocks::steady_now();
      state_->idle.push_back(std::move(handle));
    }
  }
  state_->freed.notify_one();
}

// Created with new because the constructor is private. If any initial connection fails, the
// handles already in opened are destroyed with it, closing them.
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

// Keeps the default initial and maximum connection counts of DbSettings.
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
  // TLS stays on when DB_SSL is unset or equals "true" in any case; "false", "0" or an empty value
  // turn it off.
  settings.tls = !ssl || text::iequals_ascii(*ssl, "true");
  settings.tls_ca_file = environment::text("DB_SSL_CA").value_or("");
  return settings;
}

Result<DbPoolHandle> launcher_pool() {
  static std::mutex mutex;
  static DbPoolHandle pool;
  // Held through the build, so callers arriving meanwhile wait for it instead of building their own.
  std::lock_guard lock(mutex);
  // Later calls share the same pool without reading the environment again.
  if (pool) return pool;
  auto built = build_mysql_pool(launcher_db_settings_from_env());
  if (built) pool = *built;
  return built;
}

}  // namespace server_api
