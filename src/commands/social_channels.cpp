// Friends, direct messages, the shoutbox, presence and player statistics: all served by the local
// API server's routes. The session guards have run before any row here.
#include <optional>
#include <string>

#include "commands/channels.h"
#include "commands/friends_list.h"
#include "commands/local_routes.h"
#include "services/zarno_api_roles.h"

namespace commands {

namespace {

Json username_query(const InvokeArgs& args) { return Json{{"username", args.text("username")}}; }

Json user_and_friend(const InvokeArgs& args) {
  return Json{{"username", args.text("username")}, {"friendUsername", args.text("friendUsername")}};
}

// The statistics answer is the route's JSON; its status is not the page's concern.
Json statistics_route(std::string_view path, Json query) {
  auto answer = local_routes::call("GET", path, {.query = std::move(query), .body = nullptr});
  if (!answer) return Json{{"success", false}, {"message", answer.error()}};
  return std::move(answer->body);
}

}  // namespace

// Friends' roles come from the same lookup as the page's own role requests.
Json get_friends(const AppBackend&, const InvokeArgs& args) {
  return handle_get_friends(args.text_first(), zarno_api::fetch_user_role);
}

Json get_blocked_users(const AppBackend&, const InvokeArgs& args) {
  return proxy_get("/api/friends/blocked", {{"username", args.text_first()}},
                   {{"success", false}, {"blockedUsers", Json::array()}});
}

Json get_messages(const AppBackend&, const InvokeArgs& args) {
  return proxy_get("/api/friends/messages", user_and_friend(args), {{"success", false}, {"messages", Json::array()}});
}

Json get_shoutbox_messages(const AppBackend&, const InvokeArgs&) {
  return proxy_get("/api/shoutbox", Json::object(), {{"success", false}, {"messages", Json::array()}});
}

Json add_friend(const AppBackend&, const InvokeArgs& args) {
  return proxy_post("/api/friends/request",
                    {{"fromUsername", args.text("username")}, {"toUsername", args.text("friendUsername")}});
}

Json block_friend(const AppBackend&, const InvokeArgs& args) {
  return proxy_post("/api/friends/block", user_and_friend(args));
}

Json remove_friend(const AppBackend&, const InvokeArgs& args) {
  return proxy_post("/api/friends/remove", user_and_friend(args));
}

Json send_message(const AppBackend&, const InvokeArgs& args) {
  Json body = user_and_friend(args);
  body["text"] = args.text("text");
  return proxy_post("/api/friends/messages", body);
}

Json send_shoutbox_message(const AppBackend&, const InvokeArgs& args) {
  return proxy_post("/api/shoutbox", {{"username", args.text("username")}, {"text", args.text("text")}});
}

// Rows that hand the page's own object to a changing route.
Json respond_friend_request(const AppBackend&, const InvokeArgs& args) {
  return proxy_post("/api/friends/respond", args.first());
}

Json presence_ping(const AppBackend&, const InvokeArgs& args) {
  return proxy_post("/api/presence/ping", args.first());
}

Json invite_friend(const AppBackend&, const InvokeArgs& args) {
  return proxy_post("/api/friends/invite", args.first());
}

Json set_friend_typing(const AppBackend&, const InvokeArgs& args) {
  return proxy_post("/api/friends/typing", args.first());
}

Json react_to_message(const AppBackend&, const InvokeArgs& args) {
  return proxy_post("/api/friends/messages/react", args.first());
}

Json get_survival_profile(const AppBackend&, const InvokeArgs& args) {
  Json query = username_query(args);
  query["force"] = args.true_only("force");
  return statistics_route("/api/survival/profile", query);
}

Json get_server_stats(const AppBackend&, const InvokeArgs& args) {
  Json query = username_query(args);
  query["force"] = args.true_only("force");
  return statistics_route("/api/profile/server-stats", query);
}

// The user name goes on only when the guard checked it; otherwise the active session was checked.
Json get_survival_leaderboards(const AppBackend&, const InvokeArgs& args) {
  Json query{{"category", args.text("category", "money")}, {"force", args.true_only("force")}};
  if (auto user = args.optional_filled_text("username")) query["username"] = *user;
  return statistics_route("/api/survival/leaderboards", query);
}

}  // namespace commands
