// The saved-session tests that guard the profile and statistics routes. The front-end commands own
// them and install them at start-up; until then every session counts as offline.
#pragma once

#include <functional>
#include <string_view>

namespace server_api {

struct SessionChecks {
  // True only when the name is the active saved account and that account is online.
  std::function<bool(std::string_view name)> is_online_social_session;
  // The same test applied to the active saved account.
  std::function<bool()> is_active_online_session;
};

void install_session_checks(SessionChecks checks);

bool online_social_session(std::string_view name);
bool active_online_session();

}  // namespace server_api
