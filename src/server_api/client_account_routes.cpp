#include "server_api/client_account_routes.h"

#include <optional>
#include <string>

#include "common/network_config.h"
#include "common/text.h"
#include "core/config.h"
#include "core/config_accounts.h"
#include "launch/launch_accounts.h"
#include "server_api/body_fields.h"
#include "server_api/db_helpers.h"

namespace server_api {

namespace {

constexpr const char* kDefaultEdition = "zarno-26.2";
constexpr const char* kPresenceState = "Zarno Network - v26.2";

struct SwitchedAccount {
  std::string name;
  std::string token;
  std::string credits = "0";
  bool offline = true;
};

const Json* matching_account(const Json& store, const std::string& name) {
  auto accounts = store.find("accounts");
  if (accounts == store.end() || !accounts->is_array()) return nullptr;
  for (const Json& account : *accounts) {
    auto stored = body_string(account, "username");
    if (stored && text::iequals_ascii(*stored, name)) return &account;
  }
  return nullptr;
}

// What the client mod may see of a saved account: never its token, which for a sign-in with a password
// is that password. The switch reads the token from the store itself.
Json shown_account(const Json& account) {
  Json shown = Json::object();
  if (!account.is_object()) return shown;
  for (const char* key : {"username", "credits", "isOffline"}) {
    if (auto value = account.find(key); value != account.end()) shown[key] = *value;
  }
  return shown;
}

bool usable_token(const std::string& token) { return !token.empty() && token != "0"; }

// The stored spelling and values of a saved account, or a new offline one of the requested name.
SwitchedAccount account_to_switch_to(const std::string& requested_name) {
  Json store = config::load_saved_accounts();
  const Json* account = matching_account(store, requested_name);
  SwitchedAccount out;
  out.name = requested_name;
  if (account == nullptr) return out;
  out.name = *body_string(*account, "username");
  out.token = std::string(text::trim(body_string(*account, "token").value_or("")));
  if (auto credits = body_string(*account, "credits")) out.credits = *credits;
  auto offline = account->find("isOffline");
  bool stored_flag = offline != account->end() && offline->is_boolean();
  out.offline = stored_flag ? offline->get<bool>() : !usable_token(out.token);
  return out;
}

}  // namespace

HttpAnswer route_client_accounts(const RouteRequest&) {
  Json store = config::load_saved_accounts();
  Json accounts = Json::array();
  if (auto stored = store.find("accounts"); stored != store.end() && stored->is_array()) {
    for (const Json& account : *stored) accounts.push_back(shown_account(account));
  }
  auto active = store.find("activeUsername");
  return respond_json(200, {{"success", true},
                            {"activeUsername", active != store.end() ? *active : Json("")},
                            {"accounts", std::move(accounts)}});
}

HttpAnswer route_client_switch_account(const RouteRequest& request) {
  auto requested = normalize_username(body_string(request.body, "username"));
  if (!requested) return failure_answer(400, "Geçersiz kullanıcı adı.");
  std::string edition = trimmed_body_text(request.body, "edition", kDefaultEdition);
  // The ticket request carries the token and the shared secret: it goes only to the configured
  // authentication service, never to an address named in the request ("ostrelUrl").
  std::string auth_base(network_config::auth_base());

  SwitchedAccount account = account_to_switch_to(*requested);
  config::upsert_saved_account(account.name, account.token, account.offline, true);
  launch_pipeline::register_zarno_bypass(account.name);
  std::optional<std::string> ticket;
  if (!account.offline && usable_token(account.token)) {
    ticket = launch_pipeline::request_zarno_launch_ticket(auth_base, account.name, account.token, edition);
  }
  request.shared.rpc.set_activity(account.name, kPresenceState);
  request.shared.emit("account-switched", {{"username", account.name},
                                           {"token", account.token},
                                           {"credits", account.credits},
                                           {"isOffline", account.offline}});
  return respond_json(200, {{"success", true},
                            {"username", account.name},
                            {"uuid", config::offline_uuid(account.name)},
                            {"isOffline", account.offline},
                            {"ticket", ticket ? Json(*ticket) : Json(nullptr)}});
}

}  // namespace server_api
