// GET "/api/profile/server-stats": the per-realm statistics of one player without the rest of the
// profile. It reads the profile, so it shares its cache and its statements.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "common/json.h"
#include "server_api/route_table.h"

namespace server_api {

// The profile's non-200 answers pass unchanged; otherwise {"success", "dbConnected", "username",
// "serverStats", "serverSummary", "fetchedAt"} in that order.
std::pair<std::uint16_t, OrderedJson> route_profile_server_stats(std::string_view name, bool force);

// Query "username" (checked by the route's guard) and "force".
HttpAnswer route_profile_server_stats(const RouteRequest& request);

}  // namespace server_api
