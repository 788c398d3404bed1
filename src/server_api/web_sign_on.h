// Web sign-on: the one-time codes the network's web site stores in login_codes, redeemed in process
// when the web API cannot redeem them, and the routes that ask the page for such a code.
#pragma once

#include <string>

#include "server_api/json_answer.h"
#include "server_api/route_table.h"

namespace server_api {

// The code trimmed and upper-cased (6 to 16 bytes). A code works once, also when several exchanges of
// it run at the same moment. 200 with {"success", "data": {"user": {...}, "token"}} and a fresh
// "ZARNO_SSO_" token; 400 bad code, 401 expired or used, 404 no account, 403 banned, 500 database.
JsonAnswer redeem_web_sso_code(const std::string& code);

// POST "/api/web/sso" and "/api/web/sso-prompt": shows the window and asks the page for the code.
HttpAnswer route_web_sso_prompt(const RouteRequest& request);

}  // namespace server_api
