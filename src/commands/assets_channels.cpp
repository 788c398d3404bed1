// Resource packs and shader packs of an instance, file downloads and files the user picks.
#include <filesystem>
#include <string>
#include <system_error>

#include "commands/channels.h"
#include "commands/instance_assets.h"
#include "commands/file_downloads.h"
#include "core/config.h"
#include "core/config_instances.h"
#include "core/config_links.h"

namespace commands {

namespace {

// The asset type used when the page names none, so a call without arguments works on mods.
constexpr std::string_view kDefaultAssetType = "mod";

// Opens even the protected pack's folders: looking changes nothing.
Json handle_open_asset_folder(const std::string& instance, const std::string& type) {
  // The folder is the one resolve_asset_folder gives for the type, under the instance's directory.
  const std::filesystem::path folder = config::instance_dir(instance) / resolve_asset_folder(type);
  std::error_code ignored;
  // The folder is created first so that one that does not exist yet still opens. A failure here is
  // ignored, and the opener reports what follows.
  std::filesystem::create_directories(folder, ignored);
  return status_answer(config::open_folder_in_explorer(folder));
}

// A missing instanceId falls back to config::kDefaultInstanceId, and a missing assetType falls
// back to "mod".
std::string instance_id(const InvokeArgs& args) { return args.text("instanceId", config::kDefaultInstanceId); }
std::string asset_type(const InvokeArgs& args) { return args.text("assetType", kDefaultAssetType); }

}  // namespace

Json get_instance_assets(const AppBackend&, const InvokeArgs& args) {
  return handle_get_instance_assets(instance_id(args), asset_type(args));
}

Json install_instance_asset(const AppBackend&, const InvokeArgs& args) {
  return handle_install_instance_asset(instance_id(args), asset_type(args), args.text("url"), args.text("filename"));
}

Json delete_instance_asset(const AppBackend&, const InvokeArgs& args) {
  return handle_delete_instance_asset(instance_id(args), asset_type(args), args.text("filename"));
}

Json toggle_instance_asset(const AppBackend&, const InvokeArgs& args) {
  return handle_toggle_instance_asset(instance_id(args), asset_type(args), args.text("filename"),
                                      args.false_only("enable"));
}

Json open_asset_folder(const AppBackend&, const InvokeArgs& args) {
  return handle_open_asset_folder(instance_id(args), asset_type(args));
}

Json download_file(const AppBackend&, const InvokeArgs& args) {
  // With only a url given, the file is named "download.jar" and treated as a mod.
  // handle_download_file checks both the address and the name.
  return handle_download_file(args.text("url"), args.text("filename", "download.jar"), args.text("type", "mod"));
}

Json install_custom_file(const AppBackend&, const InvokeArgs& args) {
  // The first argument is taken as a local file path. handle_install_custom_file accepts only
  // names ending in .jar or .zip.
  return handle_install_custom_file(args.text_first());
}

}  // namespace commands
