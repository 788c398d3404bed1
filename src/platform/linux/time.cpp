/*
 * Formats a time point as local wall-clock text with strftime.
 */
#include "platform/time.h"

#include <time.h>

namespace platform {

std::string format_local_time(std::chrono::system_clock::time_point time, const char* format) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm parts{};
  ::localtime_r(&seconds, &parts);
  char buffer[256];
  // Returns 0 when the text does not fit in 256 bytes, which gives an empty string.
  std::size_t n = std::strftime(buffer, sizeof buffer, format, &parts);
  return std::string(buffer, n);
}

}  // namespace platform
