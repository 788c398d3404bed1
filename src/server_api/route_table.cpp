#include "server_api/route_table.h"

#include <array>

#include "server_api/account_routes.h"
#include "server_api/client_account_routes.h"
#include "server_api/client_media_routes.h"
#include "server_api/copy_image.h"
#include "server_api/embedded_server.h"
#include "server_api/friend_lists.h"
#include "server_api/friendship_routes.h"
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

using enum HttpMethod;
using enum SessionGuard;

constexpr OfflineBlock kNoBlock = OfflineBlock::None;

constexpr std::array kRoutes = {
    Route{Get, "/health", None, kNoBlock, route_launcher_status},
    Route{Get, "/api/web/status", None, kNoBlock, route_launcher_status},
    Route{Get, "/api/news", None, kNoBlock, route_news},
    Route{Get, "/ytplayer", None, kNoBlock, route_video_player},
    Route{Get, "/api/shoutbox", None, kNoBlock, serve_get_shoutbox},
    Route{Get, "/api/music/list", None, kNoBlock, route_music_list},
    Route{Get, "/api/client/media", None, kNoBlock, route_client_media},
    Route{Get, "/api/client/media/cover", None, kNoBlock, route_client_media_cover},
    Route{Get, "/api/client/accounts", None, kNoBlock, route_client_accounts},
    Route{Get, "/api/friends/state", None, kNoBlock, serve_friends_state, Actor::QueryUsername},
    Route{Get, "/api/friends/blocked", None, kNoBlock, serve_blocked_users, Actor::QueryUsername},
    Route{Get, "/api/friends/messages", None, kNoBlock, serve_get_messages, Actor::QueryUsername},
    Route{Get, "/api/friends/messages/unread", None, kNoBlock, serve_unread_messages, Actor::QueryUsername},
    Route{Get, "/api/leaderos/profile", NamedAccount, OfflineBlock::WebProfile, route_leaderos_profile_request},
    Route{Get, "/api/survival/profile", NamedAccount, OfflineBlock::PlayerProfile, handle_survival_profile},
    Route{Get, "/api/survival/leaderboards", NamedOrActiveAccount, OfflineBlock::Leaderboards, handle_survival_leaderboards},
    Route{Get, "/api/profile/server-stats", NamedAccount, OfflineBlock::ServerStatistics, handle_server_stats},

    Route{Post, "/api/auth/login", None, kNoBlock, route_auth_login_request},
    Route{Post, "/api/auth/register", None, kNoBlock, route_auth_register_request},
    Route{Post, "/api/web/sso", None, kNoBlock, route_web_sso_prompt},
    Route{Post, "/api/web/sso-prompt", None, kNoBlock, route_web_sso_prompt},
    Route{Post, "/api/web/launch", None, kNoBlock, route_web_launch},
    Route{Post, "/api/web/deeplink", None, kNoBlock, route_web_deeplink},
    Route{Post, "/api/shoutbox", None, kNoBlock, serve_post_shoutbox, Actor::BodyUsername},
    Route{Post, "/api/presence/ping", None, kNoBlock, serve_presence_ping, Actor::BodyUsername},
    Route{Post, "/api/presence/discord", None, kNoBlock, route_presence_discord},
    Route{Post, "/api/friends/typing", None, kNoBlock, serve_typing_signal, Actor::BodyUsername},
    Route{Post, "/api/friends/request", None, kNoBlock, route_friends_request_request, Actor::BodyFromUsername},
    Route{Post, "/api/friends/respond", None, kNoBlock, route_friends_respond_request, Actor::BodyUsername},
    Route{Post, "/api/friends/remove", None, kNoBlock, route_remove_friend_request, Actor::BodyUsername},
    Route{Post, "/api/friends/block", None, kNoBlock, route_block_friend_request, Actor::BodyUsername},
    Route{Post, "/api/friends/invite", None, kNoBlock, serve_invite_friend, Actor::BodyUsername},
    Route{Post, "/api/friends/messages", None, kNoBlock, serve_send_message, Actor::BodyUsername},
    Route{Post, "/api/friends/messages/react", None, kNoBlock, serve_react_message, Actor::BodyUsername},
    Route{Post, "/api/music/play", None, kNoBlock, route_music_play},
    Route{Post, "/api/music/pause", None, kNoBlock, route_music_pause},
    Route{Post, "/api/music/volume", None, kNoBlock, route_music_volume},
    Route{Post, "/api/client/telemetry", None, kNoBlock, route_client_telemetry},
    Route{Post, "/api/client/copy-image", None, kNoBlock, route_client_copy_image},
    Route{Post, "/api/client/media/control", None, kNoBlock, route_client_media_control},
    Route{Post, "/api/client/switch-account", None, kNoBlock, route_switch_account},
};

HttpAnswer offline_block_answer(OfflineBlock block) {
  const char* const profile_text = "Profil sistemi çevrimdışı modda devre dışıdır. Zarno Resmi Hesabı ile giriş yapın.";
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
  return std::nullopt;
}

}  // namespace

HttpAnswer respond_json(int status, const Json& value) { return {status, json_io::dump(value), kJsonType, {}}; }
HttpAnswer respond_ordered_json(int status, const OrderedJson& value) { return {status, json_io::dump(value), kJsonType, {}}; }

HttpAnswer failure_answer(int status, const std::string& message) {
  return respond_json(status, {{"success", false}, {"message", message}});
}

std::span<const Route> route_table() { return kRoutes; }

const Route* find_route(HttpMethod method, std::string_view path) {
  for (const Route& route : kRoutes) {
    if (route.method == method && route.path == path) return &route;
  }
  return nullptr;
}

HttpAnswer run_route(const Route& route, const RouteRequest& request) {
  if (auto actor = acting_player(route.actor, request); actor && !online_social_session(*actor)) {
    return failure_answer(403, "Yetkisiz.");
  }
  if (route.guard != SessionGuard::None) {
    auto name = user_name(query_value(request.target.query, "username"));
    if (!name && route.guard == SessionGuard::NamedAccount) return failure_answer(400, "Geçersiz kullanıcı adı.");
    bool online = name ? online_social_session(*name) : active_online_session();
    if (!online) return offline_block_answer(route.block);
  }
  return route.handler(request);
}

}  // namespace server_api
