// What the rich presence shows for a command: the status line, the player line with the role's
// badge, the images and the two buttons. Pure: the role comes from the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"

namespace discord_presence {

struct RoleBadge {
  std::string label;
  std::string_view badge;
};

// The first row of the badge table whose text occurs in the role (lower-cased by Unicode rules).
RoleBadge role_badge(std::string_view role);

// The caller's state (or "Menüde Bekliyor" when it has none) as the status table rewrites it.
std::string status_line(const std::optional<std::string>& state);

// The trimmed user name whose role is shown; nullopt when the line reads "Başlatılıyor..." instead.
std::optional<std::string> shown_player(const std::optional<std::string>& username);

using RoleLookup = std::function<std::string(const std::string& username)>;

// The activity sent for a command; the role is looked up only for a shown player.
Json build_activity(const std::optional<std::string>& username, const std::optional<std::string>& state,
                    std::int64_t start_time, const RoleLookup& role_of);

}  // namespace discord_presence
