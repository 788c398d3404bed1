// The local API's routes: one table matched by method and whole path, each row with its session
// guard and the function that answers it.
//
// Naming: a function that answers a route is named route_ and the words of its path after "/api/"
// (route_friends_state for "/api/friends/state"), with get_ or post_ before them when one path serves
// both methods (route_get_shoutbox, route_post_shoutbox). Its overloads take the HTTP request (the
// table's row) or typed inputs (for the launcher's own callers) and answer the same. Nothing else uses
// the prefix.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json.h"
#include "core/app_types.h"
#include "server_api/request_parts.h"
#include "services/discord_rpc.h"

namespace server_api {

// What every route may use besides its inputs; shared with the rest of the launcher.
struct SharedValues {
  DiscordRpcHandle rpc;
  EventEmitter emit;
  WindowActionCallback window_action;
  RunningGameSlot game;
  // The video page's own listener, where GET "/ytplayer" sends its frames; none when it could not bind.
  std::optional<std::uint16_t> video_page_port;
};

// One request as the routes see it.
struct RouteRequest {
  RequestTarget target;
  Json body;  // null for GET
  std::string client_address;
  const SharedValues& shared;
};

// A route's answer to callers in process: an HTTP status and a JSON value.
struct JsonAnswer {
  std::uint16_t status = 200;
  Json value;
};

// What a caller in process is told when a route could not answer (it failed unexpectedly).
inline constexpr std::string_view kUnreachable = "Yerel API sunucusuna ulaşılamadı.";

// One answer; JSON answers carry "application/json; charset=utf-8".
struct HttpAnswer {
  int status = 200;
  std::string body;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;  // besides the cross-origin ones
};

// Compact JSON (invalid UTF-8 replaced); "{}" when it cannot be written.
HttpAnswer respond_json(int status, const Json& value);
// The same with the keys in the order they were written.
HttpAnswer respond_ordered_json(int status, const OrderedJson& value);
// {"success": false, "message": message}
HttpAnswer failure_answer(int status, const std::string& message);

enum class HttpMethod : std::uint8_t { Get, Post };

// Which saved session must be online before a guarded route runs.
enum class SessionGuard : std::uint8_t {
  None,
  NamedAccount,          // the valid "username" of the query
  NamedOrActiveAccount,  // that name when it is valid, else the active account
};

// The answer of a guard that fails (status 403 with "offlineBlocked": true).
enum class OfflineBlock : std::uint8_t { None, WebProfile, PlayerProfile, Leaderboards, ServerStatistics };

// Where a route that acts as a player reads that player's name. Such a route acts only as the
// launcher's signed-in account (the saved store's active account with an online session): a request
// naming anyone else is answered 403 "Yetkisiz." before the route runs.
enum class Actor : std::uint8_t { None, BodyUsername, BodyFromUsername, QueryUsername };

using RouteHandler = HttpAnswer (*)(const RouteRequest&);

struct Route {
  HttpMethod method;
  std::string_view path;
  SessionGuard guard;
  OfflineBlock block;
  RouteHandler handler;
  Actor actor = Actor::None;
};

std::span<const Route> all_routes();
// Exact, case-sensitive match of the whole path; nullptr when no row has it for this method.
const Route* find_route(HttpMethod method, std::string_view path);
// Runs the guards, then the handler.
HttpAnswer run_route(const Route& route, const RouteRequest& request);

// The Actor column's rule, also for callers in process: 403 "Yetkisiz." when player is a valid user
// name that is not the launcher's signed-in online account; nullopt lets the route answer.
std::optional<JsonAnswer> refuse_acting_player(const std::optional<std::string>& player);

}  // namespace server_api
