/*
 * Gives tests in-process access to the launcher's local API. LauncherDatabase resets the launcher
 * connection pool when it is created and destroyed, and reads single values from it;
 * LauncherSchema creates the schema. sign_in writes a saved account, and call_route runs a matched
 * route directly, with no HTTP. RecordingShared records the events and window actions a route
 * raises as text in calls.
 */
#include "support/local_api_db.h"

#include <stdexcept>

#include "core/config_accounts.h"
#include "server_api/db_helpers.h"
#include "server_api/schema.h"

namespace testkit {

LauncherDatabase::LauncherDatabase() { database::reset_launcher_pool_for_tests(); }
LauncherDatabase::~LauncherDatabase() { database::reset_launcher_pool_for_tests(); }

// Takes a connection from the pool on every call; a pool or connection error becomes a
// runtime_error, so the test fails at that point.
database::DbConnection LauncherDatabase::connection() const {
  auto pool = database::launcher_pool();
  if (!pool) throw std::runtime_error(pool.error());
  auto connection = (*pool)->get();
  if (!connection) throw std::runtime_error(connection.error());
  return std::move(*connection);
}

// Returns the first column of the first row. An empty result gives the literal "(no row)", so
// tests can compare against that text.
std::string LauncherDatabase::scalar(const std::string& sql) const {
  auto result = connection().query(sql);
  if (!result) throw std::runtime_error(result.error());
  return result->rows.empty() ? "(no row)" : server_api::row_str(result->rows[0], 0);
}

LauncherSchema::LauncherSchema() { server_api::init_database_schema(); }

// Saves one online account, made active, whose token is "session-" followed by the name; a failed
// write throws.
void sign_in(const std::string& name) {
  auto written = config::sync_saved_accounts(
      {{"activeUsername", name},
       {"accounts", {{{"username", name}, {"token", "session-" + name}, {"credits", "0"}, {"isOffline", false}}}}});
  if (!written) throw std::runtime_error("sign-in: " + written.error());
}

// A string "username" in the body is used first, then a string "fromUsername". Otherwise the
// "username" query parameter of the target is used, and an empty string if there is none.
std::string acting_player(const std::string& target, const Json& body) {
  for (const char* key : {"username", "fromUsername"}) {
    if (body.is_object() && body.contains(key) && body[key].is_string()) return body[key].get<std::string>();
  }
  auto query = server_api::parse_request_target(target).query;
  auto name = query.find("username");
  return name == query.end() ? std::string() : name->second;
}

// The Discord RPC sink drops every command. Events are recorded as "event:<name> <dumped
// payload>", and only WindowAction::Show is told apart from other actions. The lambdas capture
// this, so the returned values must not outlive this RecordingShared.
server_api::SharedValues RecordingShared::values() {
  return {DiscordRpcHandle::start_with_sink([](const RpcCmd&) {}),
          [this](const std::string& event, const Json& payload) { calls.push_back("event:" + event + " " + json_io::dump(payload)); },
          [this](WindowAction action) { calls.push_back(action == WindowAction::Show ? "window:show" : "window:other"); },
          make_running_game_slot(), std::nullopt};
}

// shared is a local, but its values are only used inside the nested call_route, which returns
// before shared is destroyed.
RouteReply call_route(server_api::HttpMethod method, const std::string& target, const Json& body) {
  RecordingShared shared;
  return call_route(method, target, body, shared.values());
}

RouteReply call_route(server_api::HttpMethod method, const std::string& target, const Json& body,
                      const server_api::SharedValues& shared) {
  auto parsed = server_api::parse_request_target(target);
  const server_api::Route* route = server_api::find_route(method, parsed.path);
  if (!route) throw std::runtime_error("no route " + target);
  server_api::RouteRequest request{parsed, body, "127.0.0.1", shared};
  server_api::HttpAnswer answer = server_api::run_route(*route, request);
  return {answer.status, Json::parse(answer.body)};
}

}  // namespace testkit
