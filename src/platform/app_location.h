// Where the running program lives and the origin at which the web view shows the page.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

// Folder of the running executable; nullopt when the system cannot tell.
std::optional<std::filesystem::path> executable_dir();

// Origin of the page served through the app's own scheme, as the web view reports it
// (WebKitGTK keeps the custom scheme: "zarevuvo://localhost").
std::string_view page_origin();

}  // namespace platform
