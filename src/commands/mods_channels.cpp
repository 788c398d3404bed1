// The mods of an instance, Modrinth installs and updates, and the protected pack's check.
#include <string>
#include <vector>

#include "commands/channels.h"
#include "common/text.h"
#include "core/config.h"
#include "launch/pack_guard.h"

namespace ipc_handlers {

namespace {

constexpr std::string_view kDefaultInstance = "default";
constexpr std::string_view kDefaultPackVersion = "26.2-Sodium-zarno-pack-default";
constexpr std::string_view kDefaultGameVersion = "26.2";

// Commands still to come; each answers as its own failure does.
Json handle_get_installed_mods(const std::string&) { return Json::array(); }
Json handle_add_mods_dialog(const std::string&) { return not_available_yet("error"); }
Json handle_delete_mod(const std::string&, const std::string&) { return not_available_yet("error"); }
Json handle_toggle_mod_state(const std::string&, const std::string&, bool) { return not_available_yet("error"); }
Json handle_install_dropped_mods(const std::string&, const std::vector<std::string>&) {
  return not_available_yet("error");
}
Json handle_install_dropped_mods_data(const std::string&, const std::vector<Json>&) {
  return not_available_yet("error");
}
Json handle_install_instance_mod(const std::string&, const std::string&, const std::string&) {
  return not_available_yet("error");
}
Json handle_check_mod_updates(const std::string&, const std::string&, const std::string&) {
  return not_available_yet("error");
}
Json handle_apply_mod_updates(const std::string&, const std::vector<Json>&) { return not_available_yet("error"); }

std::vector<std::string> string_elements(const std::vector<Json>& list) {
  std::vector<std::string> texts;
  for (const Json& element : list) {
    if (element.is_string()) texts.push_back(element.get<std::string>());
  }
  return texts;
}

// The game version is the id's part before its first '-' when that starts with a digit.
std::string pack_game_version(std::string_view version_id) {
  std::string_view head = version_id.substr(0, version_id.find('-'));
  if (head.empty() || head.front() < '0' || head.front() > '9') return std::string(kDefaultGameVersion);
  return std::string(head);
}

Json handle_check_zarno_pack_mods(const std::string& requested) {
  std::string version_id(text::trim(requested));
  if (version_id.empty()) version_id = kDefaultPackVersion;
  std::string game_version = pack_game_version(version_id);
  bool current_numbering = !text::trim(game_version).starts_with("1.");
  std::vector<std::string> foreign = pack::find_foreign_zarno_mods(config::game_root_dir(), config::instance_dir(version_id),
                                                                   game_version, current_numbering);
  return Json{{"blocked", !foreign.empty()}, {"foreignMods", foreign}};
}

}  // namespace

void add_mods_channels(ChannelTable& table) {
  table.invokes["get-installed-mods"] = [](const AppBackend&, const InvokeArgs& args) {
    return handle_get_installed_mods(args.text_first(kDefaultInstance));
  };
  table.invokes["add-mods-dialog"] = [](const AppBackend&, const InvokeArgs& args) {
    return handle_add_mods_dialog(args.text_first(kDefaultInstance));
  };
  table.invokes["delete-mod"] = [](const AppBackend&, const InvokeArgs& args) {
    return handle_delete_mod(args.text_at(1, kDefaultInstance), args.text_at(2));
  };
  table.invokes["toggle-mod-state"] = [](const AppBackend&, const InvokeArgs& args) {
    return handle_toggle_mod_state(args.text_at(1, kDefaultInstance), args.text_at(2), args.false_only_at(3));
  };
  table.invokes["install-dropped-mods"] = [](const AppBackend&, const InvokeArgs& args) {
    return handle_install_dropped_mods(args.text_at(1, kDefaultInstance), string_elements(args.list_at(2)));
  };
  table.invokes["install-dropped-mods-data"] = [](const AppBackend&, const InvokeArgs& args) {
    return handle_install_dropped_mods_data(args.text_at(1, kDefaultInstance), args.list_at(2));
  };
  table.invokes["install-instance-mod"] = [](const AppBackend&, const InvokeArgs& args) {
    return handle_install_instance_mod(args.text("instanceId", kDefaultInstance), args.text("url"), args.text("filename"));
  };
  table.invokes["check-mod-updates"] = [](const AppBackend&, const InvokeArgs& args) {
    return handle_check_mod_updates(args.text("instanceId", kDefaultInstance), args.text("mcVersion", kDefaultGameVersion),
                                    args.text("loader", "fabric"));
  };
  table.invokes["apply-mod-updates"] = [](const AppBackend&, const InvokeArgs& args) {
    return handle_apply_mod_updates(args.text("instanceId", kDefaultInstance), args.list("updates"));
  };
  table.invokes["check-zarno-pack-mods"] = [](const AppBackend&, const InvokeArgs& args) {
    return handle_check_zarno_pack_mods(args.text_first());
  };
}

}  // namespace ipc_handlers
