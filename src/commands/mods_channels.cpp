// The mods of an instance, Modrinth installs and updates, and the protected pack's check.
#include <string>
#include <vector>

#include "commands/channels.h"
#include "commands/instance_mods.h"
#include "commands/modrinth_mods.h"
#include "core/config_instances.h"

namespace commands {

namespace {

std::vector<std::string> string_elements(const std::vector<Json>& list) {
  std::vector<std::string> texts;
  for (const Json& element : list) {
    if (element.is_string()) texts.push_back(element.get<std::string>());
  }
  return texts;
}

}  // namespace

void add_mods_channels(ChannelTable& table) {
  table.invokes["get-installed-mods"] = [](const AppBackend&, const InvokeArgs& args) {
    return handle_get_installed_mods(args.text_first(config::kDefaultInstanceId));
  };
  table.invokes["add-mods-dialog"] = [](const AppBackend&, const InvokeArgs& args) {
    return handle_add_mods_dialog(args.text_first(config::kDefaultInstanceId));
  };
  table.invokes["delete-mod"] = [](const AppBackend&, const InvokeArgs& args) {
    return handle_delete_mod(args.text_at(1, config::kDefaultInstanceId), args.text_at(2));
  };
  table.invokes["toggle-mod-state"] = [](const AppBackend&, const InvokeArgs& args) {
    return handle_toggle_mod_state(args.text_at(1, config::kDefaultInstanceId), args.text_at(2), args.false_only_at(3));
  };
  table.invokes["install-dropped-mods"] = [](const AppBackend&, const InvokeArgs& args) {
    return handle_install_dropped_mods(args.text_at(1, config::kDefaultInstanceId), string_elements(args.list_at(2)));
  };
  table.invokes["install-dropped-mods-data"] = [](const AppBackend&, const InvokeArgs& args) {
    return handle_install_dropped_mods_data(args.text_at(1, config::kDefaultInstanceId), args.list_at(2));
  };
  table.invokes["install-instance-mod"] = [](const AppBackend&, const InvokeArgs& args) {
    return handle_install_instance_mod(args.text("instanceId", config::kDefaultInstanceId), args.text("url"),
                                       args.text("filename"));
  };
  table.invokes["check-mod-updates"] = [](const AppBackend&, const InvokeArgs& args) {
    return handle_check_mod_updates(args.text("instanceId", config::kDefaultInstanceId),
                                    args.text("mcVersion", config::kDefaultGameVersion), args.text("loader", "fabric"));
  };
  table.invokes["apply-mod-updates"] = [](const AppBackend&, const InvokeArgs& args) {
    return handle_apply_mod_updates(args.text("instanceId", config::kDefaultInstanceId), args.list("updates"));
  };
  table.invokes["check-zarno-pack-mods"] = [](const AppBackend&, const InvokeArgs& args) {
    return handle_check_zarno_pack_mods(args.text_first());
  };
}

}  // namespace commands
