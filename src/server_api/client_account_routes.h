// The in-game client mod's account routes: the saved accounts, and switching to one of them.
#pragma once

#include "server_api/route_table.h"

namespace server_api {

// GET "/api/client/accounts": the saved accounts' names, credits and offline flags, the active name and
// "success": true; no token or other secret of the store.
HttpAnswer route_client_accounts(const RouteRequest& request);
// POST "/api/client/switch-account" {"username", "edition"}: makes the account active, registers it as
// running the pack, fetches a launch ticket for an online account from the configured authentication
// service, sets the presence and tells the page.
HttpAnswer route_client_switch_account(const RouteRequest& request);

}  // namespace server_api
