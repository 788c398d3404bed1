// ZarnoSetup: installs, silently updates and uninstalls the launcher for the current user.
#include "installer.h"
#include "platform/command_line.h"
#include "setup_window.h"

namespace setup_ui {

int main() {
  std::vector<std::string> arguments = platform::process_arguments();
  if (!arguments.empty()) arguments.erase(arguments.begin());
  installer::SetupOptions options = installer::parse_options(arguments);
  if (options.silent) return installer::run_silent(options, installer::embedded_payload());
  return run_window(options, installer::embedded_payload(), installer::embedded_background());
}

}  // namespace setup_ui

int main() { return setup_ui::main(); }
