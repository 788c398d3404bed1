/*
 * Dispatches the page's channels through the generated channel table. A send looks up a
 * SendCommand and returns nothing. An invoke looks up its row, runs the row's optional session
 * guard and then its command. An unknown channel of either kind is only logged. status_answer
 * turns a Status into the {"success"} shape that most commands answer with.
 */
#include "commands/app_backend.h"

#include "commands/channels.h"
#include "core/debug_log.h"

namespace commands {

Json status_answer(const Status& status, std::string_view error_key) {
  // A success answer carries no key other than "success".
  if (status) return Json{{"success", true}};
  // error_key lets a caller report the failure under another key: open-screenshots-folder, for
  // example, passes "message".
  return Json{{"success", false}, {std::string(error_key), status.error()}};
}

void AppBackend::handle_send(const std::string& channel, const Json& payload) const {
  const auto& sends = channel_table().sends;
  auto found = sends.find(channel);
  if (found == sends.end()) {
    debug_log::info("[IPC] Unhandled send channel: " + channel);
    return;
  }
  found->second(*this, payload);
}

Json AppBackend::handle_invoke(const std::string& channel, const Json& args) const {
  const auto& invokes = channel_table().invokes;
  auto found = invokes.find(channel);
  if (found == invokes.end()) {
    debug_log::info("[IPC] Unhandled invoke channel: " + channel);
    // An unknown invoke answers JSON null, the same value a command gives when it has nothing to
    // return.
    return nullptr;
  }
  InvokeArgs reader(args);
  const InvokeChannel& row = found->second;
  // When the guard fails, its offline_answer is the whole reply and the command never runs.
  if (row.guard && !guard_passes(*row.guard, reader)) return row.guard->offline_answer();
  return row.command(*this, reader);
}

WindowVisibilityCallback make_window_visibility_callback(WindowActionCallback window_action) {
  // The action callback is moved into the lambda, so the returned callback owns it and outlives
  // the argument.
  return [window_action = std::move(window_action)](bool visible) {
    window_action(visible ? WindowAction::Show : WindowAction::Hide);
  };
}

}  // namespace commands
