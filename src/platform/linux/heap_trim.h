// Between the heap setting for the web view's processes and the processes the launcher starts.
#pragma once

#include <string_view>

namespace platform {

// True for the environment variable that only the web view's processes are meant to inherit.
bool is_web_process_only_variable(std::string_view name);

}  // namespace platform
