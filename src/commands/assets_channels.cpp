// Resource packs and shader packs of an instance, file downloads and files the user picks.
#include <string>

#include "commands/channels.h"
#include "commands/instance_assets.h"
#include "commands/file_downloads.h"

namespace ipc_handlers {

namespace {

constexpr std::string_view kDefaultInstance = "default";
constexpr std::string_view kDefaultAssetType = "mod";

// Commands still to come; each answers as its own failure does.
Json handle_open_asset_folder(const std::string&, const std::string&) { return not_available_yet("error"); }

std::string instance_id(const InvokeArgs& args) { return args.text("instanceId", kDefaultInstance); }
std::string asset_type(const InvokeArgs& args) { return args.text("assetType", kDefaultAssetType); }

}  // namespace

void add_assets_channels(ChannelTable& table) {
  table.invokes["get-instance-assets"] = [](const AppBackend&, const InvokeArgs& args) {
    return handle_get_instance_assets(instance_id(args), asset_type(args));
  };
  table.invokes["install-instance-asset"] = [](const AppBackend&, const InvokeArgs& args) {
    return handle_install_instance_asset(instance_id(args), asset_type(args), args.text("url"), args.text("filename"));
  };
  table.invokes["delete-instance-asset"] = [](const AppBackend&, const InvokeArgs& args) {
    return handle_delete_instance_asset(instance_id(args), asset_type(args), args.text("filename"));
  };
  table.invokes["toggle-instance-asset"] = [](const AppBackend&, const InvokeArgs& args) {
    return handle_toggle_instance_asset(instance_id(args), asset_type(args), args.text("filename"),
                                        args.false_only("enable"));
  };
  table.invokes["open-asset-folder"] = [](const AppBackend&, const InvokeArgs& args) {
    return handle_open_asset_folder(instance_id(args), asset_type(args));
  };
  table.invokes["download-file"] = [](const AppBackend&, const InvokeArgs& args) {
    return handle_download_file(args.text("url"), args.text("filename", "download.jar"), args.text("type", "mod"));
  };
  table.invokes["install-custom-file"] = [](const AppBackend&, const InvokeArgs& args) {
    return handle_install_custom_file(args.text_first());
  };
}

}  // namespace ipc_handlers
