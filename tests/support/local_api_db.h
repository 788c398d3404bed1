// The launcher database of one test and the local API's routes called in process against it.
#pragma once

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "common/json.h"
#include "database/database.h"
#include "server_api/route_table.h"
#include "support/test_db.h"
#include "support/test_support.h"

namespace testkit {

// The launcher pool pointed at a database of the test's own, as a fresh process would see it.
struct LauncherDatabase {
  ScopedHome home;
  ScopedDatabase db;
  ScopedEnv name{"DB_NAME", db.name()};
  ScopedEnv ssl{"DB_SSL", "false"};

  LauncherDatabase();
  ~LauncherDatabase();

  database::DbConnection connection() const;
  // The first column of the first row as text; "(no row)" without one.
  std::string scalar(const std::string& sql) const;
};

// A LauncherDatabase whose tables the server's schema check has made.
struct LauncherSchema : LauncherDatabase {
  LauncherSchema();
};

// Leaves the account store as a sign-in through the page does: the name active, online, with a token.
void sign_in(const std::string& name);
// The player a request acts as, as the page names it: the body's "username" or "fromUsername", else the
// query's "username"; empty when it names none.
std::string acting_player(const std::string& target, const Json& body);

struct RouteReply {
  int status = 0;
  Json body;
};

// What the routes may use besides their inputs; records the window commands and page events.
struct RecordingShared {
  std::vector<std::string> calls;  // "window:show", "event:<name> <payload>"
  server_api::SharedValues values();
};

// The route table's row for method and path, run as the server runs it (guard, inputs, route).
RouteReply call_route(server_api::HttpMethod method, const std::string& target, const Json& body = nullptr);
RouteReply call_route(server_api::HttpMethod method, const std::string& target, const Json& body,
                      const server_api::SharedValues& shared);
inline RouteReply post_route(const std::string& path, const Json& body) {
  return call_route(server_api::HttpMethod::Post, path, body);
}

// Runs `work(i)` for i in [0, count) on threads released at the same moment, and waits for them.
template <class Work>
void all_at_once(int count, Work work) {
  std::latch start(count);
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      work(i);
    });
  }
  for (auto& thread : threads) thread.join();
}

}  // namespace testkit
