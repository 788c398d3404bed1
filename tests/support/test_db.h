// The private MariaDB of the tests (DB_* exported by scripts/test) and throw-away databases on it.
#pragma once

#include <string>

#include "database/database.h"

namespace testkit {

// The exported settings (TLS off, as the test server is reached in plain TCP by default).
database::DbSettings test_db_settings();

// A database of its own for one test, dropped again at the end of the scope; tests in parallel
// processes never see each other's tables.
class ScopedDatabase {
 public:
  ScopedDatabase();
  ~ScopedDatabase();
  ScopedDatabase(const ScopedDatabase&) = delete;
  ScopedDatabase& operator=(const ScopedDatabase&) = delete;

  const std::string& name() const { return name_; }
  // The test settings pointing at this database.
  database::DbSettings settings() const;
  // Runs one plain statement in this database; fails the test when it fails.
  void run(const std::string& sql) const;

 private:
  std::string name_;
};

}  // namespace testkit
