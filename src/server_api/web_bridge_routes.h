// The network's web site (and the launcher's own start-up) driving the running launcher: join a game
// server, hand over a zarno:// link. Each brings the window to the front and hands the page an event.
#pragma once

#include <string>
#include <string_view>

#include "common/json.h"
#include "core/app_types.h"
#include "server_api/route_table.h"
#include "services/discord_rpc.h"

namespace server_api {

// The link for the debug log: query values and any fragment masked (sign-on codes travel there),
// and what redact::secrets masks in links (user-info, secret-looking path segments).
std::string deeplink_for_log(std::string_view link);

// Shows the window and hands the link to the page: sign-on actions as "web-deeplink"
// {"action": "sso-prompt", "uri"}, "play"/"join" as "web-launch-request" {"server"}, anything else as
// "web-deeplink" with the parsed link. The result always has "success": true.
Json dispatch_web_deeplink(const std::string& link, const DiscordRpcHandle& rpc, const EventEmitter& emit,
                           const WindowActionCallback& window_action);

// POST "/api/web/launch" {"server"}
HttpAnswer route_web_launch(const RouteRequest& request);
// POST "/api/web/deeplink" {"uri"}
HttpAnswer route_web_deeplink(const RouteRequest& request);

}  // namespace server_api
