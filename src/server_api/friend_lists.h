// A player's social state: friends with presence and unread counts, incoming friend requests, recent
// server invitations ("/api/friends/state"), and the players they blocked ("/api/friends/blocked").
#pragma once

#include <optional>
#include <string>

#include "common/json.h"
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

HttpAnswer route_friends_state(const std::string& username);
HttpAnswer route_blocked_users(const std::string& username);

// The table's rows: query "username" checked first.
HttpAnswer serve_friends_state(const RouteRequest& request);
HttpAnswer serve_blocked_users(const RouteRequest& request);

}  // namespace server_api
