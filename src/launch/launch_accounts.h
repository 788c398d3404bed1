// Launch-time account services: the pack-active registration and the skin row in the network database,
// and the launch ticket from the network's authentication service.
#pragma once

#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "common/result.h"
#include "database/database.h"

namespace http {
class Client;
}

namespace launch_pipeline {

// The network database: host, user, password and name are settings (ZARNO_NW_DB_HOST, ZARNO_NW_DB_PORT,
// ZARNO_NW_DB_USER, ZARNO_NW_DB_PASSWORD, ZARNO_NW_DB_NAME, ZARNO_NW_DB_SSL_CA) whose defaults are the
// built-in values; TLS is always on.
database::DbSettings nw_db_settings();
// The launch ticket's shared value (ZARNO_LAUNCH_TICKET_SECRET, else the built-in one).
std::string launch_ticket_secret();

// The network database's pool, built on first use and kept (a database::KeptPool).
Result<database::DbPoolHandle> zarno_nw_pool();
// Forgets the pool and that the skin table was made sure of, as at process start.
void reset_network_db_for_tests();

// Marks the player (lower-cased) as running the network's pack; every failure is swallowed.
void register_zarno_bypass(std::string_view player_name);

// A usable ticket is 1 to 256 bytes of ASCII letters, digits, '-', '.' and '_'.
bool is_usable_ticket(std::string_view ticket);
// The ticket for this player and edition, or nullopt (every reason is logged, never the token or secret).
std::optional<std::string> request_zarno_launch_ticket(std::string_view auth_base_url, std::string_view player_name,
                                                       std::string_view token, std::string_view edition);

struct SkinTextures {
  std::string value;
  std::string signature;
};
// Mojang's signed textures of a player name (profile look-up, then session profile).
std::optional<SkinTextures> fetch_mojang_skin_textures(const http::Client& client, std::string_view skin_name);
// Uploads a PNG data URI custom skin, else looks the skin name up at Mojang, and stores the textures
// under the lower-cased player name; every failure is swallowed.
void sync_user_skin_db(std::string_view player_name, std::string_view skin_name, std::string_view custom_skin);

// Thread bodies for the launch pipeline; nothing escapes them.
std::thread start_pack_active_thread(std::string player_name);
std::thread start_skin_thread(std::string player_name, std::string skin_name, std::string custom_skin);
std::future<std::optional<std::string>> start_ticket_thread(std::string auth_base_url, std::string player_name,
                                                            std::string token, std::string edition);

}  // namespace launch_pipeline
