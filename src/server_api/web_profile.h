// The short web profile of one user: stored name, credits, role and play time, from the launcher
// database, else from the network's web API, else defaults. Always status 200.
#pragma once

#include <string>

#include "server_api/json_answer.h"
#include "server_api/route_table.h"

namespace server_api {

// {"success": true, "username", "credits", "rawCredits", "role"} and, from the database or the web
// API, "playtime"; for any user, so also the launcher's role lookup for friends.
JsonAnswer route_leaderos_profile(const std::string& name);

// GET "/api/leaderos/profile?username=" (the table's guard has checked the name's session).
HttpAnswer route_leaderos_profile(const RouteRequest& request);

}  // namespace server_api
