// The shoutbox: one public chat room of the network ("/api/shoutbox": the 50 newest messages, and posting).
#pragma once

#include <string>

#include "server_api/route_table.h"

namespace server_api {

HttpAnswer route_get_shoutbox();
HttpAnswer route_post_shoutbox(const std::string& username, const std::string& text);

HttpAnswer serve_get_shoutbox(const RouteRequest& request);
HttpAnswer serve_post_shoutbox(const RouteRequest& request);

}  // namespace server_api
