// The machine summary, optimisation advice, favourite servers, the released game versions and the plain latency ping.
#include <cstdint>
#include <string>
#include <vector>

#include "commands/channels.h"
#include "commands/small_queries.h"

namespace ipc_handlers {

namespace {

// Commands still to come; each answers as its own failure does.
Json handle_get_system_info() { return not_available_yet("message"); }
Json handle_get_system_optimization() { return not_available_yet("error"); }
Json handle_apply_system_optimization() { return not_available_yet("error"); }
Json handle_get_favorite_servers() { return not_available_yet("error", {{"servers", Json::array()}}); }
Json handle_save_favorite_servers(const std::vector<Json>&) { return not_available_yet("error"); }

}  // namespace

void add_system_channels(ChannelTable& table) {
  table.invokes["get-system-info"] = [](const AppBackend&, const InvokeArgs&) { return handle_get_system_info(); };
  table.invokes["get-system-optimization"] = [](const AppBackend&, const InvokeArgs&) {
    return handle_get_system_optimization();
  };
  table.invokes["apply-system-optimization"] = [](const AppBackend&, const InvokeArgs&) {
    return handle_apply_system_optimization();
  };
  table.invokes["get-favorite-servers"] = [](const AppBackend&, const InvokeArgs&) {
    return handle_get_favorite_servers();
  };
  table.invokes["save-favorite-servers"] = [](const AppBackend&, const InvokeArgs& args) {
    return handle_save_favorite_servers(args.list_first());
  };
  table.invokes["get-mc-versions"] = [](const AppBackend&, const InvokeArgs&) { return handle_get_mc_versions(); };
  table.invokes["ping-server"] = [](const AppBackend&, const InvokeArgs& args) {
    return Json(handle_ping_server(args.text("host"), args.port()));
  };
}

}  // namespace ipc_handlers
