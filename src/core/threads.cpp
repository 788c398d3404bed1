#include "core/threads.h"

#include <cstdlib>
#include <exception>
#include <system_error>
#include <thread>

#include "core/config.h"

namespace threads {

void start_detached(const std::string& name, std::function<void()> body) {
  try {
    std::thread([name, body = std::move(body)] {
      try {
        body();
      } catch (const std::exception& e) {
        config::log_error("[Thread] " + name + ": " + e.what());
      } catch (...) {
        config::log_error("[Thread] " + name + ": unknown failure");
      }
    }).detach();
  } catch (const std::system_error& e) {
    config::log_error("[Thread] cannot start " + name + ": " + e.what());
    std::abort();
  }
}

}  // namespace threads
