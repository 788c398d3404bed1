// The four routes that change how two players relate: a friend request (accepting one waiting in the
// other direction), the answer to a request, removing and blocking. A block holds until its own setter
// lifts it; the blocked player can neither remove it nor block over it.
#pragma once

#include <cstdint>
#include <string>

#include "common/json.h"
#include "server_api/json_answer.h"
#include "server_api/route_table.h"

namespace server_api {

// The routes for names and inputs already checked.
JsonAnswer route_friends_request(const std::string& from, const std::string& to);
// `action` is "accept" or "reject".
JsonAnswer route_friends_respond(const std::string& name, std::uint64_t request_id, const std::string& action);
JsonAnswer route_friends_remove(const std::string& name, const std::string& friend_name);
JsonAnswer route_friends_block(const std::string& name, const std::string& blocked_name);

// The same from the request's body.
// POST "/api/friends/request" {"fromUsername", "toUsername"}
JsonAnswer route_friends_request(const Json& body);
// POST "/api/friends/respond" {"username", "requestId", "action"}
JsonAnswer route_friends_respond(const Json& body);
// POST "/api/friends/remove" {"username", "friendUsername"}
JsonAnswer route_friends_remove(const Json& body);
// POST "/api/friends/block" {"username", "friendUsername"}
JsonAnswer route_friends_block(const Json& body);

}  // namespace server_api
