// The local API server's routes as the page channels call them: in process, through functions the
// server registers at start-up. A route nobody registered answers as if the server could not be
// reached, so the channels work (and fail soundly) before and without the server.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

#include "common/json.h"
#include "common/result.h"

namespace local_routes {

struct Request {
  // Query inputs by name: texts, and JSON true or false for flags such as "force".
  Json query = Json::object();
  Json body;
};

struct Answer {
  int status = 200;
  Json body;
};

using Route = std::function<Answer(const Request&)>;

// Method is "GET" or "POST"; path is the route's exact path without a query. A later
// registration of the same route replaces the earlier one.
void register_route(std::string_view method, std::string_view path, Route route);
// Forgets every route (tests start from nothing).
void clear_routes();

// The web sign-on code exchange has no HTTP route: the server registers it under this name for the
// launcher's own in-process call (POST, body {"code": the upper-cased code}).
inline constexpr std::string_view kWebSsoExchangeRoute = "/in-process/web-sso-exchange";

// The profile row without its session guard, for the role lookup of any user (GET, query "username").
inline constexpr std::string_view kProfileLookupRoute = "/in-process/leaderos-profile";

// The text a caller sees when no route answers.
inline constexpr std::string_view kUnreachable = "Yerel API sunucusuna ulaşılamadı.";

// The text a caller sees when a route does not answer in time.
inline constexpr std::string_view kNoAnswer = "Yerel API sunucusu zamanında yanıt vermedi.";

// The route's answer, or kUnreachable when it is not registered.
Result<Answer> call(std::string_view method, std::string_view path, const Request& request);
// The same, or kNoAnswer once the time limit has passed; the route then finishes on its own thread
// and its answer is dropped.
Result<Answer> call_within(std::chrono::milliseconds limit, std::string_view method, std::string_view path,
                           const Request& request);

}  // namespace local_routes

namespace commands {

// The social proxies wait this long for a route.
inline constexpr std::chrono::milliseconds kProxyTimeLimit{8000};

// A reading route: its JSON answer whatever the status; unreachable or too slow gives the fallback,
// with "message" set to the failure when the fallback is an object; an answer that is not JSON gives
// the fallback unchanged.
Json proxy_get(std::string_view path, Json query, Json fallback);
// A changing route with a JSON body: its JSON answer whatever the status; unreachable, too slow or
// not JSON gives {"success": false, "message": the failure}.
Json proxy_post(std::string_view path, Json body);

// Test hook: another time limit for the proxies until reset (nullopt restores kProxyTimeLimit).
void set_proxy_time_limit_for_tests(std::optional<std::chrono::milliseconds> limit);

}  // namespace commands
