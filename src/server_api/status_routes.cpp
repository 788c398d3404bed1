/*
 * Builds the launcher's status JSON from the last known saved accounts and the running-game slot,
 * and serves the news list from the launcher database. The status reports online only when the
 * active account's entry holds "isOffline": false. The game counts as running only while the slot
 * holds a game that has a child process. The news route answers 500 if getting the pool, the
 * connection or the query fails.
 */
#include "server_api/status_routes.h"

#include "common/network_config.h"
#include "common/text.h"
#include "core/config_accounts.h"
#include "server_api/db_helpers.h"

namespace server_api {

namespace {

const char* const kNewsQuery = "SELECT title, description, date_string FROM news ORDER BY id DESC LIMIT 10";

std::string text_or_empty(const Json& object, const char* key) {
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Only the stored flag counts: an entry without a boolean "isOffline" (or no entry) is offline.
bool active_account_offline(const Json& store, const std::string& active_name) {
  // An empty active name means offline, and so does an "accounts" member that is missing or is not
  // an array.
  if (active_name.empty()) return true;
  auto accounts = store.find("accounts");
  if (accounts == store.end() || !accounts->is_array()) return true;
  for (const Json& account : *accounts) {
    // Names are compared without ASCII case, and the first matching entry decides.
    if (!account.is_object() || !text::iequals_ascii(text_or_empty(account, "username"), active_name)) continue;
    auto offline = account.find("isOffline");
    return offline == account.end() || !offline->is_boolean() || offline->get<bool>();
  }
  return true;
}

bool game_running(const RunningGameSlot& slot) {
  if (!slot) return false;
  // Locks the slot first and then the game, holding both while it reads the child pointer.
  std::lock_guard outer(slot->mutex);
  if (!slot->game) return false;
  std::lock_guard inner(slot->game->mutex);
  return slot->game->child != nullptr;
}

}  // namespace

Json launcher_status(const RunningGameSlot& game) {
  Json store = config::last_known_saved_accounts();
  // The active name is trimmed; a store that is not an object gives an empty name and offline.
  std::string active_name = store.is_object() ? std::string(text::trim(text_or_empty(store, "activeUsername"))) : "";
  bool offline = !store.is_object() || active_account_offline(store, active_name);
  return {{"activeUsername", active_name},
          {"app", "Zarno Launcher"},
          {"gameRunning", game_running(game)},
          {"isOffline", offline},
          {"ok", true},
          {"protocol", "zarno://"},
          {"success", true},
          {"version", std::string(network_config::launcher_version())}};
}

HttpAnswer route_web_status(const RouteRequest& request) {
  return respond_json(200, launcher_status(request.shared.game));
}

HttpAnswer route_news(const RouteRequest&) {
  auto pool = database::launcher_pool();
  if (!pool) return failure_answer(500, "MySQL bağlantısı başarısız.");
  auto connection = (*pool)->get();
  if (!connection) return failure_answer(500, "MySQL bağlantısı başarısız.");
  auto rows = connection->query(kNewsQuery);
  if (!rows) return failure_answer(500, db_err_message(rows.error()));
  Json items = Json::array();
  for (const DbRow& row : rows->rows) {
    // Columns 0 to 2 follow kNewsQuery's select order: title, description and date_string.
    items.push_back({{"title", row.text(0)}, {"desc", row.text(1)}, {"date", row.text(2)}});
  }
  return respond_json(200, {{"success", true}, {"news", std::move(items)}});
}

}  // namespace server_api
