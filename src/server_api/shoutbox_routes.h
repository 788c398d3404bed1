// The shoutbox: one public chat room of the network ("/api/shoutbox": the 50 newest messages, and posting).
#pragma once

#include <string>

#include "common/json.h"
#include "server_api/json_answer.h"
#include "server_api/route_table.h"

namespace server_api {

JsonAnswer route_get_shoutbox();
HttpAnswer route_get_shoutbox(const RouteRequest& request);
// Body {"username", "text"}.
JsonAnswer route_post_shoutbox(const Json& body);

}  // namespace server_api
