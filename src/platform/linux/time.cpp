#include "platform/time.h"

#include <time.h>

namespace platform {

std::string format_time(std::time_t time, const char* format, bool local) {
  std::tm parts{};
  if (local) ::localtime_r(&time, &parts);
  else ::gmtime_r(&time, &parts);
  char buffer[256];
  std::size_t n = std::strftime(buffer, sizeof buffer, format, &parts);
  return std::string(buffer, n);
}

}  // namespace platform
