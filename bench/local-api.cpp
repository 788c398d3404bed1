// Serves the local API for bench/local-api.sh: fills the news table of the database given by DB_*,
// prints "port N" and serves until its standard input closes.
#include <iostream>
#include <string>

#include "server_api/database.h"
#include "server_api/embedded_server.h"

int main() {
  auto pool = server_api::launcher_pool();
  if (!pool) {
    std::cerr << "database: " << pool.error() << "\n";
    return 1;
  }
  auto connection = (*pool)->get();
  if (!connection) {
    std::cerr << "database: " << connection.error() << "\n";
    return 1;
  }
  const char* const statements[] = {
      "CREATE TABLE IF NOT EXISTS news (id INT AUTO_INCREMENT PRIMARY KEY, title VARCHAR(255), "
      "description TEXT, date_string VARCHAR(64))",
      "DELETE FROM news",
      "INSERT INTO news (title, description, date_string) SELECT CONCAT('Haber ', seq), "
      "REPEAT('Güncelleme notları. ', 20), '13.12.2026' FROM seq_1_to_20",
  };
  for (const char* sql : statements) {
    if (auto done = connection->query(sql); !done) {
      std::cerr << "database: " << done.error() << "\n";
      return 1;
    }
  }
  auto port = server_api::start_embedded_server_on(0, DiscordRpcHandle::start(), [](const std::string&, const Json&) {},
                                                   [](WindowAction) {}, make_running_game_slot());
  if (!port) return 1;
  std::cout << "port " << *port << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  return 0;
}
