/*
 * Runs named bodies on detached threads and logs any failure a body reports, tagged with the
 * thread's name.
 */
#include "core/threads.h"

#include <cstdlib>
#include <system_error>
#include <thread>

#include "common/result.h"
#include "core/debug_log.h"

namespace threads {

void start_detached(const std::string& name, std::function<void()> body) {
  try {
    // The name is captured by copy, so it outlives the caller's string.
    std::thread([name, body = std::move(body)] {
      if (Status ran = run_catching(body); !ran) debug_log::error("[Thread] " + name + ": " + ran.error());
    }).detach();
  } catch (const std::system_error& e) {
    debug_log::error("[Thread] cannot start " + name + ": " + e.what());
    std::abort();
  }
}

}  // namespace threads
