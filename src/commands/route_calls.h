// The social channels' calls of the local API's routes, in process. A route held up past the time
// limit (a database that stopped answering) leaves the page with kNoAnswer instead of a channel that
// never answers; a route that fails unexpectedly answers server_api::kUnreachable.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

#include "common/json.h"
#include "server_api/route_table.h"

namespace commands {

inline constexpr std::chrono::milliseconds kRouteTimeLimit{8000};
inline constexpr std::string_view kNoAnswer = "Yerel API sunucusu zamanında yanıt vermedi.";

// A route call with its inputs bound; it runs on a thread of its own, which may outlive the caller.
using RouteCall = std::function<server_api::JsonAnswer()>;

// A reading route: its JSON answer whatever the status; failed or too slow gives the fallback, with
// "message" set to the failure when the fallback is an object.
Json read_route(RouteCall route, Json fallback);
// A changing route: its JSON answer whatever the status; failed or too slow gives
// {"success": false, "message": the failure}.
Json change_route(RouteCall route);

// Test hook: another time limit until reset (nullopt restores kRouteTimeLimit).
void set_route_time_limit_for_tests(std::optional<std::chrono::milliseconds> limit);

}  // namespace commands
