/*
 * Creates a randomly named database on the server that the DB_* variables describe, and drops it
 * when the scope ends. test_db_settings reads the connection details, every one of them required.
 * ScopedDatabase uses those settings to create and drop its database. settings() and run reuse
 * them with the database name swapped for its own.
 */
#include "support/test_db.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "common/text.h"

namespace testkit {

namespace {

std::string required_env(const char* name) {
  const char* value = std::getenv(name);
  // A missing variable throws instead of falling back to a default.
  if (!value) throw std::runtime_error(std::string(name) + " is not set: run the tests through scripts/test");
  return value;
}

Result<database::DbConnection> admin_connection(const database::DbSettings& settings) {
  auto pool = database::build_mysql_pool(settings);
  if (!pool) return pool.take_error();
  return (*pool)->get();
}

}  // namespace

database::DbSettings test_db_settings() {
  database::DbSettings settings;
  settings.host = required_env("DB_HOST");
  // std::stoi throws when DB_PORT is not a number, and a value above 65535 wraps in the cast.
  settings.port = static_cast<std::uint16_t>(std::stoi(required_env("DB_PORT")));
  settings.user = required_env("DB_USER");
  settings.password = required_env("DB_PASSWORD");
  settings.database = required_env("DB_NAME");
  settings.tls = false;
  settings.initial_connections = 1;
  return settings;
}

// The name is the prefix plus the first eight characters of a random UUID, so concurrent tests get
// different databases.
ScopedDatabase::ScopedDatabase() : name_("zarno_t_" + text::random_uuid().substr(0, 8)) {
  auto connection = admin_connection(test_db_settings());
  if (!connection) throw std::runtime_error("test database: " + connection.error());
  auto created = connection->query("CREATE DATABASE `" + name_ + "` CHARACTER SET utf8mb4");
  if (!created) throw std::runtime_error("test database: " + created.error());
}

ScopedDatabase::~ScopedDatabase() {
  // The drop is best-effort: if no connection can be made or the statement fails, the destructor
  // silently does nothing.
  if (auto connection = admin_connection(test_db_settings())) (void)connection->query("DROP DATABASE `" + name_ + "`");
}

database::DbSettings ScopedDatabase::settings() const {
  auto settings = test_db_settings();
  settings.database = name_;
  return settings;
}

void ScopedDatabase::run(const std::string& sql) const {
  auto settings = this->settings();
  auto connection = admin_connection(settings);
  // ASSERT_TRUE returns from this void function on failure, so the test is marked failed while the
  // caller goes on running.
  ASSERT_TRUE(connection.ok()) << connection.error();
  auto done = connection->query(sql);
  ASSERT_TRUE(done.ok()) << sql << ": " << done.error();
}

}  // namespace testkit
