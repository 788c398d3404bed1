// The friends list as the page shows it: the local API server's friends state with each person's role.
#pragma once

#include <functional>
#include <string>

#include "common/json.h"

namespace commands {

using RoleLookup = std::function<std::string(const std::string& username)>;

// The friends-state answer with "role" added to every friend that has a "username" and every request
// that has a "fromUsername"; anything but an object passes unchanged.
Json with_friend_roles(Json friends_state, const RoleLookup& role_of);

// The friends-state route's answer with the roles; {"success": false, "friends": [], "requests": [],
// "message"} when the route did not answer.
Json handle_get_friends(const std::string& username, const RoleLookup& role_of);

}  // namespace commands
