/*
 * Exercises the per-connection cache of prepared statements against a scoped MySQL database. The
 * fixture builds a small pool over a three-row table, and each test checks reuse, eviction of the
 * least recently used statement, preparing again after the server drops statements, recovery after
 * a killed connection, and that results of one call never show up in the next. Prepare and close
 * counts are read from the server's own session status counters, so the checks measure what the
 * server saw. Tests take connections through connection(), which throws when the pool gives none.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "database/database.h"
#include "support/test_db.h"
#include "support/test_support.h"

namespace {

using database::DbConnection;
using database::DbValue;

// A pool of one scoped database holding `names` (id, name) with ids 1, 2, 3.
class KeptStatements : public ::testing::Test {
 protected:
  void SetUp() override {
    // The table is created and filled through the scoped database before the pool exists. The ids
    // come out as 1, 2, 3 in insert order, and the tests rely on that.
    db_.run("CREATE TABLE names (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(20))");
    db_.run("INSERT INTO names (name) VALUES ('bir'), ('iki'), ('üç')");
    auto settings = db_.settings();
    // One connection is open at start and a second is allowed. That lets the kill test hold a
    // victim and a killer at once, and after the killed one is dropped the pool is expected to
    // hold just one.
    settings.initial_connections = 1;
    settings.max_connections = 2;
    auto pool = database::build_mysql_pool(settings);
    // A fatal failure here ends SetUp, and gtest then skips the test body, so no test runs with an
    // empty pool_.
    ASSERT_TRUE(pool.ok()) << pool.error();
    pool_ = *pool;
  }

  // Throws when the pool gives none, which fails the test.
  DbConnection connection() {
    auto taken = pool_->get();
    if (!taken) throw std::runtime_error(taken.error());
    // The caller owns the moved-out connection; letting it go out of scope gives it back to the
    // pool, as the kill test's inner scopes rely on.
    return std::move(*taken);
  }

  // The statements this connection's session prepared so far, as the server counts them.
  static std::int64_t prepared(DbConnection& connection) { return session_status(connection, "Com_stmt_prepare"); }
  // The prepared statements this session holds on the server now.
  static std::int64_t held(DbConnection& connection) {
    // Prepares minus closes on this session. Tests compare this against a baseline taken at their
    // start, because the session may already hold statements before the test begins.
    return prepared(connection) - session_status(connection, "Com_stmt_close");
  }

  // The text of each row's first column.
  static std::vector<std::string> texts(const Result<database::DbResult>& result) {
    // The failure is recorded but not fatal. A failed call yields an empty list, so the comparison
    // that follows also fails and prints the expected rows.
    EXPECT_TRUE(result.ok()) << result.error();
    std::vector<std::string> out;
    if (result.ok()) {
      // A NULL cell reads as the text NULL, so a null name is told apart from no row at all.
      for (const auto& row : result->rows) out.push_back(row.text(0, "NULL"));
    }
    return out;
  }

  testkit::ScopedDatabase db_;
  database::DbPoolHandle pool_;

 private:
  static std::int64_t session_status(DbConnection& connection, const std::string& name) {
    // Counters are read through the plain query path. The prepare count checked in the first test
    // stays at 3 across these reads, which shows that reading a counter prepares nothing.
    auto result = connection.query("SHOW SESSION STATUS LIKE '" + name + "'");
    EXPECT_TRUE(result.ok()) << result.error();
    // -1 marks a failed read or a missing counter, so any difference computed from it is visibly
    // wrong.
    return result.ok() && !result->rows.empty() ? result->rows[0].integer(1) : -1;
  }
};

// Shared by several tests so the same SQL text reaches the same kept statement.
constexpr const char* kNameOfId = "SELECT name FROM names WHERE id = ?";

TEST_F(KeptStatements, OneStatementRunsAgainWithEachCallsOwnParameters) {
  auto connection = this->connection();
  const std::int64_t before = prepared(connection);
  struct Case {
    DbValue id;
    std::vector<std::string> names;
  };
  // One statement, six kinds of bound value: id 9 matches no row, a null id matches none because
  // id = NULL is never true, and the text "1" and the real 2.0 are compared by the server as the
  // numbers 1 and 2.
  const std::vector<Case> cases = {
      {DbValue(2), {"iki"}}, {DbValue(3), {"üç"}}, {DbValue(9), {}},
      {DbValue(), {}},       {DbValue("1"), {"bir"}}, {DbValue(2.0), {"iki"}},
  };
  for (const auto& c : cases) {
    // The message names the bound id so a failing case can be found; a null id prints as NULL.
    EXPECT_EQ(texts(connection.execute(kNameOfId, {c.id})), c.names) << c.id.as_text().value_or("NULL");
  }
  constexpr const char* kInsert = "INSERT INTO names (name) VALUES (?)";
  auto first = connection.execute(kInsert, {DbValue("dört")});
  auto second = connection.execute(kInsert, {DbValue("beş")});
  ASSERT_TRUE(first.ok() && second.ok());
  // SetUp used ids 1 to 3, so the two inserts take 4 and 5.
  EXPECT_EQ(first->insert_id, 4u);
  EXPECT_EQ(second->insert_id, 5u);
  constexpr const char* kRename = "UPDATE names SET name = ? WHERE id >= ?";
  // id >= 4 hits the two rows just inserted; the run with 99 hits none, so each call reports its
  // own count.
  EXPECT_EQ(connection.execute(kRename, {DbValue("x"), DbValue(4)})->affected_rows, 2u);
  EXPECT_EQ(connection.execute(kRename, {DbValue("y"), DbValue(99)})->affected_rows, 0u);
  // The select ran six times and the insert and update twice each, yet only three prepares reached
  // the server: each text is prepared once and kept.
  EXPECT_EQ(prepared(connection) - before, 3);

  // A statement run with the wrong number of parameters fails and stays usable.
  EXPECT_FALSE(connection.execute(kNameOfId, {}).ok());
  EXPECT_EQ(texts(connection.execute(kNameOfId, {DbValue(1)})), std::vector<std::string>{"bir"});
  // Neither the failed call nor the one after it prepared the statement again.
  EXPECT_EQ(prepared(connection) - before, 3);
}

TEST_F(KeptStatements, AFullConnectionClosesTheLeastRecentlyUsedStatement) {
  auto connection = this->connection();
  // Each n gives a distinct SQL text and so its own kept statement; binding 1 makes the expected
  // answer n + 1.
  const auto statement = [](std::size_t n) { return "SELECT ? + " + std::to_string(n); };
  const auto run = [&](std::size_t n) {
    EXPECT_EQ(connection.execute(statement(n), {DbValue(1)})->rows.at(0).integer(0), static_cast<std::int64_t>(n + 1));
  };
  const std::int64_t held_before = held(connection);
  // Fills the cache to exactly kKeptStatementsPerConnection statements, all still held on the
  // server.
  for (std::size_t n = 0; n < database::kKeptStatementsPerConnection; ++n) run(n);
  EXPECT_EQ(held(connection) - held_before, static_cast<std::int64_t>(database::kKeptStatementsPerConnection));
  run(0);  // the oldest becomes the newest, so the next new statement closes statement 1
  // A new text while the cache is full: one kept statement is closed on the server, so the held
  // count stays at the limit. With a limit of 3, running 0, 1, 2, then 0, then 3 leaves 2, 0 and 3
  // kept.
  run(database::kKeptStatementsPerConnection);
  EXPECT_EQ(held(connection) - held_before, static_cast<std::int64_t>(database::kKeptStatementsPerConnection));
  const std::int64_t before = prepared(connection);
  run(0);
  // Statement 0 was used just before the eviction, so it is still kept and costs no prepare.
  EXPECT_EQ(prepared(connection) - before, 0);
  run(1);
  // Statement 1 was the least recently used and was closed, so running it prepares it again.
  EXPECT_EQ(prepared(connection) - before, 1);
  // Cycling through three times the limit keeps evicting, and the server never ends up holding
  // more than the limit.
  for (std::size_t n = 0; n < 3 * database::kKeptStatementsPerConnection; ++n) run(n);
  EXPECT_EQ(held(connection) - held_before, static_cast<std::int64_t>(database::kKeptStatementsPerConnection));
}

TEST_F(KeptStatements, AStatementTheServerLostIsPreparedAnewAndRunsOnce) {
  auto connection = this->connection();
  constexpr const char* kInsert = "INSERT INTO names (name) VALUES (?)";
  constexpr const char* kCount = "SELECT COUNT(*) FROM names WHERE name = ?";
  // Both statements are prepared and kept before the server side loses them.
  ASSERT_TRUE(connection.execute(kInsert, {DbValue("altı")}).ok());
  ASSERT_EQ(texts(connection.execute(kNameOfId, {DbValue(1)})), std::vector<std::string>{"bir"});
  // From here on, the kept handles no longer match statements on the server. The calls below must
  // prepare again and still give right answers.
  connection.forget_statements_on_server_for_tests();
  EXPECT_EQ(texts(connection.execute(kNameOfId, {DbValue(2)})), std::vector<std::string>{"iki"});
  auto inserted = connection.execute(kInsert, {DbValue("altı")});
  ASSERT_TRUE(inserted.ok()) << inserted.error();
  // The insert runs once, not twice, despite the new prepare: one affected row. Together with the
  // insert at 126, that name now counts 2.
  EXPECT_EQ(inserted->affected_rows, 1u);
  EXPECT_EQ(texts(connection.execute(kCount, {DbValue("altı")})), std::vector<std::string>{"2"});

  // The table changes shape under a kept statement: the next call reads the new columns.
  constexpr const char* kWholeRow = "SELECT * FROM names WHERE id = ?";
  // Before the change, the kept statement reports two columns.
  ASSERT_EQ(connection.execute(kWholeRow, {DbValue(1)})->columns.size(), 2u);
  // The table is altered over the scoped database's own connection, so nothing on this connection
  // sees the change happen.
  db_.run("ALTER TABLE names ADD COLUMN rank INT NOT NULL DEFAULT 7");
  auto widened = connection.execute(kWholeRow, {DbValue(1)});
  ASSERT_TRUE(widened.ok()) << widened.error();
  // The result reflects the new shape; reading with the old column list would give two names and
  // misread the row.
  EXPECT_EQ(widened->columns, (std::vector<std::string>{"id", "name", "rank"}));
  // Existing rows take the new column's default, 7.
  EXPECT_EQ(widened->rows.at(0).integer(2), 7);
}

// KILL from another connection, while the connection is idle and while its call runs: that call fails, the
// pool closes the connection instead of handing it out again, and the next call is answered right.
TEST_F(KeptStatements, AKilledConnectionFailsItsCallAndThePoolAnswersTheNextRight) {
  // The whole scenario runs twice: killed while idle, then killed in the middle of a running call.
  for (bool during_call : {false, true}) {
    SCOPED_TRACE(during_call ? "killed during its call" : "killed while idle");
    auto victim = connection();
    ASSERT_EQ(texts(victim.execute(kNameOfId, {DbValue(1)})), std::vector<std::string>{"bir"});
    // The victim's server session id, used by KILL and later to show the next connection is a new
    // session.
    const auto victim_id = victim.query("SELECT CONNECTION_ID()")->rows.at(0).integer(0);
    // Takes the second and last connection the pool allows.
    auto killer = connection();
    const auto kill = [&] {
      if (during_call) {
        // Waits until the victim's call is running on the server.
        testkit::wait_until(
            [&] {
              // Polls the process list until the victim's SLEEP is visible, so the kill lands
              // during the call rather than before it starts.
              auto running = killer.execute("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = ? AND "
                                            "INFO LIKE 'SELECT SLEEP%'",
                                            {DbValue(static_cast<long long>(victim_id))});
              return running.ok() && running->rows.at(0).integer(0) == 1;
            },
            std::chrono::seconds(5));
      }
      EXPECT_TRUE(killer.execute("KILL CONNECTION ?", {DbValue(static_cast<long long>(victim_id))}).ok());
    };
    if (during_call) {
      std::thread killing(kill);
      // The sleep lasts far longer than the 5 second wait for it; the killed call must come back
      // as a failure.
      EXPECT_FALSE(victim.execute("SELECT SLEEP(?)", {DbValue(30)}).ok());
      killing.join();
    } else {
      kill();
      // Killed while idle, the connection only shows the failure at its next call.
      EXPECT_FALSE(victim.execute(kNameOfId, {DbValue(2)}).ok());
    }
    { auto given_back = std::move(killer); }
    { auto given_back = std::move(victim); }  // last in, so the pool would hand it out next were it kept
    // Both connections were given back, yet one stays open: the killed one was closed, not kept.
    EXPECT_EQ(pool_->open_connections(), 1u);
    auto next = connection();
    EXPECT_EQ(texts(next.execute(kNameOfId, {DbValue(2)})), std::vector<std::string>{"iki"});
    // The connection handed out next is a different server session from the killed one.
    EXPECT_NE(next.query("SELECT CONNECTION_ID()")->rows.at(0).integer(0), victim_id);
  }
}

TEST_F(KeptStatements, NothingOfOneCallReachesTheNext) {
  // Each CALL of this procedure yields two result sets. The expected columns below show only the
  // first is returned, and the calls after it show the second does not spill into them.
  db_.run("CREATE PROCEDURE two_results(IN n INT) BEGIN SELECT n AS first; SELECT n + 100 AS second; END");
  auto connection = this->connection();
  struct Call {
    const char* sql;
    std::vector<DbValue> params;
    std::vector<std::string> columns;
    std::vector<std::string> firsts;
  };
  // Each call in turn on the one connection; its own columns and rows only.
  const std::vector<Call> calls = {
      {"CALL two_results(?)", {DbValue(1)}, {"first"}, {"1"}},
      {"CALL two_results(?)", {DbValue(5)}, {"first"}, {"5"}},
      {kNameOfId, {DbValue(3)}, {"name"}, {"üç"}},
      {"SELECT id FROM names WHERE id <= ? ORDER BY id", {DbValue(3)}, {"id"}, {"1", "2", "3"}},
      {"SELECT id FROM names WHERE id <= ? ORDER BY id", {DbValue(0)}, {"id"}, {}},
      {"CALL two_results(?)", {DbValue(7)}, {"first"}, {"7"}},
      {"SELECT id FROM names WHERE id <= ? ORDER BY id", {DbValue(1)}, {"id"}, {"1"}},
      {"SELECT name, id FROM names WHERE id = ?", {DbValue(2)}, {"name", "id"}, {"iki"}},
  };
  for (std::size_t i = 0; i < calls.size(); ++i) {
    auto result = connection.execute(calls[i].sql, calls[i].params);
    // Failures name the index of the call.
    ASSERT_TRUE(result.ok()) << i << ": " << result.error();
    EXPECT_EQ(result->columns, calls[i].columns) << i;
    EXPECT_EQ(texts(result), calls[i].firsts) << i;
  }
  // A plain query after all of them still reads only its own result.
  EXPECT_EQ(connection.query("SELECT 42")->rows.at(0).integer(0), 42);
}

}  // namespace
