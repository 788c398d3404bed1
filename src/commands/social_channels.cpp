// Friends, direct messages, the shoutbox, presence and player statistics: the local API's routes,
// called in process. The session guards have run before any row here.
#include <cstdint>
#include <string>
#include <utility>

#include "commands/channels.h"
#include "commands/friends_list.h"
#include "commands/route_calls.h"
#include "server_api/friend_lists.h"
#include "server_api/friendship_routes.h"
#include "server_api/leaderboards.h"
#include "server_api/messages_routes.h"
#include "server_api/player_profile.h"
#include "server_api/presence_routes.h"
#include "server_api/server_stats_route.h"
#include "server_api/shoutbox_routes.h"
#include "services/zarno_api_roles.h"

namespace commands {

namespace {

Json user_and_friend(const InvokeArgs& args) {
  return Json{{"username", args.text("username")}, {"friendUsername", args.text("friendUsername")}};
}

// The statistics answer is the route's JSON; its status is not the page's concern.
Json statistics_answer(std::pair<std::uint16_t, Json> answer) { return std::move(answer.second); }

}  // namespace

// Friends' roles come from the same lookup as the page's own role requests.
Json get_friends(const AppBackend&, const InvokeArgs& args) {
  return handle_get_friends(args.text_first(), zarno_api::fetch_user_role);
}

Json get_blocked_users(const AppBackend&, const InvokeArgs& args) {
  return read_route([name = args.text_first()] { return server_api::route_friends_blocked(name); },
                    {{"success", false}, {"blockedUsers", Json::array()}});
}

Json get_messages(const AppBackend&, const InvokeArgs& args) {
  return read_route([name = args.text("username"), partner = args.text("friendUsername")] {
    return server_api::route_get_friends_messages(name, partner);
  }, {{"success", false}, {"messages", Json::array()}});
}

Json get_shoutbox_messages(const AppBackend&, const InvokeArgs&) {
  return read_route([] { return server_api::route_get_shoutbox(); }, {{"success", false}, {"messages", Json::array()}});
}

Json add_friend(const AppBackend&, const InvokeArgs& args) {
  Json body{{"fromUsername", args.text("username")}, {"toUsername", args.text("friendUsername")}};
  return change_route([body] { return server_api::route_friends_request(body); });
}

Json block_friend(const AppBackend&, const InvokeArgs& args) {
  return change_route([body = user_and_friend(args)] { return server_api::route_friends_block(body); });
}

Json remove_friend(const AppBackend&, const InvokeArgs& args) {
  return change_route([body = user_and_friend(args)] { return server_api::route_friends_remove(body); });
}

Json send_message(const AppBackend&, const InvokeArgs& args) {
  Json body = user_and_friend(args);
  body["text"] = args.text("text");
  return change_route([body] { return server_api::route_post_friends_messages(body); });
}

// No channel guard: the route's own rule for the acting player applies.
Json send_shoutbox_message(const AppBackend&, const InvokeArgs& args) {
  Json body{{"username", args.text("username")}, {"text", args.text("text")}};
  return change_route([body] {
    auto refused = server_api::refuse_acting_player(server_api::body_user_name(body, "username"));
    return refused ? *refused : server_api::route_post_shoutbox(body);
  });
}

// Rows that hand the page's own object to a changing route.
Json respond_friend_request(const AppBackend&, const InvokeArgs& args) {
  return change_route([body = args.first()] { return server_api::route_friends_respond(body); });
}

// The presence ping acts for this computer.
Json presence_ping(const AppBackend&, const InvokeArgs& args) {
  return change_route([body = args.first()] { return server_api::route_presence_ping(body, "127.0.0.1"); });
}

Json invite_friend(const AppBackend&, const InvokeArgs& args) {
  return change_route([body = args.first()] { return server_api::route_friends_invite(body); });
}

Json set_friend_typing(const AppBackend&, const InvokeArgs& args) {
  return change_route([body = args.first()] { return server_api::route_friends_typing(body); });
}

Json react_to_message(const AppBackend&, const InvokeArgs& args) {
  return change_route([body = args.first()] { return server_api::route_friends_messages_react(body); });
}

Json get_survival_profile(const AppBackend&, const InvokeArgs& args) {
  return statistics_answer(server_api::route_survival_profile(args.text("username"), args.true_only("force")));
}

Json get_server_stats(const AppBackend&, const InvokeArgs& args) {
  return Json(server_api::route_profile_server_stats(args.text("username"), args.true_only("force")).second);
}

// The user name goes on only when the guard checked it; otherwise the active session was checked.
Json get_survival_leaderboards(const AppBackend&, const InvokeArgs& args) {
  return statistics_answer(server_api::route_survival_leaderboards(
      args.text("category", "money"), server_api::user_name(args.optional_filled_text("username")),
      args.true_only("force")));
}

}  // namespace commands
