// The realms a player's statistics always show, the shape of one realm entry, and the rule that turns any
// server identifier found in the database into a realm key.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/json.h"

namespace server_api {

struct CatalogueRealm {
  std::string_view key;
  std::string_view name;
  std::string_view short_name;
  std::string_view tagline;
  std::string_view secondary_label;
  std::string_view level_label;
};

// survival, skyblock, duels, boxpvp, towny, in that order; each realm's category is its key.
std::span<const CatalogueRealm> realm_catalogue();

// A realm entry with the eight texts given and every statistic at its default (not synced, zeros,
// "extra" empty); "serverAddress" is the network's game host for every realm.
Json default_realm_entry(std::string_view key, std::string_view name, std::string_view short_name,
                         std::string_view category, std::string_view tagline, std::string_view secondary_label,
                         std::string_view level_label, std::string_view rank_display);

// The realm key of a server key, server name or login server id; never empty ("other" at worst).
std::string normalize_server_key(std::string_view server);

}  // namespace server_api
