// The in-game client mod's window on the desktop: what is playing and its cover, media keys, the
// game's own performance reports, and the rich presence text.
#pragma once

#include <cstdint>
#include <string>

#include "common/json.h"
#include "server_api/route_table.h"

namespace server_api {

// The client mod's report as the live performance view keeps it.
struct InGameReport {
  std::uint32_t fps = 0;
  std::uint64_t heap_used_mb = 0;
  std::uint64_t heap_max_mb = 0;
  std::int32_t ping_ms = -1;
  std::string server;
};
// Non-negative integers for the counters (fps keeps its low 32 bits), any 64-bit integer for the ping
// (its low 32 bits, -1 otherwise), the server name as sent.
InGameReport in_game_report(const Json& body);

// GET "/api/client/media"
HttpAnswer route_client_media(const RouteRequest& request);
// GET "/api/client/media/cover" ?id=
HttpAnswer route_client_media_cover(const RouteRequest& request);
// POST "/api/client/media/control" {"action"}
HttpAnswer route_client_media_control(const RouteRequest& request);
// POST "/api/client/telemetry"
HttpAnswer route_client_telemetry(const RouteRequest& request);
// POST "/api/presence/discord" {"username", "details"}
HttpAnswer route_presence_discord(const RouteRequest& request);

}  // namespace server_api
