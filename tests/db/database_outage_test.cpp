#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <map>

#include "platform/process.h"
#include "server_api/db_helpers.h"
#include "support/scoped_clocks.h"
#include "support/test_support.h"

namespace {

using testkit::ScopedEnv;

const std::string kUnreachable = "MySQL Sunucusuna bağlanılamadı. Lütfen bağlantı ayarlarını kontrol edin.";

// A MariaDB server of this test alone (scripts/start-test-db), so it can be stopped and started again.
class SpareServer {
 public:
  SpareServer() {
    script("start");
    std::ifstream in(env_file_);
    for (std::string line; std::getline(in, line);) {
      if (!line.starts_with("export ")) continue;
      const auto equals = line.find('=');
      env_[line.substr(7, equals - 7)] = line.substr(equals + 1);
    }
  }
  ~SpareServer() { script("stop"); }

  void halt() { script("halt"); }
  void resume() { script("resume"); }
  const std::string& operator[](const std::string& name) { return env_.at(name); }

 private:
  void script(const std::string& action) {
    platform::SpawnOptions options;
    options.argv = {(testkit::source_dir() / "scripts/start-test-db").string(), action, env_file_.string()};
    auto run = platform::run_captured(options, std::chrono::minutes(3));
    if (!run || run->status.code != 0) {
      throw std::runtime_error("start-test-db " + action + ": " + (run ? run->err : run.error()));
    }
  }

  testkit::TempDir dir_;
  testkit::fs::path env_file_ = dir_ / "db.env";
  std::map<std::string, std::string> env_;
};

std::string first_value(database::DbConnection& connection, const std::string& sql) {
  auto result = connection.query(sql);
  return result ? server_api::row_str(result->rows.at(0), 0) : "error: " + result.error();
}

// What every request does first: the kept pool, then one connection of it.
Result<database::DbConnection> request_connection() {
  auto pool = database::launcher_pool();
  if (!pool) return pool.take_error();
  return (*pool)->get();
}

// Eight requests at once; each one's error text as a user would read it (empty when it connected).
std::vector<std::string> concurrent_request_errors() {
  std::vector<std::future<std::string>> requests;
  for (int i = 0; i < 8; ++i) {
    requests.push_back(std::async(std::launch::async, [] {
      auto connection = request_connection();
      return connection ? std::string() : server_api::db_err_message(connection.error());
    }));
  }
  std::vector<std::string> out;
  for (auto& request : requests) out.push_back(request.get());
  return out;
}

TEST(LauncherPoolOutage, SessionsAreUtcAndThePoolRecoversFromAStoppedServer) {
  SpareServer spare;
  ScopedEnv host("DB_HOST", spare["DB_HOST"]), port("DB_PORT", spare["DB_PORT"]), user("DB_USER", spare["DB_USER"]),
      password("DB_PASSWORD", spare["DB_PASSWORD"]), name("DB_NAME", spare["DB_NAME"]), ssl("DB_SSL", "false");
  database::reset_launcher_pool_for_tests();

  // The server's own zone is not UTC; the launcher's sessions are.
  {
    auto admin_settings = database::launcher_db_settings_from_env();
    admin_settings.initial_connections = 1;
    auto admin = database::build_mysql_pool(admin_settings);
    ASSERT_TRUE(admin.ok()) << admin.error();
    ASSERT_TRUE((*admin)->get()->query("SET GLOBAL time_zone = '+03:00'").ok());
  }
  {
    auto connection = request_connection();
    ASSERT_TRUE(connection.ok()) << connection.error();
    EXPECT_EQ(first_value(*connection, "SELECT @@session.time_zone"), "+00:00");
    EXPECT_EQ(first_value(*connection, "SELECT TIMESTAMPDIFF(MINUTE, UTC_TIMESTAMP(), NOW())"), "0");
  }

  spare.halt();
  {
    // The first request finds the server gone: when its idle connection is checked, or at its query...
    auto connection = request_connection();
    EXPECT_TRUE(!connection.ok() || !connection->query("SELECT 1").ok());
  }
  // ...and every later request is told the server cannot be reached, not handed a dead connection.
  EXPECT_EQ(concurrent_request_errors(), std::vector<std::string>(8, kUnreachable));

  spare.resume();
  // The kept pool serves again without a restart of the launcher.
  EXPECT_EQ(concurrent_request_errors(), std::vector<std::string>(8, ""));
  {
    auto connection = request_connection();
    ASSERT_TRUE(connection.ok()) << connection.error();
    EXPECT_EQ(first_value(*connection, "SELECT @@session.time_zone"), "+00:00");
  }

  // A pool first needed during an outage: the requests share one failed build, which is remembered for a
  // moment after the server is back, then the next request builds the pool.
  testkit::ScopedClocks clocks(clocks::WallTime{});
  spare.halt();
  database::reset_launcher_pool_for_tests();
  EXPECT_EQ(concurrent_request_errors(), std::vector<std::string>(8, kUnreachable));
  spare.resume();
  EXPECT_EQ(concurrent_request_errors(), std::vector<std::string>(8, kUnreachable));
  clocks.advance(std::chrono::seconds(3));
  EXPECT_EQ(concurrent_request_errors(), std::vector<std::string>(8, ""));
  database::reset_launcher_pool_for_tests();
}

}  // namespace
