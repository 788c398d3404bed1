// The page's window buttons, drag areas and ready report become window commands for the UI thread.
#include <utility>

#include "commands/channels.h"

namespace commands {

void add_window_channels(ChannelTable& table) {
  const std::pair<const char*, WindowAction> sends[] = {
      {"close-app", WindowAction::Close},         {"minimize-app", WindowAction::Minimize},
      {"maximize-app", WindowAction::ToggleMaximize}, {"drag-window", WindowAction::StartDrag},
      {"open-devtools", WindowAction::OpenDevtools}, {"app-ready", WindowAction::AppReady},
  };
  for (const auto& [channel, action] : sends) {
    table.sends[channel] = [action](const AppBackend& backend, const Json&) { backend.window_action(action); };
  }
  table.invokes["open-devtools"] = [](const AppBackend& backend, const InvokeArgs&) {
    backend.window_action(WindowAction::OpenDevtools);
    return Json{{"success", true}};
  };
}

}  // namespace commands
