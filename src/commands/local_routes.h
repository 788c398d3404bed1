// The local API server's routes as the page channels call them: in process, through functions the
// server registers at start-up. A route nobody registered answers as if the server could not be
// reached, so the channels work (and fail soundly) before and without the server.
#pragma once

#include <functional>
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

// The route's answer, or kUnreachable when it is not registered.
Result<Answer> call(std::string_view method, std::string_view path, const Request& request);

}  // namespace local_routes

namespace ipc_handlers {

// A reading route: its JSON answer whatever the status; unreachable gives the fallback, with
// "message" set to the failure when the fallback is an object.
Json proxy_get(std::string_view path, Json query, Json fallback);
// A changing route with a JSON body: its JSON answer whatever the status; unreachable gives
// {"success": false, "message": the failure}.
Json proxy_post(std::string_view path, Json body);

}  // namespace ipc_handlers
