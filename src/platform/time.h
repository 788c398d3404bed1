#pragma once

#include <ctime>
#include <string>

namespace platform {

// strftime of a calendar time in local time or UTC.
std::string format_time(std::time_t time, const char* format, bool local);

}  // namespace platform
