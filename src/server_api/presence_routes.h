// Presence pings ("/api/presence/ping": status, activity, server and play time) and the chat's typing
// signal ("/api/friends/typing").
#pragma once

#include <cstdint>
#include <string>

#include "common/json.h"
#include "server_api/json_answer.h"
#include "server_api/route_table.h"

namespace server_api {

// True when a minute of play time is due for this player at now_ms (none counted in the last 60 s),
// and records it as counted.
bool claim_play_minute(std::uint64_t user_id, std::uint64_t now_ms);
// Forgets every counted minute, as at process start (tests).
void reset_play_minutes_for_tests();

// POST "/api/presence/ping" {"username", "status", "activity", "serverName"}: stores the presence row
// and counts play time, one minute per minute of pings, however often the page and the game ping.
JsonAnswer route_presence_ping(const Json& body, const std::string& client_address);
HttpAnswer route_presence_ping(const RouteRequest& request);
// POST "/api/friends/typing" {"username", "friendUsername", "isTyping"}
JsonAnswer route_friends_typing(const Json& body);

}  // namespace server_api
