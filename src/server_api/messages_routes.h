// Direct messages between two players: the conversation (read marking, reactions, the partner's typing
// flag), sending, reactions, collecting unread messages, and server invitations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/json.h"
#include "server_api/json_answer.h"

#include "server_api/route_table.h"

namespace server_api {

// The database work of the routes, for names the routes have checked.
JsonAnswer conversation_between(const std::string& username, const std::string& partner);
JsonAnswer send_direct_message(const std::string& sender, const std::string& receiver, const std::string& text);
JsonAnswer react_to_message(const std::string& username, const std::string& partner, std::uint64_t message_id,
                            const std::string& emoji);
JsonAnswer unread_messages_of(const std::string& username);
JsonAnswer invite_to_server(const std::string& username, const std::string& friend_name, const std::string& server_name);

// GET "/api/friends/messages?username=&friendUsername="
JsonAnswer route_get_friends_messages(std::string_view username, std::string_view friend_name);
HttpAnswer route_get_friends_messages(const RouteRequest& request);
// POST "/api/friends/messages" {"username", "friendUsername", "text"}
JsonAnswer route_post_friends_messages(const Json& body);
// POST "/api/friends/messages/react" {"username", "friendUsername", "messageId", "emoji"}
JsonAnswer route_friends_messages_react(const Json& body);
// GET "/api/friends/messages/unread?username="
HttpAnswer route_friends_messages_unread(const RouteRequest& request);
// POST "/api/friends/invite" {"username", "friendUsername", "serverName"}
JsonAnswer route_friends_invite(const Json& body);

}  // namespace server_api
