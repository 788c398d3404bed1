// The launcher's shared HTTP clients (one per time-out, kept for the process) and the web API back-off.
#pragma once

#include <cstdint>

#include "common/result.h"
#include "services/http.h"

namespace zarno_api {

// Settings of the shared client for a time-out of t seconds: total max(t, 1) s; connect 12 s above 15 s,
// else t clamped to 2..4 s; 60 s idle connections, at most 12; Nagle off; the launcher's user agent.
http::ClientSettings client_settings_for_timeout(std::uint64_t timeout_secs);

// The client stored for this time-out, built on first use.
// Error: "HTTP istemci hatası: " + why it could not be built (not remembered: the next call tries again).
Result<http::Client> http_client(std::uint64_t timeout_secs);

// The web back-off: 30 s after the last failed attempt to reach the network's web API.
bool zarno_web_in_cooldown();
void trip_zarno_web_cooldown();
void clear_zarno_web_cooldown();

// True when the local API base (config::friends_api_base) begins with http://127.0.0.1 or http://localhost.
bool is_local_friends_api_base();

}  // namespace zarno_api
