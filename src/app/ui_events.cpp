#include "app/ui_events.h"

#include "core/debug_log.h"
#include "app/webview_bridge.h"
#include "app/webview_host.h"

namespace ui_events {

namespace {

const char* kUndeliveredAnswer = "Yanıt sayfaya iletilemedi";

std::string undelivered_answer_js(std::uint64_t id) {
  return webview_bridge::resolve_rpc_js(id, webview_bridge::failure_answer(kUndeliveredAnswer));
}

}  // namespace

std::string combined_script(const std::vector<const ui_loop::UserEvent*>& scripts) {
  std::string out;
  for (const auto* event : scripts) {
    out += "try { " + event->script + " } catch (e) { console.error('[ZarnoIPC] script error', e);";
    if (event->answer_id) out += " " + undelivered_answer_js(*event->answer_id);
    out += " }\n";
  }
  return out;
}

Handler::Handler(platform::Window& window, platform::WebView& view, std::shared_ptr<std::atomic<bool>> ready,
                 Hooks hooks)
    : window_(window), view_(view), ready_(std::move(ready)), hooks_(std::move(hooks)) {}

void Handler::handle(ui_loop::EventBatch& batch) {
  std::vector<const ui_loop::UserEvent*> scripts;
  for (const auto& event : batch) {
    if (event.kind == ui_loop::UserEvent::Kind::EvalScript) {
      scripts.push_back(&event);
      continue;
    }
    evaluate(scripts);  // scripts posted before the command run before it
    apply(event);
  }
  evaluate(scripts);
}

void Handler::evaluate(std::vector<const ui_loop::UserEvent*>& scripts) {
  if (scripts.empty()) return;
  // Events and answers are for the launcher's own page only.
  if (webview_host::is_app_page(view_.current_uri())) {
    std::vector<std::uint64_t> answers;
    for (const auto* event : scripts) {
      if (event->answer_id) answers.push_back(*event->answer_id);
    }
    platform::WebView* view = &view_;
    view_.evaluate_script(combined_script(scripts), [view, answers](const std::string& error) {
      debug_log::error("[WebView] evaluate_script error: " + error);
      for (auto id : answers) view->evaluate_script(undelivered_answer_js(id), nullptr);
    });
  }
  scripts.clear();
}

void Handler::apply(const ui_loop::UserEvent& event) {
  switch (event.action) {
    case WindowAction::Hide: window_.hide(); break;
    case WindowAction::Show:
      // Until the first ready report the page has nothing to show; that report shows the window.
      if (ready_->load()) window_.restore();
      break;
    case WindowAction::Close: on_close_request(); break;
    case WindowAction::Minimize: window_.minimize(); break;
    case WindowAction::ToggleMaximize: window_.toggle_maximize(); break;
    case WindowAction::StartDrag: window_.start_drag(); break;
    case WindowAction::OpenDevtools: view_.open_devtools(); break;
    case WindowAction::AppReady: ready(!event.fallback); break;
  }
}

void Handler::ready(bool from_page) {
  if (!ready_->exchange(true)) {  // only the first report of the process shows the window
    window_.show();
    if (hooks_.after_first_ready) hooks_.after_first_ready();
  }
  // A deep link waits for the page itself: after the fallback alone its event would be lost.
  if (from_page && !page_ready_) {
    page_ready_ = true;
    if (hooks_.after_page_ready) hooks_.after_page_ready();
  }
}

void Handler::on_close_request() {
  if (hooks_.close_splash) hooks_.close_splash();
  if (hooks_.exit) hooks_.exit(0);
}

}  // namespace ui_events
