// Friends, direct messages, the shoutbox, presence and player statistics: all served by the local
// API server's routes. The session guards have run before any row here.
#include <optional>
#include <string>

#include "commands/channels.h"
#include "commands/friends_list.h"
#include "services/local_routes.h"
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

// Rows that hand the page's own object to a changing route.
void add_passthrough_posts(ChannelTable& table) {
  const std::pair<const char*, const char*> rows[] = {
      {"respond-friend-request", "/api/friends/respond"}, {"presence-ping", "/api/presence/ping"},
      {"invite-friend", "/api/friends/invite"},           {"set-friend-typing", "/api/friends/typing"},
      {"react-to-message", "/api/friends/messages/react"},
  };
  for (const auto& [channel, path] : rows) {
    table.invokes[channel] = [path](const AppBackend&, const InvokeArgs& args) { return proxy_post(path, args.first()); };
  }
}

}  // namespace

void add_social_channels(ChannelTable& table) {
  // Friends' roles come from the same lookup as the page's own role requests.
  table.invokes["get-friends"] = [](const AppBackend&, const InvokeArgs& args) {
    return handle_get_friends(args.text_first(), zarno_api::fetch_user_role);
  };
  table.invokes["get-blocked-users"] = [](const AppBackend&, const InvokeArgs& args) {
    return proxy_get("/api/friends/blocked", {{"username", args.text_first()}},
                     {{"success", false}, {"blockedUsers", Json::array()}});
  };
  table.invokes["get-messages"] = [](const AppBackend&, const InvokeArgs& args) {
    return proxy_get("/api/friends/messages", user_and_friend(args), {{"success", false}, {"messages", Json::array()}});
  };
  table.invokes["get-shoutbox-messages"] = [](const AppBackend&, const InvokeArgs&) {
    return proxy_get("/api/shoutbox", Json::object(), {{"success", false}, {"messages", Json::array()}});
  };
  table.invokes["add-friend"] = [](const AppBackend&, const InvokeArgs& args) {
    return proxy_post("/api/friends/request",
                      {{"fromUsername", args.text("username")}, {"toUsername", args.text("friendUsername")}});
  };
  table.invokes["block-friend"] = [](const AppBackend&, const InvokeArgs& args) {
    return proxy_post("/api/friends/block", user_and_friend(args));
  };
  table.invokes["remove-friend"] = [](const AppBackend&, const InvokeArgs& args) {
    return proxy_post("/api/friends/remove", user_and_friend(args));
  };
  table.invokes["send-message"] = [](const AppBackend&, const InvokeArgs& args) {
    Json body = user_and_friend(args);
    body["text"] = args.text("text");
    return proxy_post("/api/friends/messages", body);
  };
  table.invokes["send-shoutbox-message"] = [](const AppBackend&, const InvokeArgs& args) {
    return proxy_post("/api/shoutbox", {{"username", args.text("username")}, {"text", args.text("text")}});
  };
  add_passthrough_posts(table);

  table.invokes["get-survival-profile"] = [](const AppBackend&, const InvokeArgs& args) {
    Json query = username_query(args);
    query["force"] = args.true_only("force");
    return statistics_route("/api/survival/profile", query);
  };
  table.invokes["get-server-stats"] = [](const AppBackend&, const InvokeArgs& args) {
    Json query = username_query(args);
    query["force"] = args.true_only("force");
    return statistics_route("/api/profile/server-stats", query);
  };
  // The user name goes on only when the guard checked it; otherwise the active session was checked.
  table.invokes["get-survival-leaderboards"] = [](const AppBackend&, const InvokeArgs& args) {
    Json query{{"category", args.text("category", "money")}, {"force", args.true_only("force")}};
    if (auto user = args.optional_filled_text("username")) query["username"] = *user;
    return statistics_route("/api/survival/leaderboards", query);
  };
}

}  // namespace commands
