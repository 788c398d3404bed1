// The user's own pick of a Java runtime: the chosen executable, described as the probe sees it.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "common/json.h"

namespace commands {

// Lets the user pick a Java executable and describes it; the chooser is the native dialog unless
// a test gives its own.
using FileChooser = std::function<std::optional<std::filesystem::path>()>;
Json handle_browse_java_exe(const FileChooser& choose = {});

}  // namespace commands
