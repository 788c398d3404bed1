// The short web profile of one user: stored name, credits, role and play time, from the launcher
// database, else from the network's web API, else defaults.
#pragma once

#include <optional>
#include <string>

#include "server_api/json_answer.h"
#include "server_api/route_table.h"

namespace server_api {

// {"success": true, "username", "credits", "rawCredits", "role"} and, from the database or the web
// API, "playtime"; for any user, so also the launcher's role lookup for friends. Status 200, or 400
// when the name breaks the user-name rule.
JsonAnswer route_leaderos_profile(const std::optional<std::string>& name);

// GET "/api/leaderos/profile?username=" (the table's guard has checked the name's session).
HttpAnswer route_leaderos_profile(const RouteRequest& request);

}  // namespace server_api
