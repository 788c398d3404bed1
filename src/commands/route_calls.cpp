#include "commands/route_calls.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "common/result.h"

namespace commands {

namespace {

// Milliseconds; 0 means the built-in limit.
std::atomic<std::int64_t> limit_for_tests{0};

std::chrono::milliseconds time_limit() {
  std::int64_t replaced = limit_for_tests.load();
  return replaced > 0 ? std::chrono::milliseconds(replaced) : kRouteTimeLimit;
}

// What a route thread hands back to its caller, who may have stopped waiting.
struct PendingAnswer {
  std::mutex mutex;
  std::condition_variable done;
  std::optional<Result<server_api::JsonAnswer>> answer;
};

Result<server_api::JsonAnswer> run_caught(const RouteCall& route) {
  try {
    return route();
  } catch (...) {
    return fail(std::string(server_api::kUnreachable));
  }
}

// The database client has no read time-out and its pool waits for a free connection without one, so
// only a thread of the route's own lets the caller stop waiting; a late answer is dropped.
Result<server_api::JsonAnswer> answer_within_limit(RouteCall route) {
  auto pending = std::make_shared<PendingAnswer>();
  try {
    std::thread([pending, route = std::move(route)] {
      Result<server_api::JsonAnswer> answer = run_caught(route);
      std::lock_guard lock(pending->mutex);
      pending->answer = std::move(answer);
      pending->done.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return fail(std::string(server_api::kUnreachable));  // no thread to spare
  }
  std::unique_lock lock(pending->mutex);
  if (!pending->done.wait_for(lock, time_limit(), [&] { return pending->answer.has_value(); })) {
    return fail(std::string(kNoAnswer));
  }
  return std::move(*pending->answer);
}

}  // namespace

Json read_route(RouteCall route, Json fallback) {
  auto answer = answer_within_limit(std::move(route));
  if (answer) return std::move(answer->value);
  if (fallback.is_object()) fallback["message"] = answer.error();
  return fallback;
}

Json change_route(RouteCall route) { return read_route(std::move(route), {{"success", false}}); }

void set_route_time_limit_for_tests(std::optional<std::chrono::milliseconds> limit) {
  limit_for_tests.store(limit ? limit->count() : 0);
}

}  // namespace commands
