// Small page queries: a plain TCP latency check, Mojang's release list and picking a Java runtime.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "common/json.h"

namespace commands {

// Connection time in whole milliseconds to the host's first address, or -1.
long long handle_ping_server(const std::string& host, std::uint16_t port);

// Released versions from Mojang's manifest, kept 300 s; an empty list on failure.
Json handle_get_mc_versions();
void reset_mc_versions_cache_for_tests();

// Lets the user pick a Java executable and describes it; the chooser is the native dialog unless
// a test gives its own.
using FileChooser = std::function<std::optional<std::filesystem::path>()>;
Json handle_browse_java_exe(const FileChooser& choose = {});

}  // namespace commands
