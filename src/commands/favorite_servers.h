// The page's favourite game servers, kept in favorite_servers.json under the data root.
#pragma once

#include <filesystem>
#include <vector>

#include "common/json.h"

namespace commands {

// The network's own server, pinned.
std::vector<Json> default_favorite_servers();

// The first 24 elements made into {"id", "name", "host", "port", "pinned"} records: blank hosts skipped,
// the first of each host (letter case aside) and port kept, missing names, ids and ports filled in;
// generated "srv-N" ids never repeat an id of the list. Never empty: no record gives the default list.
std::vector<Json> sanitize_favorite_servers(const std::vector<Json>& page_list);

// {"success": true, "servers"}; a missing or damaged file reads as the default list.
Json handle_get_favorite_servers(const std::filesystem::path& game_root);
// Saves the sanitised list: {"success": true, "servers"}, or {"success": false, "error"}.
Json handle_save_favorite_servers(const std::filesystem::path& game_root, const std::vector<Json>& page_list);

}  // namespace commands
