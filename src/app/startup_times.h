// Start-up moments for the start-up benchmark: with ZARNO_STARTUP_TIMES set, each moment is written
// to standard error as "startup-time NAME MS" (MS on the monotonic clock); otherwise nothing.
#pragma once

#include <string_view>

namespace startup_times {

void mark(std::string_view moment);

}  // namespace startup_times
