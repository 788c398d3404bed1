// Serves the local API for bench/local-api.sh on the database given by DB_*: creates the launcher's
// tables, prints "port N" and serves until its standard input closes. Sessions are checked as in the
// launcher, against the account store of the data root the script signed in.
#include <iostream>
#include <string>

#include "commands/session_guards.h"
#include "database/database.h"
#include "server_api/embedded_server.h"
#include "server_api/schema.h"
#include "server_api/session_checks.h"

int main() {
  auto pool = server_api::launcher_pool();
  if (!pool) {
    std::cerr << "database: " << pool.error() << "\n";
    return 1;
  }
  server_api::init_database_schema();
  server_api::install_session_checks({commands::is_online_social_session, commands::is_active_online_session});
  auto port = server_api::start_embedded_server_on(0, DiscordRpcHandle::start(), [](const std::string&, const Json&) {},
                                                   [](WindowAction) {}, make_running_game_slot());
  if (!port) return 1;
  std::cout << "port " << *port << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  return 0;
}
