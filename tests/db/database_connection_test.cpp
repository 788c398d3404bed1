/*
 * Runs the mariadb command-line client against the test server named by the DB_* environment
 * variables and expects the time zone +00:00 and the zarno_test database.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/process.h"

namespace {

// The private test server started by scripts/start-test-db answers on the exported DB_* settings.
TEST(TestDatabase, AcceptsAConnectionWithTheExportedSettings) {
  const char* host = std::getenv("DB_HOST");
  const char* port = std::getenv("DB_PORT");
  ASSERT_TRUE(host && port) << "DB_HOST and DB_PORT must be set by scripts/start-test-db";
  platform::SpawnOptions options;
  // --no-defaults keeps option files from overriding these settings, and -N drops column headers
  // so the output is one tab-separated line.
  options.argv = {"mariadb", "--no-defaults", "-h", host, "-P", port, "-u", std::getenv("DB_USER"),
                  std::string("-p") + std::getenv("DB_PASSWORD"), std::getenv("DB_NAME"), "-N", "-e",
                  "SELECT @@time_zone, DATABASE()"};
  auto run = platform::run_captured(options, std::chrono::seconds(20));
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run->status.code, 0) << run->err;
  EXPECT_EQ(run->out, "+00:00\tzarno_test\n");
}

}  // namespace
