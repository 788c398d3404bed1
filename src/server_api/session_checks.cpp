/*
 * Decides whether a user name has an online session in the saved account store. The name must be
 * the active user, and the first saved account of that name must be online with a token. Both
 * wrappers load the store afresh on each call.
 */
#include "server_api/session_checks.h"

#include "common/text.h"
#include "core/config_accounts.h"

namespace server_api {

namespace {

// Example: " Alex " and "alex" match.
bool same_user(std::string_view a, std::string_view b) { return text::iequals_ascii(text::trim(a), text::trim(b)); }

bool counts_as_online(const Json& account) {
  auto offline = account.find("isOffline");
  if (offline == account.end() || *offline != Json(false)) return false;  // a missing flag is offline
  auto token = account.find("token");
  return token != account.end() && token->is_string() && !text::is_blank(token->get<std::string>());
}

}  // namespace

bool online_session_in_store(const Json& store, std::string_view name) {
  if (text::is_blank(name) || !store.is_object()) return false;
  auto active = store.find("activeUsername");
  if (active == store.end() || !active->is_string() || !same_user(active->get<std::string>(), name)) return false;
  auto accounts = store.find("accounts");
  if (accounts == store.end() || !accounts->is_array()) return false;
  for (const Json& account : *accounts) {
    if (!account.is_object()) continue;
    auto account_name = account.find("username");
    if (account_name == account.end() || !account_name->is_string() ||
        !same_user(account_name->get<std::string>(), name)) {
      continue;
    }
    return counts_as_online(account);  // the first entry of the name decides
  }
  return false;
}

bool online_social_session(std::string_view name) {
  return online_session_in_store(config::load_saved_accounts(), name);
}

// Loads the store once and tests its own active name against that same copy, so both reads see the
// same store.
bool active_online_session() {
  Json store = config::load_saved_accounts();
  auto active = store.find("activeUsername");
  if (active == store.end() || !active->is_string()) return false;
  return online_session_in_store(store, active->get<std::string>());
}

}  // namespace server_api
