/*
 * Moves application events from any thread to the UI thread. Proxy::post appends to a shared
 * locked queue and schedules a drain on the UI thread only when none is pending. The drain takes
 * everything queued and hands it to the installed handler as one batch. Loop and every Proxy share
 * the queue, and each scheduled drain holds its own reference, so the queue outlives every
 * wake-up.
 */
#include "app/ui_loop.h"

#include <deque>
#include <mutex>

#include "app/webview_bridge.h"
#include "platform/ui_loop.h"

namespace ui_loop {

UserEvent UserEvent::eval(std::string script, std::optional<std::uint64_t> answer_id) {
  UserEvent event;
  event.kind = Kind::EvalScript;
  event.script = std::move(script);
  event.answer_id = answer_id;
  return event;
}

UserEvent UserEvent::window(WindowAction action) {
  UserEvent event;
  event.kind = Kind::WindowAction;
  event.action = action;
  return event;
}

UserEvent UserEvent::ready_fallback() {
  UserEvent event = window(WindowAction::AppReady);
  event.fallback = true;
  return event;
}

// A locked FIFO; one wake-up of the UI thread drains everything queued so far.
struct Queue : std::enable_shared_from_this<Queue> {
  std::mutex mutex;
  std::deque<UserEvent> events;
  bool wake_pending = false;
  bool closed = false;
  BatchHandler handler;  // touched on the UI thread only

  void drain() {
    EventBatch batch;
    {
      std::lock_guard lock(mutex);
      // The pending mark is cleared in the same lock as the take, so a post made after this point
      // schedules a new drain instead of being stranded.
      wake_pending = false;
      batch.assign(std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()));
      events.clear();
    }
    // The handler runs outside the lock, so it can post again; those events go to the next drain.
    // Without a handler the batch is dropped.
    if (!batch.empty() && handler) handler(batch);
  }
};

Status Proxy::post(UserEvent event) const {
  std::lock_guard lock(queue_->mutex);
  if (queue_->closed) return fail("Arayüz döngüsü kapandı");
  queue_->events.push_back(std::move(event));
  if (!queue_->wake_pending) {
    queue_->wake_pending = true;
    // Taking a shared reference keeps the queue alive until the scheduled drain runs.
    platform::post_to_ui_thread([queue = queue_->shared_from_this()] { queue->drain(); });
  }
  return ok_status();
}

Result<Loop> Loop::create() {
  if (!platform::on_main_thread()) return fail("Arayüz döngüsü yalnızca ana iş parçacığında kurulabilir");
  return Loop(std::make_shared<Queue>());
}

void Loop::set_handler(BatchHandler handler) { queue_->handler = std::move(handler); }

int Loop::run(BatchHandler handler) {
  set_handler(std::move(handler));
  return platform::run_ui_loop();
}

void Loop::close() {
  std::lock_guard lock(queue_->mutex);
  queue_->closed = true;
}

EventEmitter make_event_emitter(Proxy proxy) {
  return [proxy](const std::string& event, const Json& payload) {
    (void)proxy.post(UserEvent::eval(webview_bridge::push_event_js(event, payload)));
  };
}

WindowActionCallback make_window_action_callback(Proxy proxy) {
  return [proxy](WindowAction action) { (void)proxy.post(UserEvent::window(action)); };
}

}  // namespace ui_loop
