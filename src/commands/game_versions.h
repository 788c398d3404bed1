// The game's released versions for the page, from Mojang's version manifest.
#pragma once

#include "common/json.h"

namespace commands {

// Released versions from Mojang's manifest, kept 300 s; an empty list on failure.
Json handle_get_mc_versions();
void reset_mc_versions_cache_for_tests();

}  // namespace commands
