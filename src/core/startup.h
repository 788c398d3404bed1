// The launcher's entry: single instance, splash, event loop, window, web view, and the loop.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/app_types.h"
#include "core/splash.h"
#include "services/discord_rpc.h"

namespace startup {

// The splash handle until the ready sequence or a close takes it out.
struct SplashSlot {
  std::mutex mutex;
  std::optional<splash::SplashHandle> handle;
};

// Takes the splash out of its slot and closes it; an empty slot means it is closed already.
void close_splash(SplashSlot& slot);

struct ReadyTimes {
  std::chrono::milliseconds splash_close{140};
  std::chrono::milliseconds deeplink{650};
};

// After the first ready report: closes the splash a moment later and hands a pending deep link
// to the page after that, each on a one-shot thread.
void start_after_ready_threads(std::shared_ptr<SplashSlot> splash, std::optional<std::string> pending_link,
                               DiscordRpcHandle rpc, EventEmitter emit, WindowActionCallback window_action,
                               const ReadyTimes& times = {});

// Runs the launcher with its command line (program first) and ends the process with its exit code.
[[noreturn]] void run(const std::vector<std::string>& arguments);

}  // namespace startup
