// Resource packs and shader packs of one game instance, beside its mods; the type "mod" (and any
// unknown type) hands install, delete and toggle to the mod commands.
#pragma once

#include <string>
#include <string_view>

#include "common/json.h"

namespace commands {

// "resourcepacks", "shaderpacks" or "mods" for the page's asset type (trimmed, letter case ignored).
std::string resolve_asset_folder(std::string_view asset_type);

// File names of the folder's packs (or jars for "mods"), switched-off ones included, in ASCII
// case-insensitive order; [] when the folder cannot be read.
Json handle_get_instance_assets(const std::string& instance_id, const std::string& asset_type);

Json handle_install_instance_asset(const std::string& instance_id, const std::string& asset_type,
                                   const std::string& url, const std::string& filename);
Json handle_delete_instance_asset(const std::string& instance_id, const std::string& asset_type,
                                  const std::string& filename);
Json handle_toggle_instance_asset(const std::string& instance_id, const std::string& asset_type,
                                  const std::string& filename, bool enable);

}  // namespace commands
