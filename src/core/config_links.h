// zarno:// deep links, registering the scheme, and opening links and folders outside.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace config {

// Makes the running executable the current user's handler of zarno:// links; failures are silent.
void register_current_exe_uri_protocol();

// The first argument after the program that is a zarno:// link, without surrounding blanks and quotes.
std::optional<std::string> extract_zarno_deeplink_arg();
std::optional<std::string> extract_zarno_deeplink_arg(const std::vector<std::string>& arguments);

// {"action", "params", "target", "uri"}; accepts any text.
Json parse_zarno_deeplink(std::string_view link);

// http and https addresses, and file:/// addresses of existing files or folders inside the data root.
Status open_external_url(std::string_view url);
// Creates the folder (with its parents) and shows it in the file manager.
Status open_folder_in_explorer(const std::filesystem::path& folder);

}  // namespace config
