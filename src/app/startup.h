// The launcher's entry: single instance, splash, event loop, window, web view, and the loop.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/app_types.h"
#include "app/splash.h"
#include "platform/single_instance.h"
#include "platform/webview.h"
#include "services/discord_rpc.h"

namespace startup {

// The splash handle until the ready sequence or a close takes it out.
struct SplashSlot {
  std::mutex mutex;
  std::optional<splash::SplashHandle> handle;
};

// Takes the splash out of its slot and closes it; an empty slot means it is closed already.
void close_splash(SplashSlot& slot);

// After the first ready report, on a one-shot thread.
void close_splash_soon(std::shared_ptr<SplashSlot> splash, std::chrono::milliseconds delay = std::chrono::milliseconds(140));

// After the page's own ready report: the pending link reaches the page, on a one-shot thread.
void hand_link_to_page_soon(std::string link, DiscordRpcHandle rpc, EventEmitter emit,
                            WindowActionCallback window_action,
                            std::chrono::milliseconds delay = std::chrono::milliseconds(650));

// Links that come before the page listens (the command line's, and those later starts hand over
// while this one is still starting) wait here; the page's own ready report lets them through in
// order, and later ones go straight on. Any thread.
class PendingLinks {
 public:
  using Deliver = std::function<void(std::string link, std::chrono::milliseconds delay)>;
  explicit PendingLinks(Deliver deliver, std::chrono::milliseconds after_ready = std::chrono::milliseconds(650))
      : deliver_(std::move(deliver)), after_ready_(after_ready) {}

  void add(std::string link);
  // The page listens now.
  void open();

 private:
  std::mutex mutex_;
  bool open_ = false;
  std::vector<std::string> waiting_;
  Deliver deliver_;
  std::chrono::milliseconds after_ready_;
};

// What the first instance does with a later start's hand-over: a link waits with the others, a
// bare request shows the window.
platform::HandOver take_hand_overs(std::shared_ptr<PendingLinks> links, WindowActionCallback window_action);

// The web view's answer to a request of the app's scheme.
platform::SchemeReply serve_asset(const std::string& uri, const std::filesystem::path& data_root);

// Runs the launcher with its command line (program first) and ends the process with its exit code.
[[noreturn]] void run(const std::vector<std::string>& arguments);

}  // namespace startup
