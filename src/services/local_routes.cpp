/*
 * Keeps a process-wide table of in-process routes keyed by "METHOD path". A shared mutex lets
 * lookups run together while registration and clearing run alone. call runs the route on the
 * caller's thread. call_within runs it on a detached thread and waits on a shared PendingAnswer up
 * to the limit, so a slow route keeps running after its caller has gone. proxy_get and proxy_post
 * wrap call_within with the proxy limit and turn each failure into JSON.
 */
#include "services/local_routes.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace local_routes {

namespace {

struct Table {
  std::shared_mutex mutex;
  // std::less<> allows lookup by other string types, but route_key still builds a std::string for
  // each lookup.
  std::map<std::string, Route, std::less<>> routes;
};

Table& table() {
  static Table instance;
  return instance;
}

// Example: "GET" and "/x" give "GET /x"; a path with a query string is a different key.
std::string route_key(std::string_view method, std::string_view path) {
  return std::string(method) + " " + std::string(path);
}

Result<Route> find_route(std::string_view method, std::string_view path) {
  std::shared_lock lock(table().mutex);
  auto found = table().routes.find(route_key(method, path));
  // An empty std::function counts as unregistered as well.
  if (found == table().routes.end() || !found->second) return fail(std::string(kUnreachable));
  return found->second;  // the route runs without the table's lock
}

// A route that throws answers like a server that could not be reached.
Result<Answer> run_caught(const Route& route, const Request& request) {
  try {
    return route(request);
  } catch (...) {
    return fail(std::string(kUnreachable));
  }
}

// What a route thread hands back to its caller, who may have stopped waiting.
struct PendingAnswer {
  std::mutex mutex;
  std::condition_variable done;
  std::optional<Result<Answer>> answer;
};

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
  auto route = find_route(method, path);
  if (!route) return route.take_error();
  // Runs on the caller's thread with no catch, so an exception the route throws reaches the caller
  // of call.
  return (*route)(request);
}

Result<Answer> call_within(std::chrono::milliseconds limit, std::string_view method, std::string_view path,
                           const Request& request) {
  auto route = find_route(method, path);
  if (!route) return route.take_error();
  // Shared ownership keeps PendingAnswer alive for the thread after a timed-out caller has
  // returned.
  auto pending = std::make_shared<PendingAnswer>();
  try {
    // The request is captured by copy because the caller's reference can be gone by the time the
    // thread finishes.
    std::thread([pending, handler = std::move(*route), request] {
      Result<Answer> answer = run_caught(handler, request);
      std::lock_guard lock(pending->mutex);
      pending->answer = std::move(answer);
      pending->done.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return fail(std::string(kUnreachable));  // no thread to spare: as if the server were down
  }
  std::unique_lock lock(pending->mutex);
  // The predicate covers spurious wakeups and an answer stored before the wait began.
  if (!pending->done.wait_for(lock, limit, [&] { return pending->answer.has_value(); })) {
    return fail(std::string(kNoAnswer));
  }
  return std::move(*pending->answer);
}

}  // namespace local_routes

namespace commands {

namespace {

// Milliseconds; 0 means the built-in limit.
std::atomic<std::int64_t> proxy_limit_for_tests{0};

std::chrono::milliseconds proxy_time_limit() {
  // Zero or a negative value falls back to kProxyTimeLimit.
  std::int64_t replaced = proxy_limit_for_tests.load();
  return replaced > 0 ? std::chrono::milliseconds(replaced) : kProxyTimeLimit;
}

// The server route's body is null when what it wrote was not JSON.
constexpr std::string_view kNotJson = "Yerel API sunucusunun yanıtı JSON değil.";

}  // namespace

Json proxy_get(std::string_view path, Json query, Json fallback) {
  auto answer = local_routes::call_within(proxy_time_limit(), "GET", path, {.query = std::move(query), .body = nullptr});
  // Check order matters: a null body (not JSON) returns the fallback untouched, any other answer
  // returns its body whatever the status, and only a failure writes "message", and only into an
  // object fallback.
  if (answer && answer->body.is_null()) return fallback;
  if (answer) return std::move(answer->body);
  if (fallback.is_object()) fallback["message"] = answer.error();
  return fallback;
}

Json proxy_post(std::string_view path, Json body) {
  auto answer =
      local_routes::call_within(proxy_time_limit(), "POST", path, {.query = Json::object(), .body = std::move(body)});
  if (answer && answer->body.is_null()) return Json{{"success", false}, {"message", kNotJson}};
  if (answer) return std::move(answer->body);
  return Json{{"success", false}, {"message", answer.error()}};
}

void set_proxy_time_limit_for_tests(std::optional<std::chrono::milliseconds> limit) {
  // nullopt is stored as 0, which proxy_time_limit reads as the built-in limit.
  proxy_limit_for_tests.store(limit ? limit->count() : 0);
}

}  // namespace commands
