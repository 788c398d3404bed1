/*
 * Integration tests of the MySQL pool and its connections against the test server. They cover
 * building a pool over TCP and TLS, the error text of failed builds, binding and reading typed
 * values through prepared statements and plain queries, one pool shared by threads, waiting when
 * every connection is taken, replacing a connection that died while idle, and the process-wide
 * launcher pool built once from the environment. build() turns a failed build into a test failure
 * and a null handle, and callers assert on the handle before use. The last test runs a child
 * process that exits without destructors and reads the server's error log to see whether kept
 * pools said goodbye.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <thread>

#include "common/clock.h"
#include "common/files.h"
#include "platform/ui_loop.h"
#include "database/database.h"
#include "support/test_db.h"
#include "support/test_support.h"

namespace {

using database::DbValue;

database::DbPoolHandle build(const database::DbSettings& settings) {
  auto pool = database::build_mysql_pool(settings);
  // The failure is not fatal here; callers assert on the returned handle, which is null when the
  // build failed.
  EXPECT_TRUE(pool.ok()) << pool.error();
  return pool.ok() ? *pool : nullptr;
}

std::string session_value(database::DbConnection& connection, const std::string& sql) {
  auto result = connection.query(sql);
  EXPECT_TRUE(result.ok()) << result.error();
  // Reads the last column of the first row, so the helper serves both a one-column SELECT and SHOW
  // ... LIKE, whose value is in the second column. Empty on failure or when there are no rows.
  return result.ok() && !result->rows.empty() ? result->rows[0].text(result->rows[0].values.size() - 1) : "";
}

TEST(DbPool, BuildOpensTheInitialConnectionsOverTcp) {
  auto settings = testkit::test_db_settings();
  settings.initial_connections = 10;
  auto pool = database::build_mysql_pool(settings.host, settings.port, settings.user, settings.password,
                                           settings.database, false);
  ASSERT_TRUE(pool.ok()) << pool.error();
  // The pool opens its initial connections during the build.
  EXPECT_EQ((*pool)->open_connections(), 10u);
  auto connection = (*pool)->get();
  ASSERT_TRUE(connection.ok()) << connection.error();
  EXPECT_EQ(session_value(*connection, "SELECT DATABASE()"), settings.database);
  // Sessions use utf8mb4 for the client character set.
  EXPECT_EQ(session_value(*connection, "SELECT @@character_set_client"), "utf8mb4");
  EXPECT_EQ((*pool)->open_connections(), 10u);  // taken from the idle ones
}

TEST(DbPool, TlsIsRequiredAndTheServerCertificateChecked) {
  auto settings = testkit::test_db_settings();
  settings.tls = true;
  // DB_SSL_CA points to the CA that signed the test server's certificate; when it is unset, the
  // next assert stops the test.
  settings.tls_ca_file = std::getenv("DB_SSL_CA") ? std::getenv("DB_SSL_CA") : "";
  ASSERT_FALSE(settings.tls_ca_file.empty()) << "DB_SSL_CA is exported by scripts/start-test-db";
  auto pool = build(settings);
  ASSERT_TRUE(pool);
  auto connection = pool->get();
  ASSERT_TRUE(connection.ok());
  // A non-empty Ssl_cipher shows the session is encrypted.
  EXPECT_NE(session_value(*connection, "SHOW SESSION STATUS LIKE 'Ssl_cipher'"), "");

  // The private test CA is not among the system's: an unverifiable certificate is refused.
  settings.tls_ca_file.clear();
  EXPECT_FALSE(database::build_mysql_pool(settings).ok());
}

TEST(DbPool, WrongPasswordOrDatabaseFailsWithTheClientsText) {
  auto settings = testkit::test_db_settings();
  settings.password = "wrong";
  auto refused = database::build_mysql_pool(settings);
  ASSERT_FALSE(refused.ok());
  // The error carries the client's text, which here includes the server's Access denied message.
  EXPECT_NE(refused.error().find("Access denied"), std::string::npos) << refused.error();
  settings = testkit::test_db_settings();
  settings.database = "no_such_database_here";
  // An unknown database also makes the build fail.
  EXPECT_FALSE(database::build_mysql_pool(settings).ok());
}

TEST(DbConnection, PreparedStatementsBindAndReadTypedValues) {
  testkit::ScopedDatabase db;
  db.run("CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, n BIGINT, u BIGINT UNSIGNED, r DOUBLE, "
         "d DECIMAL(10,2), s VARCHAR(64), b BLOB, at DATETIME)");
  auto pool = build(db.settings());
  ASSERT_TRUE(pool);
  auto connection = pool->get();
  ASSERT_TRUE(connection.ok());

  // Five bytes with an embedded zero byte; the length argument keeps the string from stopping at
  // that zero.
  const std::string bytes("\0\xff\x01zz", 5);
  // The unsigned maximum and the decimal go in as text. The string containing a quote and SQL is
  // bound as a value, so it is stored as written and the table survives.
  auto inserted = connection->execute("INSERT INTO t (n, u, r, d, s, b, at) VALUES (?, ?, ?, ?, ?, ?, ?)",
                                      {DbValue(-5), DbValue("18446744073709551615"), DbValue(2.5), DbValue("12.34"),
                                       DbValue("Çağrı'; DROP TABLE t; --"), DbValue(bytes), DbValue("2026-01-02 03:04:05")});
  ASSERT_TRUE(inserted.ok()) << inserted.error();
  EXPECT_EQ(inserted->affected_rows, 1u);
  EXPECT_EQ(inserted->insert_id, 1u);
  // Both parameters are null, so the second row has NULL in n and s.
  ASSERT_TRUE(connection->execute("INSERT INTO t (n, s) VALUES (?, ?)", {DbValue(), DbValue()}).ok());

  // The same checks run over both paths, prepared execute and plain query, and the two must agree
  // on everything except dates.
  for (bool prepared : {true, false}) {
    const std::string sql = "SELECT id, n, u, r, d, s, b, at FROM t ORDER BY id";
    auto rows = prepared ? connection->execute(sql) : connection->query(sql);
    ASSERT_TRUE(rows.ok()) << rows.error();
    ASSERT_EQ(rows->rows.size(), 2u);
    const auto& row = rows->rows[0];
    // column() maps a name to its index: s is the sixth selected column, index 5.
    EXPECT_EQ(rows->column("s"), 5u);
    EXPECT_EQ(row[1].as_int(), -5);
    EXPECT_EQ(row[2].as_text(), "18446744073709551615");
    EXPECT_EQ(row[3].as_double(), 2.5);
    EXPECT_EQ(row[4].as_text(), "12.34");
    EXPECT_EQ(row.text(5), "Çağrı'; DROP TABLE t; --");
    // The blob comes back as a string holding the exact bytes, the zero included.
    EXPECT_EQ(std::get<std::string>(row[6].raw()), bytes);
    // Prepared statements give dates as dates, plain queries the server's own text.
    EXPECT_EQ(row.text(7), prepared ? "2026-01-02T03:04:05Z" : "2026-01-02 03:04:05");
    EXPECT_TRUE(rows->rows[1][1].is_null());
    EXPECT_TRUE(rows->rows[1][5].is_null());
    // integer() gives the fallback -1 for a null cell.
    EXPECT_EQ(rows->rows[1].integer(1, -1), -1);
  }
  // Prepared statements keep the kinds: signed, unsigned and real numbers.
  auto typed = connection->execute("SELECT n, u, r FROM t WHERE id = 1");
  ASSERT_TRUE(typed.ok()) << typed.error();
  // Through execute, the values compare equal to DbValues of the matching kinds: signed -5, the
  // unsigned maximum, and the double 2.5.
  EXPECT_EQ(typed->rows.at(0)[0], DbValue(-5));
  EXPECT_EQ(typed->rows.at(0)[1], DbValue(std::uint64_t{18446744073709551615u}));
  EXPECT_EQ(typed->rows.at(0)[2], DbValue(2.5));
}

TEST(DbConnection, ErrorsAreValuesAndTheConnectionStaysUsable) {
  testkit::ScopedDatabase db;
  auto pool = build(db.settings());
  ASSERT_TRUE(pool);
  auto connection = pool->get();
  ASSERT_TRUE(connection.ok());
  auto missing = connection->execute("SELECT * FROM no_such_table WHERE a = ?", {DbValue(1)});
  ASSERT_FALSE(missing.ok());
  // A server error comes back as an error value naming the missing table, not as a throw.
  EXPECT_NE(missing.error().find("no_such_table"), std::string::npos);
  auto count = connection->execute("SELECT ?", {});
  ASSERT_FALSE(count.ok());
  // One placeholder and no parameters: the mismatch is reported as an error whose text contains
  // the phrase checked here.
  EXPECT_NE(count.error().find("parametre sayısı"), std::string::npos);
  // A syntax error through the plain query path fails too.
  EXPECT_FALSE(connection->query("SELEC 1").ok());
  // After three failures, the same connection still answers 41 + 1 correctly.
  EXPECT_EQ(connection->execute("SELECT ? + 1", {DbValue(41)})->rows.at(0).integer(0), 42);
}

TEST(DbPool, EightThreadsShareOnePool) {
  testkit::ScopedDatabase db;
  db.run("CREATE TABLE hits (thread_id INT, n INT)");
  auto settings = db.settings();
  // Eight threads over at most four connections, so threads must wait for connections others hold.
  settings.max_connections = 4;
  auto pool = build(settings);
  ASSERT_TRUE(pool);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        auto connection = pool->get();
        // A failed checkout and a failed insert both count as failures; execute's result is tested
        // in boolean form.
        if (!connection || !connection->execute("INSERT INTO hits VALUES (?, ?)", {DbValue(t), DbValue(i)})) ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  // At the end, the pool holds no more than its maximum of four.
  EXPECT_LE(pool->open_connections(), 4u);
  auto connection = pool->get();
  ASSERT_TRUE(connection.ok());
  // 8 threads times 25 inserts gives 200 rows, so no insert was lost.
  EXPECT_EQ(connection->query("SELECT COUNT(*) FROM hits")->rows.at(0).integer(0), 200);
}

TEST(DbPool, ACheckoutWaitsWhileEveryConnectionIsInUse) {
  auto settings = testkit::test_db_settings();
  settings.max_connections = 2;
  auto pool = build(settings);
  ASSERT_TRUE(pool);
  auto first = pool->get();
  auto second = pool->get();
  ASSERT_TRUE(first.ok() && second.ok());
  auto waiting = std::async(std::launch::async, [&] { return pool->get().ok(); });
  // The third checkout blocks. Getting no result within 300 ms shows it is waiting, rather than
  // failing or opening a third connection.
  EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  { auto released = std::move(*first); }
  // Giving back the first connection lets the waiting checkout finish with it.
  EXPECT_TRUE(waiting.get());
  // The connection was reused; no third one was opened.
  EXPECT_EQ(pool->open_connections(), 2u);
}

TEST(DbPool, AConnectionThatDiedWhileIdleIsReplaced) {
  clocks::SteadyTime now = clocks::steady_now();
  // The steady clock is frozen and moved by hand, so the idle time the pool sees is exact.
  clocks::set_steady_clock_for_tests([&] { return now; });
  auto settings = testkit::test_db_settings();
  settings.max_connections = 2;
  auto pool = build(settings);
  ASSERT_TRUE(pool);
  {
    auto victim = pool->get();
    auto other = pool->get();
    ASSERT_TRUE(victim.ok() && other.ok());
    auto victim_id = victim->query("SELECT CONNECTION_ID()")->rows.at(0).integer(0);
    { auto idle = std::move(*victim); }
    ASSERT_TRUE(other->execute("KILL CONNECTION ?", {DbValue(static_cast<long long>(victim_id))}).ok());
  }
  // The dead connection sits idle for 31 seconds before the next checkouts.
  now += std::chrono::seconds(31);
  auto first = pool->get();
  auto second = pool->get();
  // Both checkouts answer a query, so the dead connection was not handed out as it was.
  for (auto* connection : {&first, &second}) {
    ASSERT_TRUE(connection->ok()) << connection->error();
    EXPECT_EQ((*connection)->query("SELECT 7")->rows.at(0).integer(0), 7);
  }
  // Still two open: the dead connection was replaced, not added to.
  EXPECT_EQ(pool->open_connections(), 2u);
  clocks::set_steady_clock_for_tests(nullptr);
}

// Each test starts as the process would, without a pool kept from an earlier test.
class LauncherPool : public ::testing::Test {
 protected:
  // Reset before and after, so each test builds its own launcher pool from the environment it sets
  // and leaves none behind for the next.
  void SetUp() override { database::reset_launcher_pool_for_tests(); }
  void TearDown() override { database::reset_launcher_pool_for_tests(); }
};

TEST_F(LauncherPool, AClosedPortFailsAndALaterCallSucceedsOnceTheServerAnswers) {
  auto real = testkit::test_db_settings();
  testkit::ScopedEnv ssl("DB_SSL", "false");
  {
    // Port 1 is expected to refuse, so building the launcher pool fails with a non-empty error.
    testkit::ScopedEnv port("DB_PORT", "1");
    auto refused = database::launcher_pool();
    ASSERT_FALSE(refused.ok());
    EXPECT_FALSE(refused.error().empty());
  }
  // With the port restored, a later call builds the pool; the earlier failure does not stand in
  // its way.
  auto first = database::launcher_pool();
  ASSERT_TRUE(first.ok()) << first.error();
  auto again = database::launcher_pool();
  ASSERT_TRUE(again.ok());
  // Both calls hand back the same pool object.
  EXPECT_EQ(first->get(), again->get());
  // The pool was built from the restored port, not from port 1.
  EXPECT_EQ((*first)->settings().port, real.port);
}

TEST_F(LauncherPool, ConcurrentFirstCallsBuildOnePool) {
  testkit::ScopedEnv ssl("DB_SSL", "false");
  std::vector<std::future<database::DbPoolHandle>> calls;
  for (int i = 0; i < 6; ++i) {
    // Six first calls race; every one must get the same handle, so the pool was built only once.
    calls.push_back(std::async(std::launch::async, [] { return database::launcher_pool().value_or(nullptr); }));
  }
  database::DbPoolHandle first;
  for (auto& call : calls) {
    auto pool = call.get();
    ASSERT_TRUE(pool);
    if (!first) first = pool;
    EXPECT_EQ(pool, first);
  }
}

// Lines the server logged for connections to one database that ended without a goodbye. Read from the
// server's own log, they cannot be disturbed by other tests' connections, as a server-wide counter can.
std::int64_t aborted_connections_to(database::DbConnection& connection, const std::string& database) {
  // @@log_error gives the server's error log path, and the test reads that file directly.
  const auto log = files::read_all(session_value(connection, "SELECT @@log_error"));
  EXPECT_TRUE(log.ok()) << log.error();
  if (!log.ok()) return -1;
  // Each occurrence of the mark counts only if the text before it on the same line contains
  // Aborted connection.
  const std::string mark = "to db: '" + database + "'";
  std::int64_t count = 0;
  for (std::size_t at = log->find(mark); at != std::string::npos; at = log->find(mark, at + 1)) {
    // When the mark is on the first line, rfind returns npos, and npos + 1 wraps to 0, the start
    // of the log.
    const std::size_t line_start = log->rfind('\n', at) + 1;
    if (log->substr(line_start, at - line_start).find("Aborted connection") != std::string::npos) ++count;
  }
  return count;
}

// The launcher ends its process without running destructors. Left open, each pooled connection is an
// "Aborted connection" in the server's log; closed kept pools say goodbye first.
TEST(KeptPools, ClosedAtExitTheyLeaveTheServerNoAbortedConnections) {
  // The fast style forks without re-running the binary, so the child runs the block with the
  // parent's state, settings included.
  GTEST_FLAG_SET(death_test_style, "fast");
  auto observer_pool = build(testkit::test_db_settings());
  ASSERT_TRUE(observer_pool);
  auto observer = observer_pool->get();
  ASSERT_TRUE(observer.ok()) << observer.error();
  // Left open first, to show the log check does see aborted connections; then closed, to show
  // there are none.
  for (bool close : {false, true}) {
    SCOPED_TRACE(close ? "closed" : "left open");
    testkit::ScopedDatabase database;
    const database::DbSettings settings = database.settings();
    // Counts this database's sessions through the observer, which is connected to another
    // database.
    auto connections_to_database = [&] {
      return std::stoll(session_value(*observer, "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = '" +
                                                     database.name() + "'"));
    };
    // The child builds a kept pool, closes every kept pool when asked, and exits at once without
    // destructors; exit code 2 marks a failed build.
    EXPECT_EXIT(
        {
          database::KeptPool kept([&settings] { return settings; });
          if (!kept.get()) platform::exit_process_now(2);
          if (close) database::close_kept_pools();
          platform::exit_process_now(0);
        },
        ::testing::ExitedWithCode(0), "");
    // Waits until the server has dropped the child's sessions before reading the log.
    testkit::wait_until([&] { return connections_to_database() == 0; }, std::chrono::seconds(20));
    ASSERT_EQ(connections_to_database(), 0);
    // The server logs an aborted connection a little after it is gone from its list: the log is watched
    // for a while (left open, until every connection is logged).
    const std::int64_t expected = close ? 0 : static_cast<std::int64_t>(settings.initial_connections);
    std::int64_t aborted = 0;
    testkit::wait_until(
        [&] {
          aborted = aborted_connections_to(*observer, database.name());
          // When closed, the wait stops early on any aborted line and otherwise runs the whole 2
          // seconds; when open, it stops once all expected lines appear.
          return close ? aborted != 0 : aborted >= expected;
        },
        close ? std::chrono::seconds(2) : std::chrono::seconds(20));
    if (close) {
      EXPECT_EQ(aborted, 0);
    } else {
      EXPECT_GE(aborted, expected);
    }
  }
}

}  // namespace
