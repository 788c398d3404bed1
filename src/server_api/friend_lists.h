// A player's social state: friends with presence and unread counts, incoming friend requests, recent
// server invitations ("/api/friends/state"), and the players they blocked ("/api/friends/blocked").
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"
#include "server_api/json_answer.h"
#include "server_api/route_table.h"

namespace server_api {

// What the friends list shows of a friend's presence row (absent when there is none).
struct FriendPresence {
  std::optional<std::string> status;
  std::optional<std::string> activity;
  std::optional<std::string> server_name;
  bool recently_seen = false;  // a ping at most 45 s old by the database's clock
};

// {"activity", "status", "subtitle"} as the page shows them.
Json presence_summary(const FriendPresence& presence);

// The server name of an invitation text "[INVITE:name]", trimmed; nullopt for any other text.
std::optional<std::string> invitation_server(const std::string& message_text);

// GET "/api/friends/state?username=" and "/api/friends/blocked?username=": 400 for a name the user-name
// rule refuses.
JsonAnswer route_friends_state(std::string_view username);
HttpAnswer route_friends_state(const RouteRequest& request);
JsonAnswer route_friends_blocked(std::string_view username);
HttpAnswer route_friends_blocked(const RouteRequest& request);

}  // namespace server_api
