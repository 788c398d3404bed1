// The machine summary, optimisation advice, favourite servers, the released game versions and the plain latency ping.
#include "commands/channels.h"
#include "commands/favorite_servers.h"
#include "commands/game_versions.h"
#include "commands/machine_specs.h"
#include "commands/server_latency.h"
#include "commands/system_optimization.h"
#include "core/config.h"

namespace commands {

namespace {

constexpr std::string_view kNotAServerList = "Geçersiz sunucu listesi.";

}  // namespace

Json get_system_info(const AppBackend&, const InvokeArgs&) { return handle_get_system_info(); }

Json get_system_optimization(const AppBackend&, const InvokeArgs&) {
  return handle_get_system_optimization();
}

Json apply_system_optimization(const AppBackend&, const InvokeArgs&) {
  return handle_apply_system_optimization();
}

Json get_favorite_servers(const AppBackend&, const InvokeArgs&) {
  return handle_get_favorite_servers(config::game_root_dir());
}

// A list that is not an array never replaces the saved favourites.
Json save_favorite_servers(const AppBackend&, const InvokeArgs& args) {
  if (!args.first().is_array()) return Json{{"success", false}, {"error", kNotAServerList}};
  return handle_save_favorite_servers(config::game_root_dir(), args.list_first());
}

Json get_mc_versions(const AppBackend&, const InvokeArgs&) { return handle_get_mc_versions(); }

Json ping_server(const AppBackend&, const InvokeArgs& args) {
  return Json(handle_ping_server(args.text("host"), args.port()));
}

}  // namespace commands
