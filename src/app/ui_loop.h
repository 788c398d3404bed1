// The UI event loop's application events and the callables that post them from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "core/app_types.h"

namespace ui_loop {

// One application event for the UI thread: a script to evaluate in the page, or a window command.
struct UserEvent {
  enum class Kind { EvalScript, WindowAction };
  Kind kind = Kind::EvalScript;
  std::string script;
  // Set for an invoke answer, so a script that cannot be delivered is answered with a failure.
  std::optional<std::uint64_t> answer_id;
  WindowAction action = WindowAction::Show;
  // AppReady posted by start-up's fallback rather than reported by the page.
  bool fallback = false;

  static UserEvent eval(std::string script, std::optional<std::uint64_t> answer_id = std::nullopt);
  static UserEvent window(WindowAction action);
  static UserEvent ready_fallback();
};

using EventBatch = std::vector<UserEvent>;
using BatchHandler = std::function<void(EventBatch&)>;

struct Queue;

// The cloneable sending end of the loop; events reach the handler in the order posted.
class Proxy {
 public:
  explicit Proxy(std::shared_ptr<Queue> queue) : queue_(std::move(queue)) {}
  // Fails once the loop is gone.
  Status post(UserEvent event) const;

 private:
  std::shared_ptr<Queue> queue_;
};

// Created once on the main thread. Events posted before run() wait for it.
class Loop {
 public:
  static Result<Loop> create();
  Proxy proxy() const { return Proxy(queue_); }
  // Hands every batch of queued events to the handler on the UI thread; returns the exit code.
  int run(BatchHandler handler);
  // For tests and nested waits: installs the handler without running the loop.
  void set_handler(BatchHandler handler);
  // Stops accepting events (posts fail afterwards).
  void close();

 private:
  explicit Loop(std::shared_ptr<Queue> queue) : queue_(std::move(queue)) {}
  std::shared_ptr<Queue> queue_;
};

EventEmitter make_event_emitter(Proxy proxy);
WindowActionCallback make_window_action_callback(Proxy proxy);

}  // namespace ui_loop
