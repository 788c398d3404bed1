// The front end's configuration, the account store, the remembered login, custom instances, play
// statistics and the live performance sample.
#include "commands/channels.h"
#include "core/assets.h"
#include "core/config_accounts.h"
#include "core/config_instances.h"
#include "core/config_play_stats.h"
#include "core/telemetry.h"

namespace commands {

namespace {

constexpr std::string_view kNotAList = "Geçersiz örnek listesi.";

Json live_perf(const RunningGameSlot& game) {
  auto sample = json_io::parse_lenient(json_io::dump(telemetry::to_json(telemetry::sample_live_perf(game))));
  return sample.value_or(Json{{"gameRunning", false}});
}

}  // namespace

void add_account_channels(ChannelTable& table) {
  table.invokes["get-config"] = [](const AppBackend&, const InvokeArgs&) { return assets::load_config_json(); };
  table.invokes["get-play-stats"] = [](const AppBackend&, const InvokeArgs&) {
    return config::get_play_stats_snapshot();
  };
  table.invokes["get-saved-accounts"] = [](const AppBackend&, const InvokeArgs&) {
    return config::load_saved_accounts();
  };
  table.invokes["sync-saved-accounts"] = [](const AppBackend&, const InvokeArgs& args) {
    return status_answer(config::sync_saved_accounts(args.first()));
  };
  table.invokes["get-login-credentials"] = [](const AppBackend&, const InvokeArgs&) {
    return config::get_login_credentials().value_or(nullptr);
  };
  table.invokes["save-login-credentials"] = [](const AppBackend&, const InvokeArgs& args) {
    return status_answer(config::save_login_credentials(args.first()));
  };
  table.invokes["clear-login-credentials"] = [](const AppBackend&, const InvokeArgs&) {
    return status_answer(config::clear_login_credentials());
  };
  table.invokes["get-custom-instances"] = [](const AppBackend&, const InvokeArgs&) {
    return config::get_custom_instances();
  };
  // A list that is not an array never replaces the stored instances.
  table.invokes["save-custom-instances"] = [](const AppBackend&, const InvokeArgs& args) {
    if (!args.first().is_array()) return Json{{"success", false}, {"error", kNotAList}};
    return status_answer(config::save_custom_instances(args.list_first()));
  };
  table.invokes["get-live-perf"] = [](const AppBackend& backend, const InvokeArgs&) { return live_perf(backend.game); };
}

}  // namespace commands
