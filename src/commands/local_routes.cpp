/*
 * Keeps one process-wide table of route handlers keyed by method and path, guarded by a shared
 * mutex. Lookups can run together, while registering and clearing take the mutex exclusively. call
 * copies the handler out under the shared lock and runs it after releasing it, so a route can
 * itself register or call routes without blocking on the table. The proxy helpers wrap call for
 * the page channels, turning a missing route into a fallback or a failure answer.
 */
#include "commands/local_routes.h"

#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>

namespace local_routes {

namespace {

struct Table {
  std::shared_mutex mutex;
  std::map<std::string, Route, std::less<>> routes;
};

Table& table() {
  static Table instance;
  return instance;
}

// Method and path are joined by one space; "GET" and "/status" give "GET /status".
std::string route_key(std::string_view method, std::string_view path) {
  return std::string(method) + " " + std::string(path);
}

}  // namespace

void register_route(std::string_view method, std::string_view path, Route route) {
  std::unique_lock lock(table().mutex);
  table().routes[route_key(method, path)] = std::move(route);
}

void clear_routes() {
  std::unique_lock lock(table().mutex);
  table().routes.clear();
}

Result<Answer> call(std::string_view method, std::string_view path, const Request& request) {
  Route route;
  {
    std::shared_lock lock(table().mutex);
    auto found = table().routes.find(route_key(method, path));
    // An empty function stored under the key is treated the same as no registration.
    if (found == table().routes.end() || !found->second) return fail(std::string(kUnreachable));
    route = found->second;  // the route runs without the table's lock
  }
  return route(request);
}

}  // namespace local_routes

namespace ipc_handlers {

Json proxy_get(std::string_view path, Json query, Json fallback) {
  auto answer = local_routes::call("GET", path, {.query = std::move(query), .body = nullptr});
  if (answer) return std::move(answer->body);
  // A fallback that is not an object, such as null or an array, comes back unchanged without a
  // message.
  if (fallback.is_object()) fallback["message"] = answer.error();
  return fallback;
}

Json proxy_post(std::string_view path, Json body) {
  auto answer = local_routes::call("POST", path, {.query = Json::object(), .body = std::move(body)});
  if (answer) return std::move(answer->body);
  return Json{{"success", false}, {"message", answer.error()}};
}

}  // namespace ipc_handlers
