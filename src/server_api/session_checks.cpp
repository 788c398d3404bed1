#include "server_api/session_checks.h"

#include <mutex>

namespace server_api {

namespace {

std::mutex checks_mutex;
SessionChecks installed_checks;

SessionChecks current_checks() {
  std::lock_guard lock(checks_mutex);
  return installed_checks;
}

}  // namespace

void install_session_checks(SessionChecks checks) {
  std::lock_guard lock(checks_mutex);
  installed_checks = std::move(checks);
}

bool online_social_session(std::string_view name) {
  auto checks = current_checks();
  return checks.is_online_social_session && checks.is_online_social_session(name);
}

bool active_online_session() {
  auto checks = current_checks();
  return checks.is_active_online_session && checks.is_active_online_session();
}

}  // namespace server_api
