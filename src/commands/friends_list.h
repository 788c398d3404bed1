// The friends list as the page shows it: the local API server's friends state with each person's role.
#pragma once

#include <functional>
#include <string>

#include "common/json.h"

namespace commands {

using RoleLookup = std::function<std::string(const std::string& username)>;

// The friends-state route's answer with "role" added to every friend that has a "username" and every
// request that has a "fromUsername"; {"success": false, "friends": [], "requests": []} (with "message"
// when the server did not answer) otherwise.
Json handle_get_friends(const std::string& username, const RoleLookup& role_of);

}  // namespace commands
