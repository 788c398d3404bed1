// The mods of an instance, Modrinth installs and updates, and the protected pack's check.
#include <string>
#include <vector>

#include "commands/channels.h"
#include "commands/instance_mods.h"
#include "commands/modrinth_mods.h"
#include "core/config_instances.h"

namespace commands {

namespace {

// Keeps the string elements in order and drops the rest, so a list holding a number yields fewer
// paths; an empty list gives an empty vector.
std::vector<std::string> string_elements(const std::vector<Json>& list) {
  std::vector<std::string> texts;
  for (const Json& element : list) {
    if (element.is_string()) texts.push_back(element.get<std::string>());
  }
  return texts;
}

}  // namespace

Json get_installed_mods(const AppBackend&, const InvokeArgs& args) {
  return handle_get_installed_mods(args.text_first(config::kDefaultInstanceId));
}

Json add_mods_dialog(const AppBackend&, const InvokeArgs& args) {
  return handle_add_mods_dialog(args.text_first(config::kDefaultInstanceId));
}

// The instance id is read at position 1 and the mod at position 2, unlike the channels above that
// take the first text.
Json delete_mod(const AppBackend&, const InvokeArgs& args) {
  return handle_delete_mod(args.text_at(1, config::kDefaultInstanceId), args.text_at(2));
}

Json toggle_mod_state(const AppBackend&, const InvokeArgs& args) {
  // The third value goes through false_only_at before reaching the handler.
  return handle_toggle_mod_state(args.text_at(1, config::kDefaultInstanceId), args.text_at(2), args.false_only_at(3));
}

Json install_dropped_mods(const AppBackend&, const InvokeArgs& args) {
  return handle_install_dropped_mods(args.text_at(1, config::kDefaultInstanceId), string_elements(args.list_at(2)));
}

Json install_dropped_mods_data(const AppBackend&, const InvokeArgs& args) {
  return handle_install_dropped_mods_data(args.text_at(1, config::kDefaultInstanceId), args.list_at(2));
}

// These channels read named keys instead of positions; a missing instanceId falls back to the
// default instance.
Json install_instance_mod(const AppBackend&, const InvokeArgs& args) {
  return handle_install_instance_mod(args.text("instanceId", config::kDefaultInstanceId), args.text("url"),
                                     args.text("filename"));
}

// Without mcVersion or loader, the lookup uses kDefaultGameVersion and "fabric".
Json check_mod_updates(const AppBackend&, const InvokeArgs& args) {
  return handle_check_mod_updates(args.text("instanceId", config::kDefaultInstanceId),
                                  args.text("mcVersion", config::kDefaultGameVersion), args.text("loader", "fabric"));
}

// The update entries go through unfiltered; handle_apply_mod_updates verifies each one before it
// replaces anything.
Json apply_mod_updates(const AppBackend&, const InvokeArgs& args) {
  return handle_apply_mod_updates(args.text("instanceId", config::kDefaultInstanceId), args.list("updates"));
}

// Unlike the other channels, no default instance id is given here.
Json check_zarno_pack_mods(const AppBackend&, const InvokeArgs& args) {
  return handle_check_zarno_pack_mods(args.text_first());
}

}  // namespace commands
