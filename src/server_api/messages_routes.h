// Direct messages between two players: the conversation (read marking, reactions, the partner's typing
// flag), sending, reactions, collecting unread messages, and server invitations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "server_api/route_table.h"

namespace server_api {


HttpAnswer route_get_messages(const std::string& username, const std::string& partner, const TypingFlags& typing);
HttpAnswer route_send_message(const std::string& sender, const std::string& receiver, const std::string& text);
HttpAnswer route_react_message(const std::string& username, const std::string& partner, std::uint64_t message_id,
                               const std::string& emoji);
HttpAnswer route_unread_messages(const std::string& username);
HttpAnswer route_invite_friend(const std::string& username, const std::string& friend_name,
                               const std::string& server_name);

HttpAnswer serve_get_messages(const RouteRequest& request);
HttpAnswer serve_send_message(const RouteRequest& request);
HttpAnswer serve_react_message(const RouteRequest& request);
HttpAnswer serve_unread_messages(const RouteRequest& request);
HttpAnswer serve_invite_friend(const RouteRequest& request);

}  // namespace server_api
