/*
 * Holds the fixed route table and dispatches to it. find_route compares method and exact path in
 * table order and returns the first match or null. run_route then applies two checks before the
 * handler runs. The first refuses with 403 when the row names an acting player who has no online
 * social session. The second, for guarded rows, requires a session for the query's username, or
 * for a named-or-active row with no username, any active session. A failed guard gets a 403 whose
 * extra field depends on the row's block kind.
 */
#include "server_api/route_table.h"

#include <array>

#include "server_api/account_routes.h"
#include "server_api/client_account_routes.h"
#include "server_api/client_media_routes.h"
#include "server_api/copy_image.h"
#include "server_api/embedded_server.h"
#include "server_api/friend_lists.h"
#include "server_api/friendship_routes.h"
#include "server_api/json_answer.h"
#include "server_api/leaderboards.h"
#include "server_api/messages_routes.h"
#include "server_api/music_routes.h"
#include "server_api/player_profile.h"
#include "server_api/presence_routes.h"
#include "server_api/server_stats_route.h"
#include "server_api/session_checks.h"
#include "server_api/shoutbox_routes.h"
#include "server_api/status_routes.h"
#include "server_api/web_bridge_routes.h"
#include "server_api/web_profile.h"
#include "server_api/web_sign_on.h"

namespace server_api {

namespace {

const char* const kJsonType = "application/json; charset=utf-8";

// A row for a route whose only input is the request's body.
template <JsonAnswer (*Answer)(const Json&)>
HttpAnswer from_body(const RouteRequest& request) {
  return respond_json(Answer(request.body));
}

using enum HttpMethod;
using enum SessionGuard;

constexpr OfflineBlock kNoBlock = OfflineBlock::None;

// Paths match exactly and the query is not part of them. If a method and path appeared twice, the
// later row would never be reached. Some rows share a handler, such as "/health" and
// "/api/web/status", or "/api/web/sso" and "/api/web/sso-prompt".
constexpr std::array kRoutes = {
    Route{Get, "/health", None, kNoBlock, route_web_status},
    Route{Get, "/api/web/status", None, kNoBlock, route_web_status},
    Route{Get, "/api/news", None, kNoBlock, route_news},
    Route{Get, "/ytplayer", None, kNoBlock, route_ytplayer},
    Route{Get, "/api/shoutbox", None, kNoBlock, route_get_shoutbox},
    Route{Get, "/api/music/list", None, kNoBlock, route_music_list},
    Route{Get, "/api/client/media", None, kNoBlock, route_client_media},
    Route{Get, "/api/client/media/cover", None, kNoBlock, route_client_media_cover},
    Route{Get, "/api/client/accounts", None, kNoBlock, route_client_accounts},
    Route{Get, "/api/friends/state", None, kNoBlock, route_friends_state, Actor::QueryUsername},
    Route{Get, "/api/friends/blocked", None, kNoBlock, route_friends_blocked, Actor::QueryUsername},
    Route{Get, "/api/friends/messages", None, kNoBlock, route_get_friends_messages, Actor::QueryUsername},
    Route{Get, "/api/friends/messages/unread", None, kNoBlock, route_friends_messages_unread, Actor::QueryUsername},
    Route{Get, "/api/leaderos/profile", NamedAccount, OfflineBlock::WebProfile, route_leaderos_profile},
    Route{Get, "/api/survival/profile", NamedAccount, OfflineBlock::PlayerProfile, route_survival_profile},
    Route{Get, "/api/survival/leaderboards", NamedOrActiveAccount, OfflineBlock::Leaderboards, route_survival_leaderboards},
    Route{Get, "/api/profile/server-stats", NamedAccount, OfflineBlock::ServerStatistics, route_profile_server_stats},

    Route{Post, "/api/auth/login", None, kNoBlock, route_auth_login},
    Route{Post, "/api/auth/register", None, kNoBlock, from_body<route_auth_register>},
    Route{Post, "/api/web/sso", None, kNoBlock, route_web_sso_prompt},
    Route{Post, "/api/web/sso-prompt", None, kNoBlock, route_web_sso_prompt},
    Route{Post, "/api/web/launch", None, kNoBlock, route_web_launch},
    Route{Post, "/api/web/deeplink", None, kNoBlock, route_web_deeplink},
    Route{Post, "/api/shoutbox", None, kNoBlock, from_body<route_post_shoutbox>, Actor::BodyUsername},
    Route{Post, "/api/presence/ping", None, kNoBlock, route_presence_ping, Actor::BodyUsername},
    Route{Post, "/api/presence/discord", None, kNoBlock, route_presence_discord},
    Route{Post, "/api/friends/typing", None, kNoBlock, from_body<route_friends_typing>, Actor::BodyUsername},
    Route{Post, "/api/friends/request", None, kNoBlock, from_body<route_friends_request>, Actor::BodyFromUsername},
    Route{Post, "/api/friends/respond", None, kNoBlock, from_body<route_friends_respond>, Actor::BodyUsername},
    Route{Post, "/api/friends/remove", None, kNoBlock, from_body<route_friends_remove>, Actor::BodyUsername},
    Route{Post, "/api/friends/block", None, kNoBlock, from_body<route_friends_block>, Actor::BodyUsername},
    Route{Post, "/api/friends/invite", None, kNoBlock, from_body<route_friends_invite>, Actor::BodyUsername},
    Route{Post, "/api/friends/messages", None, kNoBlock, from_body<route_post_friends_messages>, Actor::BodyUsername},
    Route{Post, "/api/friends/messages/react", None, kNoBlock, from_body<route_friends_messages_react>, Actor::BodyUsername},
    Route{Post, "/api/music/play", None, kNoBlock, route_music_play},
    Route{Post, "/api/music/pause", None, kNoBlock, route_music_pause},
    Route{Post, "/api/music/volume", None, kNoBlock, route_music_volume},
    Route{Post, "/api/client/telemetry", None, kNoBlock, route_client_telemetry},
    Route{Post, "/api/client/copy-image", None, kNoBlock, route_client_copy_image},
    Route{Post, "/api/client/media/control", None, kNoBlock, route_client_media_control},
    Route{Post, "/api/client/switch-account", None, kNoBlock, route_client_switch_account},
};

// Every block kind answers 403 with success false and offlineBlocked true. PlayerProfile adds
// synced false, Leaderboards adds an empty entries array, and ServerStatistics and None both add
// an empty servers array.
HttpAnswer offline_block_answer(OfflineBlock block) {
  const std::string profile_text(kOfflineProfileText);
  Json answer = {{"success", false}, {"offlineBlocked", true}};
  switch (block) {
    case OfflineBlock::WebProfile:
      answer["message"] = "Profil sistemi çevrimdışı modda devre dışıdır.";
      break;
    case OfflineBlock::PlayerProfile:
      answer["message"] = profile_text;
      answer["synced"] = false;
      break;
    case OfflineBlock::Leaderboards:
      answer["message"] = "Profil ve sıralama sistemi çevrimdışı modda devre dışıdır.";
      answer["entries"] = Json::array();
      break;
    case OfflineBlock::ServerStatistics:
    case OfflineBlock::None:
      answer["message"] = profile_text;
      answer["servers"] = Json::array();
      break;
  }
  return respond_json(403, answer);
}

// The valid name of the player the request acts as; nullopt leaves a missing or invalid name to the
// route's own answer.
std::optional<std::string> acting_player(Actor actor, const RouteRequest& request) {
  // Picks the field that names the actor: friend requests use "fromUsername", other body routes
  // use "username", and GET routes read the query.
  switch (actor) {
    case Actor::None:
      return std::nullopt;
    case Actor::BodyUsername:
      return body_user_name(request.body, "username");
    case Actor::BodyFromUsername:
      return body_user_name(request.body, "fromUsername");
    case Actor::QueryUsername:
      return user_name(query_value(request.target.query, "username"));
  }
  // Reached only for a value outside the listed enumerators.
  return std::nullopt;
}

}  // namespace

// The last member of the answer is left empty.
HttpAnswer respond_json(int status, const Json& value) { return {status, json_io::dump(value), kJsonType, {}}; }
HttpAnswer respond_ordered_json(int status, const OrderedJson& value) { return {status, json_io::dump(value), kJsonType, {}}; }

HttpAnswer failure_answer(int status, const std::string& message) {
  return respond_json(status, {{"success", false}, {"message", message}});
}

std::span<const Route> all_routes() { return kRoutes; }

const Route* find_route(HttpMethod method, std::string_view path) {
  // A linear scan over about forty rows, stopping at the first row whose method and path both
  // match.
  for (const Route& route : kRoutes) {
    if (route.method == method && route.path == path) return &route;
  }
  return nullptr;
}

std::optional<JsonAnswer> refuse_acting_player(const std::optional<std::string>& player) {
  // No valid name means no refusal here: the route's own checks answer missing or invalid names.
  if (!player || online_social_session(*player)) return std::nullopt;
  return json_failure(403, "Yetkisiz.");
}

// Example: GET "/api/survival/leaderboards" without a username passes the guard if any session is
// active. "/api/survival/profile" without a username gets 400 first. With a valid name whose
// player is offline, it gets the PlayerProfile 403. The actor check runs first, so a refused actor
// never reaches the guard.
HttpAnswer run_route(const Route& route, const RouteRequest& request) {
  if (auto refused = refuse_acting_player(acting_player(route.actor, request))) return respond_json(*refused);
  if (route.guard != SessionGuard::None) {
    auto name = user_name(query_value(request.target.query, "username"));
    if (!name && route.guard == SessionGuard::NamedAccount) return failure_answer(400, "Geçersiz kullanıcı adı.");
    bool online = name ? online_social_session(*name) : active_online_session();
    if (!online) return offline_block_answer(route.block);
  }
  return route.handler(request);
}

}  // namespace server_api
