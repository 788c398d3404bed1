// The developer tools asked for by the page; the window buttons, drag areas and ready report are
// window_command rows of the channel table.
#include "commands/channels.h"

namespace commands {

Json open_devtools(const AppBackend& backend, const InvokeArgs&) {
  backend.window_action(WindowAction::OpenDevtools);
  return Json{{"success", true}};
}

}  // namespace commands
