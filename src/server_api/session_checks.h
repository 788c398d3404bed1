// Who the social and profile routes serve: the launcher's signed-in network account only. The checks
// read the saved account store anew every time, so a sign-in or sign-out is seen by the next request,
// whether it comes over HTTP or from the page's channels.
#pragma once

#include <string_view>

#include "common/json.h"

namespace server_api {

// True when name (trimmed) is the store's active user and the first saved account of that name is
// marked online ("isOffline" exactly false) with a non-blank token. Names compare trimmed, ASCII
// letters without regard to case.
bool online_session_in_store(const Json& store, std::string_view name);
bool online_social_session(std::string_view name);
// The same test for the store's own active user name.
bool active_online_session();

// What a profile route or channel answers a signed-out user.
inline constexpr std::string_view kOfflineProfileText =
    "Profil sistemi çevrimdışı modda devre dışıdır. Zarno Resmi Hesabı ile giriş yapın.";

}  // namespace server_api
