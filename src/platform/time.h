#pragma once

#include <chrono>
#include <string>

namespace platform {

// A wall-clock time in local time, formatted with strftime rules ("%Y-%m-%d %H:%M:%S").
std::string format_local_time(std::chrono::system_clock::time_point time, const char* format);

}  // namespace platform
