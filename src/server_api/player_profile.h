// GET "/api/survival/profile": everything the launcher shows about one player (web account, survival
// profile and guild, logins, active punishments, per-realm statistics), read from the launcher database
// and kept for just under 30 seconds.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "common/json.h"
#include "server_api/route_table.h"

namespace server_api {

// 400 for a name that is empty after trimming or longer than 32 bytes; otherwise 200, also without a
// database ("dbConnected" false). force skips the cache lookup; the fresh answer is stored all the same.
std::pair<std::uint16_t, Json> route_survival_profile(std::string_view name, bool force);
// The same answer as shared with the cache, so that neither a hit nor a store copies it.
std::pair<std::uint16_t, std::shared_ptr<const Json>> shared_survival_profile(std::string_view name, bool force);

// Query "username" (checked by the route's guard) and "force".
HttpAnswer route_survival_profile(const RouteRequest& request);

}  // namespace server_api
