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

using zarno_api::exchange_web_sso_code;
using zarno_api::fetch_user_role;
using zarno_api::leaderos_login;
using zarno_api::leaderos_register;

std::optional<std::string> trimmed_filled(const std::string& value) {
  std::string_view trimmed = text::trim(value);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace

void add_web_channels(ChannelTable& table) {
  table.invokes["leaderos-login"] = [](const AppBackend& backend, const InvokeArgs& args) {
    return leaderos_login(args.text("username"), args.text("password"), backend.rpc);
  };
  table.invokes["leaderos-register"] = [](const AppBackend&, const InvokeArgs& args) {
    return leaderos_register(args.text("username"), args.text("password"), args.optional_text("email"));
  };
  table.invokes["exchange-web-sso-code"] = [](const AppBackend& backend, const InvokeArgs& args) {
    return exchange_web_sso_code(args.text("code"), backend.rpc);
  };
  table.invokes["ostrel-heartbeat"] = [](const AppBackend&, const InvokeArgs& args) {
    return zarno_api::ostrel_heartbeat(args.text("username"), args.text("token"), args.optional_text("ostrelUrl"));
  };
  table.invokes["get-user-role"] = [](const AppBackend&, const InvokeArgs& args) {
    return Json(fetch_user_role(args.text("username")));
  };
  table.invokes["check-for-updates"] = [](const AppBackend&, const InvokeArgs& args) {
    return zarno_api::check_for_updates_with_options(args.true_only("force"), trimmed_filled(args.text("customUrl")));
  };
  table.invokes["get-db-news"] = [](const AppBackend&, const InvokeArgs&) { return zarno_api::fetch_db_news(); };
  table.invokes["get-clans"] = [](const AppBackend&, const InvokeArgs&) { return zarno_api::fetch_clans(); };
  table.invokes["get-launcher-musics"] = [](const AppBackend&, const InvokeArgs&) { return zarno_api::fetch_launcher_musics(); };
  table.invokes["get-top-loaders"] = [](const AppBackend&, const InvokeArgs& args) {
    return zarno_api::fetch_top_loaders(args.optional_text("ostrelUrl"));
  };
  table.invokes["get-quests"] = [](const AppBackend&, const InvokeArgs& args) {
    return zarno_api::fetch_quests(args.text("username"));
  };
  table.invokes["claim-daily-reward"] = [](const AppBackend&, const InvokeArgs& args) {
    return zarno_api::claim_daily_reward(args.text("username"));
  };
  table.invokes["redeem-promo-code"] = [](const AppBackend&, const InvokeArgs& args) {
    return zarno_api::redeem_promo_code(args.text("username"), args.text("code"));
  };
  table.invokes["ping-mc-server"] = [](const AppBackend&, const InvokeArgs& args) {
    return slp_ping::ping_minecraft_server(args.text("host"), args.port());
  };
}

}  // namespace commands
