// The one place for outside addresses and the network's configuration values.
// The network's own hosts are set at build time (CMake cache variables); public services keep their
// published addresses. Tests redirect any of them with ZARNO_URL_REWRITE, never by changing these.
#pragma once

#include <string>
#include <string_view>

namespace network_config {

// The launcher's own version and the user agent every HTTP client sends ("ZarnoLauncher/2.7.3").
std::string_view launcher_version();
std::string user_agent();

// The network's own services.
std::string_view web_origin();      // the web site, its web API, the news and update files
std::string_view game_host();       // the default game server host name
std::string_view auth_base();       // the authentication service
std::string_view auth_default_url();  // its address for the game when the page names none
std::string_view map_origin();      // the web map
std::string_view database_host();   // the network's MySQL server (built-in default address)
std::string_view discord_client_id();  // the rich-presence application (ZARNO_DISCORD_CLIENT_ID overrides it)

// Public services.
std::string_view mojang_meta_base();       // version manifest and version files
std::string_view mojang_libraries_base();  // game libraries
std::string_view mojang_resources_base();  // asset objects
std::string_view mojang_api_base();        // profile look-ups by name
std::string_view mojang_session_base();    // profiles with signed textures
std::string_view fabric_maven_base();      // Fabric's Maven repository, host root
// Public mirrors of the game-file repositories (each base ends with "/", the rest is appended).
std::string_view sponge_maven_base();
std::string_view creeperhost_maven_base();
std::string_view maven_central_base();
std::string_view bmclapi_maven_base();
std::string_view bmclapi_assets_base();
std::string_view fabric_meta_base();
std::string_view modrinth_api_base();
std::string_view modrinth_cdn_base();       // where Modrinth serves the files it lists
std::string_view modrinth_web_base();       // Modrinth's web site
std::string_view adoptium_api_base();
std::string_view log_paste_api_base();
std::string_view mineskin_api_base();      // skin upload

}  // namespace network_config
