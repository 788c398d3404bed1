// The local API server on a database of the test's own, with the launcher's schema, for the social
// routes: requests over loopback, and direct seeding and reading of rows.
#pragma once

#include <cstdint>
#include <string>

#include "common/json.h"
#include "database/database.h"
#include "support/local_api_db.h"
#include "support/test_db.h"
#include "support/test_support.h"

namespace testkit {

struct ApiAnswer {
  int status = 0;
  Json body;
};

class SocialApi {
 public:
  SocialApi();
  ~SocialApi();

  // As the page sends them: signed in as the player the request names.
  ApiAnswer get(const std::string& target) const;
  ApiAnswer post(const std::string& path, const Json& body) const;
  // Signed in as `signed_in`, whoever the request names.
  ApiAnswer get_signed_in_as(const std::string& signed_in, const std::string& target) const;
  ApiAnswer post_signed_in_as(const std::string& signed_in, const std::string& path, const Json& body) const;

  // The player's id, made when the name is new.
  std::uint64_t user(const std::string& name) const;
  // Stores the pair's friendship row directly.
  void relate(const std::string& a, const std::string& b, const std::string& status,
              const std::string& requested_by) const;
  // Runs one statement in the test's database; the first column of the first row, or "(no row)".
  std::string scalar(const std::string& sql) const;
  void run(const std::string& sql) const { db_.run(sql); }

 private:
  database::DbConnection connection() const;

  ScopedHome home_;
  ScopedDatabase db_;
  ScopedEnv name_{"DB_NAME", db_.name()};
  ScopedEnv ssl_{"DB_SSL", "false"};
  std::uint16_t port_ = 0;
};

}  // namespace testkit
