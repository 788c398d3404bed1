/*
 * Runs the server API's database helpers against a scoped launcher database. It covers the schema
 * check that creates or extends tables and lookup keys, the row readers that turn typed and
 * plain-query values into integers, reals and text, and upsert_user_id, which finds or creates a
 * user row by name. Schema tests compare information_schema snapshots before and after a second
 * run to show the check changes nothing once done, and they seed tables lacking columns and keys
 * to show existing rows survive. A completed check writes one line to the debug log, which the
 * tests look for or expect to be missing.
 */
#include <gtest/gtest.h>

#include <future>
#include <limits>
#include <set>

#include "core/config.h"
#include "core/debug_log.h"
#include "server_api/db_helpers.h"
#include "server_api/schema.h"
#include "support/local_api_db.h"
#include "support/test_support.h"

namespace {

using database::DbValue;
using testkit::ScopedEnv;

using testkit::LauncherDatabase;

// "table.column type" lines of the whole database, for comparing one state with another.
std::set<std::string> columns_of(const LauncherDatabase& launcher) {
  // Each column becomes one string of table, name, type, nullability and default (- when there is
  // none), so two sets compare whole schemas.
  auto result = launcher.connection().execute(
      "SELECT CONCAT(TABLE_NAME, '.', COLUMN_NAME, ' ', COLUMN_TYPE, ' ', IS_NULLABLE, ' ', "
      "IFNULL(COLUMN_DEFAULT, '-')) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ?",
      {launcher.db.name()});
  // Throws so a failed read is a test error, rather than an empty set that would equal another
  // empty set.
  if (!result) throw std::runtime_error(result.error());
  std::set<std::string> out;
  for (const auto& row : result->rows) out.insert(server_api::row_str(row, 0));
  return out;
}

// The line the schema check writes to the debug log when it completes.
const std::string kSchemaLogLine = "[Database] Embedded Friends/API schema check finished.\n";

bool has_column(const std::set<std::string>& columns, const std::string& prefix) {
  for (const auto& column : columns) {
    // Matching table.column plus a space keeps users.role from matching users.role_expiry.
    if (column.starts_with(prefix + " ")) return true;
  }
  return false;
}

TEST(DatabaseSchema, CreatesTheTablesOnAnEmptyDatabaseAndAgainChangesNothing) {
  LauncherDatabase launcher;
  // Run against a database with no tables yet.
  server_api::init_database_schema();
  const auto first = columns_of(launcher);
  // BINARY ordering keeps the list order independent of collation.
  EXPECT_EQ(launcher.scalar("SELECT GROUP_CONCAT(TABLE_NAME ORDER BY BINARY TABLE_NAME) FROM information_schema.TABLES "
                            "WHERE TABLE_SCHEMA = DATABASE()"),
            "friendships,launcher_logs,launcher_music,login_codes,message_reactions,messages,news,presence,"
            "server_player_stats,shoutbox_messages,users");
  // The columns sign-in, web sign-on, the profiles and presence read, beside the created ones.
  for (const char* column : {"password_hash", "email", "role", "is_banned", "credits", "last_ip", "last_login",
                             "total_playtime_minutes", "coins", "role_expiry", "is_hwid_banned", "daily_reward_streak",
                             "profile_likes", "profile_views"}) {
    EXPECT_TRUE(has_column(first, std::string("users.") + column)) << column;
  }
  // The exact type, nullability and default of three columns are checked.
  EXPECT_TRUE(first.contains("users.role varchar(64) NO 'Oyuncu'"));
  EXPECT_TRUE(first.contains("messages.is_read tinyint(1) unsigned NO 0"));
  EXPECT_TRUE(first.contains("presence.activity enum('menu','game','server') NO 'menu'"));
  // The completed check wrote its line to the debug log.
  EXPECT_NE(testkit::read_file(debug_log::path()).find(kSchemaLogLine), std::string::npos);

  // The statements the routes run find what they need.
  auto connection = launcher.connection();
  // Creates the user that the sign-in lookup below finds by the lowercased name, compared
  // case-insensitively through LOWER on both sides.
  auto id = server_api::upsert_user_id(connection, "Ayşe");
  ASSERT_TRUE(id.ok()) << id.error();
  auto signin = connection.execute(
      "SELECT id, username, password_hash, email, role, is_banned, IFNULL(CAST(credits AS CHAR), '0.00') FROM users "
      "WHERE LOWER(username) = LOWER(?) OR LOWER(email) = LOWER(?)",
      {"ayşe", "ayşe"});
  ASSERT_TRUE(signin.ok()) << signin.error();
  ASSERT_EQ(signin->rows.size(), 1u);
  // A new user gets the default role and credits read as 0.00.
  EXPECT_EQ(server_api::row_str(signin->rows[0], 4), "Oyuncu");
  EXPECT_EQ(server_api::row_str(signin->rows[0], 6), "0.00");
  // The update writes playtime, last_ip and last_login, so those columns must exist with usable
  // types.
  ASSERT_TRUE(connection
                  .execute("UPDATE users SET total_playtime_minutes = total_playtime_minutes + 1, last_ip = ?, "
                           "last_login = IFNULL(last_login, NOW()) WHERE id = ?",
                           {"127.0.0.1", *id})
                  .ok());
  ASSERT_TRUE(connection
                  .execute("INSERT INTO launcher_logs (user_id, username, ip_address, action, details) "
                           "VALUES (?, ?, ?, 'login', 'Launcher oturum açtı')",
                           {*id, "Ayşe", "127.0.0.1"})
                  .ok());

  // A second run over a table with data leaves columns, row count and values unchanged.
  server_api::init_database_schema();
  EXPECT_EQ(columns_of(launcher), first);
  EXPECT_EQ(launcher.scalar("SELECT COUNT(*) FROM users"), "1");
  EXPECT_EQ(launcher.scalar("SELECT total_playtime_minutes FROM users"), "1");
}

TEST(DatabaseSchema, AnOlderUsersTableGetsTheMissingColumnsAndKeepsItsRows) {
  LauncherDatabase launcher;
  // A users table with only id, username and created_at, plus one row that must survive the check.
  launcher.db.run(
      "CREATE TABLE users (id INT UNSIGNED NOT NULL AUTO_INCREMENT, username VARCHAR(32) NOT NULL, "
      "created_at TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP, PRIMARY KEY (id), UNIQUE KEY uq_users_username "
      "(username)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci");
  launcher.db.run("INSERT INTO users (username) VALUES ('Eski')");
  server_api::init_database_schema();
  // The kept row takes the defaults of the added columns: default role, null hash, 0.00 credits, 0
  // for is_banned.
  EXPECT_EQ(launcher.scalar("SELECT CONCAT(username, ' ', role, ' ', IFNULL(password_hash, 'NULL'), ' ', credits, ' ', "
                            "is_banned) FROM users"),
            "Eski Oyuncu NULL 0.00 0");
  // password_hash, email and role follow the name, in that order.
  EXPECT_EQ(launcher.scalar("SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY ORDINAL_POSITION) FROM information_schema.COLUMNS "
                            "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'users' AND ORDINAL_POSITION <= 5"),
            "id,username,password_hash,email,role");
}

// "table.key(columns)" of the lookup keys the routes need.
std::string keys_of(const LauncherDatabase& launcher) {
  // Only keys named idx_ on four tables, each written as table.key(columns in key order), sorted
  // and joined by spaces to compare with kLookupKeys.
  return launcher.scalar(
      "SELECT GROUP_CONCAT(k ORDER BY k SEPARATOR ' ') FROM (SELECT CONCAT(TABLE_NAME, '.', INDEX_NAME, '(', "
      "GROUP_CONCAT(COLUMN_NAME ORDER BY SEQ_IN_INDEX), ')') AS k FROM information_schema.STATISTICS "
      "WHERE TABLE_SCHEMA = DATABASE() AND INDEX_NAME LIKE 'idx\\_%' AND TABLE_NAME IN ('friendships', 'messages', "
      "'shoutbox_messages', 'users') GROUP BY TABLE_NAME, INDEX_NAME) lookup_keys");
}

const std::string kLookupKeys =
    "friendships.idx_friend_high(user_high_id) friendships.idx_friend_requester(requested_by_user_id,status) "
    "messages.idx_messages_pair(sender_id,receiver_id,created_at) "
    "messages.idx_messages_receiver(receiver_id,is_read,created_at) shoutbox_messages.idx_shoutbox_time(created_at) "
    "users.idx_users_email(email)";

TEST(DatabaseSchema, NewAndOlderTablesGetTheLookupKeysOnceAndKeepTheirRows) {
  {
    LauncherDatabase fresh;
    server_api::init_database_schema();
    // A fresh database gets every lookup key.
    EXPECT_EQ(keys_of(fresh), kLookupKeys);
  }
  LauncherDatabase older;
  // friendships and messages are seeded without any idx_ key, and messages without is_read, each
  // holding one row.
  older.db.run(
      "CREATE TABLE friendships (id BIGINT UNSIGNED NOT NULL AUTO_INCREMENT, user_low_id INT UNSIGNED NOT NULL, "
      "user_high_id INT UNSIGNED NOT NULL, requested_by_user_id INT UNSIGNED NOT NULL, status "
      "ENUM('pending','accepted','rejected','blocked') NOT NULL DEFAULT 'pending', created_at TIMESTAMP NOT NULL "
      "DEFAULT CURRENT_TIMESTAMP, updated_at TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP, PRIMARY KEY (id), "
      "UNIQUE KEY uq_friend_pair (user_low_id, user_high_id))");
  older.db.run(
      "CREATE TABLE messages (id BIGINT UNSIGNED NOT NULL AUTO_INCREMENT, sender_id INT UNSIGNED NOT NULL, "
      "receiver_id INT UNSIGNED NOT NULL, message_text TEXT NOT NULL, created_at TIMESTAMP NOT NULL DEFAULT "
      "CURRENT_TIMESTAMP, PRIMARY KEY (id))");
  older.db.run("INSERT INTO friendships (user_low_id, user_high_id, requested_by_user_id) VALUES (1, 2, 1)");
  older.db.run("INSERT INTO messages (sender_id, receiver_id, message_text) VALUES (1, 2, 'Selam')");
  server_api::init_database_schema();
  EXPECT_EQ(keys_of(older), kLookupKeys);
  // A second run adds no duplicate keys.
  server_api::init_database_schema();
  EXPECT_EQ(keys_of(older), kLookupKeys);
  EXPECT_EQ(older.scalar("SELECT CONCAT(user_low_id, ' ', user_high_id, ' ', status) FROM friendships"), "1 2 pending");
  // The added is_read column reads 0 for the existing message.
  EXPECT_EQ(older.scalar("SELECT CONCAT(message_text, ' ', is_read) FROM messages"), "Selam 0");
}

TEST(DatabaseSchema, AnUnreachableServerEndsTheCheckWithoutALogLine) {
  testkit::ScopedHome home;
  // Port 1 makes the launcher pool fail to build, so the schema check cannot complete.
  ScopedEnv port("DB_PORT", "1");
  database::reset_launcher_pool_for_tests();
  server_api::init_database_schema();
  database::reset_launcher_pool_for_tests();
  // With no server, the check ends without its completion line.
  EXPECT_EQ(testkit::read_file(debug_log::path()).find(kSchemaLogLine), std::string::npos);
}

TEST(ValueReaders, RealColumnTypesThroughPreparedStatementsAndPlainQueries) {
  LauncherDatabase launcher;
  launcher.db.run(
      "CREATE TABLE v (n INT NULL, u BIGINT UNSIGNED, s BIGINT, t TINYINT(1) UNSIGNED, d DECIMAL(10,2), dt DATE, "
      "dtm DATETIME, ts TIMESTAMP NULL, tm TIME, ntm TIME, f FLOAT, big DOUBLE, small DOUBLE, whole DOUBLE, txt "
      "VARCHAR(16))");
  // Each value sits at an edge: u is the unsigned maximum, s the signed minimum, tm over 24 hours,
  // ntm negative, f a float with no exact binary form, and big and small outside the int64 range.
  launcher.db.run(
      "INSERT INTO v VALUES (NULL, 18446744073709551615, -9223372036854775808, 1, 12.50, '2024-05-01', "
      "'2024-01-02 03:04:05', '2024-01-02 03:04:05', '26:03:04', '-01:02:03', 0.1, 1e20, -1e300, 3, '+42')");
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    const char* column;
    std::int64_t i64;
    double f64;
    std::optional<std::string> text;
  };
  // Traced expectations: null n reads as 0, 0.0 and nullopt. u reads -1 as an integer. d reads 0
  // as an integer but 12.5 as a real. tm 26:03:04 becomes 1d 02:03:04. big and small read as the
  // int64 limits. txt "+42" parses as 42 but keeps its text.
  const Case cases[] = {
      {"n", 0, 0.0, std::nullopt},
      {"u", -1, 18446744073709551615.0, "18446744073709551615"},
      {"s", kMin, -9223372036854775808.0, "-9223372036854775808"},
      {"t", 1, 1.0, "1"},
      {"d", 0, 12.5, "12.50"},
      {"dt", 0, 0.0, "2024-05-01T00:00:00Z"},
      {"dtm", 0, 0.0, "2024-01-02T03:04:05Z"},
      {"ts", 0, 0.0, "2024-01-02T03:04:05Z"},
      {"tm", 0, 0.0, "1d 02:03:04"},
      {"ntm", 0, 0.0, "-0d 01:02:03"},
      {"f", 0, static_cast<double>(0.1f), "0.1"},
      {"big", kMax, 1e20, "100000000000000000000"},
      {"small", kMin, -1e300, "-1" + std::string(300, '0')},
      {"whole", 3, 3.0, "3"},
      {"txt", 42, 42.0, "+42"},
  };
  auto connection = launcher.connection();
  for (const auto& c : cases) {
    auto result = connection.execute(std::string("SELECT ") + c.column + " FROM v");
    ASSERT_TRUE(result.ok()) << result.error();
    const auto& row = result->rows.at(0);
    EXPECT_EQ(server_api::row_i64(row, 0), c.i64) << c.column;
    EXPECT_EQ(server_api::row_f64(row, 0), c.f64) << c.column;
    EXPECT_EQ(server_api::row_opt_str(row, 0), c.text) << c.column;
    // Column 1 is past the one selected column; row_str gives empty text for it.
    EXPECT_EQ(server_api::row_str(row, 1), "") << c.column;
  }
  // A plain query gives the server's own texts.
  auto plain = connection.query("SELECT n, u, d, dtm, tm, f FROM v");
  ASSERT_TRUE(plain.ok()) << plain.error();
  const auto& row = plain->rows.at(0);
  EXPECT_EQ(server_api::row_opt_str(row, 0), std::nullopt);
  // Through execute, u read as -1; as plain text beyond the signed range, it reads as 0.
  EXPECT_EQ(server_api::row_i64(row, 1), 0);  // beyond the signed range as text
  EXPECT_EQ(server_api::row_f64(row, 2), 12.5);
  EXPECT_EQ(server_api::row_str(row, 3), "2024-01-02 03:04:05");
  EXPECT_EQ(server_api::row_str(row, 4), "26:03:04");
  // The float reads back as "0.1" in the server's own text.
  EXPECT_EQ(server_api::row_str(row, 5), "0.1");
}

TEST(UpsertUserId, NamesDifferingInCaseShareOneRowAndPollsSpendNoIds) {
  LauncherDatabase launcher;
  server_api::init_database_schema();
  auto connection = launcher.connection();
  auto alpha = server_api::upsert_user_id(connection, "Alpha");
  ASSERT_TRUE(alpha.ok()) << alpha.error();
  // The next auto-increment id, read after the first insert, to show that later lookups of the
  // same name take no ids.
  const std::string next_id = launcher.scalar(
      "SELECT AUTO_INCREMENT FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'users'");
  for (int i = 0; i < 1000; ++i) {
    // 1000 calls alternating lowercase and uppercase forms of the name, each returning Alpha's id.
    auto again = server_api::upsert_user_id(connection, i % 2 ? "alpha" : "ALPHA");
    ASSERT_TRUE(again.ok()) << again.error();
    ASSERT_EQ(*again, *alpha);
  }
  EXPECT_EQ(launcher.scalar("SELECT AUTO_INCREMENT FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                            "AND TABLE_NAME = 'users'"),
            next_id);
  auto beta = server_api::upsert_user_id(connection, "Beta");
  ASSERT_TRUE(beta.ok());
  // Beta takes the very next id, confirming the lookups used none.
  EXPECT_EQ(*beta, *alpha + 1);
  EXPECT_EQ(launcher.scalar("SELECT GROUP_CONCAT(username ORDER BY id) FROM users"), "Alpha,Beta");
  // A created user has the default role and no hash or email.
  EXPECT_EQ(launcher.scalar("SELECT CONCAT(role, ' ', IFNULL(password_hash, 'NULL'), ' ', IFNULL(email, 'NULL')) "
                            "FROM users WHERE username = 'Beta'"),
            "Oyuncu NULL NULL");
}

TEST(UpsertUserId, ConcurrentFirstCallsForOneNameGetOneId) {
  LauncherDatabase launcher;
  server_api::init_database_schema();
  std::vector<std::future<Result<std::uint64_t>>> calls;
  for (int i = 0; i < 8; ++i) {
    // Eight threads, each with its own connection, race to create the same new name.
    calls.push_back(std::async(std::launch::async, [&launcher] {
      auto connection = launcher.connection();
      return server_api::upsert_user_id(connection, "Yeni");
    }));
  }
  std::set<std::uint64_t> ids;
  for (auto& call : calls) {
    auto id = call.get();
    ASSERT_TRUE(id.ok()) << id.error();
    ids.insert(*id);
  }
  // All eight calls return one nonzero id, and the table holds a single row.
  EXPECT_EQ(ids.size(), 1u);
  EXPECT_NE(*ids.begin(), 0u);
  EXPECT_EQ(launcher.scalar("SELECT COUNT(*) FROM users"), "1");
}

TEST(UpsertUserId, AMissingTableIsTheClientsError) {
  LauncherDatabase launcher;
  auto connection = launcher.connection();
  // Without the schema check there is no users table; the returned error names it.
  auto id = server_api::upsert_user_id(connection, "Alpha");
  ASSERT_FALSE(id.ok());
  EXPECT_NE(id.error().find("users"), std::string::npos) << id.error();
}

}  // namespace
