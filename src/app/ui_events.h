// The UI event handler: applies page scripts and window commands on the UI thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "app/ui_loop.h"
#include "platform/webview.h"
#include "platform/window.h"

namespace ui_events {

struct Hooks {
  // Closes the splash if it is still open; called on Close and on the window's close request.
  std::function<void()> close_splash;
  // Runs once, after the first AppReady has shown the window.
  std::function<void()> after_first_ready;
  // Runs once, on the first AppReady the page itself reports (the page can take events from then on).
  std::function<void()> after_page_ready;
  // Ends the loop with this exit code.
  std::function<void(int)> exit;
};

class Handler {
 public:
  Handler(platform::Window& window, platform::WebView& view, std::shared_ptr<std::atomic<bool>> ready, Hooks hooks);

  void handle(ui_loop::EventBatch& batch);
  void on_close_request();

 private:
  void evaluate(std::vector<const ui_loop::UserEvent*>& scripts);
  void apply(const ui_loop::UserEvent& event);
  void ready(bool from_page);

  platform::Window& window_;
  platform::WebView& view_;
  std::shared_ptr<std::atomic<bool>> ready_;
  Hooks hooks_;
  bool page_ready_ = false;
};

// Scripts queued in one loop turn, each guarded so one failing cannot stop the others; an invoke
// answer that fails is replaced by a failure answer so the page's promise still settles.
std::string combined_script(const std::vector<const ui_loop::UserEvent*>& scripts);

}  // namespace ui_events
