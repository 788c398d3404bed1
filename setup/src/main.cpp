// ZarnoSetup: installs, silently updates and uninstalls the launcher for the current user.
#include <iostream>

#include "installer.h"
#include "platform/command_line.h"

namespace setup_ui {

int main() {
  std::vector<std::string> arguments = platform::process_arguments();
  if (!arguments.empty()) arguments.erase(arguments.begin());
  installer::SetupOptions options = installer::parse_options(arguments);
  if (options.silent) return installer::run_silent(options, installer::embedded_payload());
  // The setup window takes this road; until it exists the flows run silently only.
  std::cerr << "Kurulum penceresi bu surumde yok: sessiz kurulum icin /S, kaldirma icin /S /uninstall kullanin.\n";
  return 2;
}

}  // namespace setup_ui

int main() { return setup_ui::main(); }
