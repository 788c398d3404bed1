// Serves the local API for bench/local-api.sh on the database given by DB_*: creates the launcher's
// tables, prints "port N" and serves until its standard input closes. Sessions are checked as in the
// launcher, against the account store of the data root the script signed in.
#include <iostream>
#include <string>

#include "database/database.h"
#include "server_api/embedded_server.h"
#include "server_api/schema.h"

int main() {
  auto pool = database::launcher_pool();
  if (!pool) {
    std::cerr << "database: " << pool.error() << "\n";
    return 1;
  }
  server_api::init_database_schema();
  auto port = server_api::start_embedded_server_on(0, DiscordRpcHandle::start(), [](const std::string&, const Json&) {},
                                                   [](WindowAction) {}, make_running_game_slot());
  if (!port) return 1;
  std::cout << "port " << port->api << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  return 0;
}
