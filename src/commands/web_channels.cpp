// The network's web account, web content, the self-update check and the Server List Ping.
#include <optional>
#include <string>

#include "commands/channels.h"
#include "common/network_config.h"
#include "common/text.h"
#include "services/slp_ping.h"
#include "services/update_check.h"
#include "services/web_content.h"
#include "services/zarno_api_auth.h"
#include "services/zarno_api_roles.h"

namespace commands {

namespace {

// Empty or whitespace-only text gives nullopt, so no custom URL is passed on. Otherwise the
// trimmed copy is returned: for example, "  x " gives "x".
std::optional<std::string> trimmed_filled(const std::string& value) {
  std::string_view trimmed = text::trim(value);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace

// Login hands backend.rpc to the account service; of the other handlers here, only the SSO code
// exchange does the same.
Json leaderos_login(const AppBackend& backend, const InvokeArgs& args) {
  return zarno_api::leaderos_login(args.text("username"), args.text("password"), backend.rpc);
}

Json leaderos_register(const AppBackend&, const InvokeArgs& args) {
  // The email is optional, while the username and password are always read as text.
  return zarno_api::leaderos_register(args.text("username"), args.text("password"), args.optional_text("email"));
}

Json exchange_web_sso_code(const AppBackend& backend, const InvokeArgs& args) {
  return zarno_api::exchange_web_sso_code(args.text("code"), backend.rpc);
}

Json ostrel_heartbeat(const AppBackend&, const InvokeArgs& args) {
  return zarno_api::ostrel_heartbeat(args.text("username"), args.text("token"), args.optional_text("ostrelUrl"));
}

Json get_user_role(const AppBackend&, const InvokeArgs& args) {
  return Json(zarno_api::fetch_user_role(args.text("username")));
}

Json check_for_updates(const AppBackend&, const InvokeArgs& args) {
  // The custom URL is trimmed first, and a blank one means no custom URL at all.
  return zarno_api::check_for_updates_with_options(args.true_only("force"), trimmed_filled(args.text("customUrl")));
}

Json get_db_news(const AppBackend&, const InvokeArgs&) { return zarno_api::fetch_db_news(); }

Json get_clans(const AppBackend&, const InvokeArgs&) { return zarno_api::fetch_clans(); }

Json get_launcher_musics(const AppBackend&, const InvokeArgs&) { return zarno_api::fetch_launcher_musics(); }

Json get_top_loaders(const AppBackend&, const InvokeArgs& args) {
  return zarno_api::fetch_top_loaders(args.optional_text("ostrelUrl"));
}

Json get_quests(const AppBackend&, const InvokeArgs& args) {
  return zarno_api::fetch_quests(args.text("username"));
}

Json claim_daily_reward(const AppBackend&, const InvokeArgs& args) {
  return zarno_api::claim_daily_reward(args.text("username"));
}

Json redeem_promo_code(const AppBackend&, const InvokeArgs& args) {
  return zarno_api::redeem_promo_code(args.text("username"), args.text("code"));
}

// Uses the Server List Ping service, unlike the plain latency ping channel.
Json ping_mc_server(const AppBackend&, const InvokeArgs& args) {
  return slp_ping::ping_minecraft_server(args.text("host"), args.port());
}

}  // namespace commands
