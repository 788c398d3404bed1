/*
 * Runs the real embedded API server against a fresh test database and talks to it over loopback
 * HTTP. The constructor resets the launcher pool, creates the schema and starts the server with
 * no-op page-event and window callbacks. Each request first signs a player in through sign_in,
 * then sends through a new httplib client and returns the status with the parsed JSON body. The
 * seeding helpers open a separate pooled connection to the test database for each call.
 */
#include "support/social_api.h"

#include <httplib.h>

#include <stdexcept>

#include "server_api/db_helpers.h"
#include "server_api/embedded_server.h"
#include "server_api/schema.h"

namespace testkit {

namespace {

// A transport failure or a non-JSON body throws an error naming the request, so a test stops there
// instead of inspecting an empty body.
ApiAnswer answer_of(const httplib::Result& result, const std::string& what) {
  if (!result) throw std::runtime_error(what + ": no answer");
  auto body = json_io::parse_lenient(result->body);
  if (!body) throw std::runtime_error(what + ": not JSON: " + result->body);
  return {result->status, std::move(*body)};
}

}  // namespace

SocialApi::SocialApi() {
  // By the time the body runs, the members have set DB_NAME and DB_SSL. Resetting the pool drops
  // any pool built earlier, so the server connects to this object's database. The destructor
  // resets the pool again.
  database::reset_launcher_pool_for_tests();
  server_api::init_database_schema();
  // Port 0 lets the server pick a free port; its chosen API port is kept for the clients below.
  auto port = server_api::start_embedded_server_on(0, DiscordRpcHandle::start(), [](const std::string&, const Json&) {},
                                                   [](WindowAction) {}, make_running_game_slot());
  if (!port) throw std::runtime_error("the local API server did not start");
  port_ = port->api;
}

SocialApi::~SocialApi() { database::reset_launcher_pool_for_tests(); }

ApiAnswer SocialApi::get(const std::string& target) const {
  return get_signed_in_as(acting_player(target, nullptr), target);
}

ApiAnswer SocialApi::post(const std::string& path, const Json& body) const {
  return post_signed_in_as(acting_player(path, body), path, body);
}

ApiAnswer SocialApi::get_signed_in_as(const std::string& signed_in, const std::string& target) const {
  sign_in(signed_in);
  httplib::Client client("127.0.0.1", port_);
  // With URL encoding off, the target and its query string go out byte for byte as the test wrote
  // them.
  client.set_url_encode(false);
  return answer_of(client.Get(target), "GET " + target);
}

ApiAnswer SocialApi::post_signed_in_as(const std::string& signed_in, const std::string& path, const Json& body) const {
  sign_in(signed_in);
  httplib::Client client("127.0.0.1", port_);
  return answer_of(client.Post(path, json_io::dump(body), "application/json"), "POST " + path);
}

// A new pool is built from this database's settings on every call, and one connection is taken
// from it.
database::DbConnection SocialApi::connection() const {
  auto pool = database::build_mysql_pool(db_.settings());
  if (!pool) throw std::runtime_error(pool.error());
  auto connection = (*pool)->get();
  if (!connection) throw std::runtime_error(connection.error());
  return std::move(*connection);
}

std::uint64_t SocialApi::user(const std::string& name) const {
  auto c = connection();
  auto id = server_api::upsert_user_id(c, name);
  if (!id) throw std::runtime_error(id.error());
  return *id;
}

void SocialApi::relate(const std::string& a, const std::string& b, const std::string& status,
                       const std::string& requested_by) const {
  // All three names become users first. The row stores the smaller id as low and the larger as
  // high, so relate("b","a",...) and relate("a","b",...) write the same row. A repeat only updates
  // the status and the requester.
  const std::uint64_t ida = user(a), idb = user(b), by = user(requested_by);
  auto c = connection();
  auto done = c.execute(
      "INSERT INTO friendships (user_low_id, user_high_id, requested_by_user_id, status) VALUES (?, ?, ?, ?) "
      "ON DUPLICATE KEY UPDATE requested_by_user_id = VALUES(requested_by_user_id), status = VALUES(status)",
      {std::min(ida, idb), std::max(ida, idb), by, status});
  if (!done) throw std::runtime_error(done.error());
}

std::string SocialApi::scalar(const std::string& sql) const {
  auto c = connection();
  auto result = c.query(sql);
  if (!result) throw std::runtime_error(sql + ": " + result.error());
  return result->rows.empty() ? "(no row)" : server_api::row_str(result->rows[0], 0);
}

}  // namespace testkit
