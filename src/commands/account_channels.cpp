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

// The error text that save-custom-instances answers when its first argument is not a JSON array.
constexpr std::string_view kNotAList = "Geçersiz örnek listesi.";

Json live_perf(const RunningGameSlot& game) {
  // The sample is turned into telemetry's JSON, dumped to text and parsed back leniently. If that
  // parse fails, the page gets {"gameRunning": false} rather than an error.
  auto sample = json_io::parse_lenient(json_io::dump(telemetry::to_json(telemetry::sample_live_perf(game))));
  return sample.value_or(Json{{"gameRunning", false}});
}

}  // namespace

Json get_config(const AppBackend&, const InvokeArgs&) { return assets::load_config_json(); }

Json get_play_stats(const AppBackend&, const InvokeArgs&) {
  return config::get_play_stats_snapshot();
}

Json get_saved_accounts(const AppBackend&, const InvokeArgs&) {
  return config::load_saved_accounts();
}

Json sync_saved_accounts(const AppBackend&, const InvokeArgs& args) {
  // The first argument is handed over whole. The store's status comes back as {"success"}, with
  // any failure under "error".
  return status_answer(config::sync_saved_accounts(args.first()));
}

Json get_login_credentials(const AppBackend&, const InvokeArgs&) {
  // With no remembered login, the answer is JSON null rather than an empty object.
  return config::get_login_credentials().value_or(nullptr);
}

Json save_login_credentials(const AppBackend&, const InvokeArgs& args) {
  return status_answer(config::save_login_credentials(args.first()));
}

Json clear_login_credentials(const AppBackend&, const InvokeArgs&) {
  return status_answer(config::clear_login_credentials());
}

Json get_custom_instances(const AppBackend&, const InvokeArgs&) {
  return config::get_custom_instances();
}

// A list that is not an array never replaces the stored instances.
Json save_custom_instances(const AppBackend&, const InvokeArgs& args) {
  // This failure uses the same "error" key as status_answer's default, so both failures of this
  // channel have one shape.
  if (!args.first().is_array()) return Json{{"success", false}, {"error", kNotAList}};
  return status_answer(config::save_custom_instances(args.list_first()));
}

// This is the only command in this file that reads the shared backend: its running-game slot.
Json get_live_perf(const AppBackend& backend, const InvokeArgs&) { return live_perf(backend.game); }

}  // namespace commands
