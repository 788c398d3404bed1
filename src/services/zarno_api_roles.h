// Role lookup: the web API first, then the local API server, the result kept in a process-wide cache
// (300 s; 45 s for the default role given when no source answered). Names are cache keys exactly as
// they are, letter case included.
#pragma once

#include <string>
#include <string_view>

namespace zarno_api {

inline constexpr std::string_view kDefaultRole = "Oyuncu";

// The role of a user name (trimmed first); never fails, the default role stands in for every failure.
// Blocks for its network calls when the cache has no fresh entry.
std::string fetch_user_role(std::string_view username);

// Stores a role for a name, stamped now, replacing any earlier entry.
void cache_role(std::string_view username, std::string role, bool is_fallback);

}  // namespace zarno_api
