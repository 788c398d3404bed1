// The launcher's status ("/health", "/api/web/status") and the news list ("/api/news").
#pragma once

#include "common/json.h"
#include "core/app_types.h"
#include "server_api/route_table.h"

namespace server_api {

// {"activeUsername", "app", "gameRunning", "isOffline", "ok", "protocol", "success", "version"} from the
// saved accounts and the running game.
Json launcher_status(const RunningGameSlot& game);

HttpAnswer route_web_status(const RouteRequest& request);
// The ten newest rows of the launcher database's news table.
HttpAnswer route_news(const RouteRequest& request);

}  // namespace server_api
