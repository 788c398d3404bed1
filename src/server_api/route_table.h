// The local API's routes: one table matched by method and whole path, each row with its session
// guard and the function that answers it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/json.h"
#include "core/app_types.h"
#include "server_api/request_parts.h"
#include "services/discord_rpc.h"

namespace server_api {

// Who types to whom: "sender->receiver" (both lower case) to the moment, in milliseconds since the
// Unix epoch, until which the sender counts as typing. Memory only.
struct TypingFlagsState {
  std::mutex mutex;
  std::unordered_map<std::string, std::uint64_t> typing_until;
};
using TypingFlags = std::shared_ptr<TypingFlagsState>;

// What every route may use besides its inputs; shared with the rest of the launcher.
struct SharedValues {
  DiscordRpcHandle rpc;
  EventEmitter emit;
  WindowActionCallback window_action;
  RunningGameSlot game;
  TypingFlags typing;
};

// One request as the routes see it.
struct RouteRequest {
  RequestTarget target;
  Json body;  // null for GET
  std::string client_address;
  const SharedValues& shared;
};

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

std::span<const Route> route_table();
// Exact, case-sensitive match of the whole path; nullptr when no row has it for this method.
const Route* find_route(HttpMethod method, std::string_view path);
// Runs the guards, then the handler.
HttpAnswer run_route(const Route& route, const RouteRequest& request);

}  // namespace server_api
