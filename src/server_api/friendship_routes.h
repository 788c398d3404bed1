// The four routes that change how two players relate: a friend request (accepting one waiting in the
// other direction), the answer to a request, removing and blocking. A block holds until its own setter
// lifts it; the blocked player can neither remove it nor block over it.
#pragma once

#include <cstdint>
#include <string>

#include "server_api/json_answer.h"
#include "server_api/route_table.h"

namespace server_api {

JsonAnswer route_friends_request(const std::string& from, const std::string& to);
// `action` is "accept" or "reject".
JsonAnswer route_friends_respond(const std::string& name, std::uint64_t request_id, const std::string& action);
JsonAnswer route_remove_friend(const std::string& name, const std::string& friend_name);
JsonAnswer route_block_friend(const std::string& name, const std::string& blocked_name);

// POST "/api/friends/request" {"fromUsername", "toUsername"}
HttpAnswer route_friends_request_request(const RouteRequest& request);
// POST "/api/friends/respond" {"username", "requestId", "action"}
HttpAnswer route_friends_respond_request(const RouteRequest& request);
// POST "/api/friends/remove" {"username", "friendUsername"}
HttpAnswer route_remove_friend_request(const RouteRequest& request);
// POST "/api/friends/block" {"username", "friendUsername"}
HttpAnswer route_block_friend_request(const RouteRequest& request);

}  // namespace server_api
