// The running program's own command line and executable.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Every argument the process was started with, the program first; empty when unreadable.
std::vector<std::string> process_arguments();

// Full path of the running executable; nothing when the system cannot tell.
std::optional<std::filesystem::path> running_executable();

}  // namespace platform
