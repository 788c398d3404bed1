#include "common/network_config.h"

#include "network_config_values.h"

namespace network_config {

std::string_view launcher_version() { return ZARNO_CFG_LAUNCHER_VERSION; }
std::string user_agent() { return "ZarnoLauncher/" + std::string(launcher_version()); }

std::string_view web_origin() { return ZARNO_CFG_WEB_ORIGIN; }
std::string_view game_host() { return ZARNO_CFG_GAME_HOST; }
std::string_view auth_base() { return ZARNO_CFG_AUTH_BASE; }
std::string_view auth_default_url() { return ZARNO_CFG_AUTH_DEFAULT_URL; }
std::string_view map_origin() { return ZARNO_CFG_MAP_ORIGIN; }
std::string_view database_host() { return ZARNO_CFG_DB_HOST; }
std::string_view discord_client_id() { return ZARNO_CFG_DISCORD_CLIENT_ID; }

std::string_view mojang_meta_base() { return "https://piston-meta.mojang.com"; }
std::string_view mojang_libraries_base() { return "https://libraries.minecraft.net"; }
std::string_view mojang_resources_base() { return "https://resources.download.minecraft.net"; }
std::string_view mojang_api_base() { return "https://api.mojang.com"; }
std::string_view mojang_session_base() { return "https://sessionserver.mojang.com"; }
std::string_view fabric_maven_base() { return "https://maven.fabricmc.net"; }
std::string_view sponge_maven_base() { return "https://repo.spongepowered.org/repository/maven-public/"; }
std::string_view creeperhost_maven_base() { return "https://maven.creeperhost.net/"; }
std::string_view maven_central_base() { return "https://repo1.maven.org/maven2/"; }
std::string_view bmclapi_maven_base() { return "https://bmclapi2.bangbang93.com/maven/"; }
std::string_view bmclapi_assets_base() { return "https://bmclapi2.bangbang93.com/assets/"; }
std::string_view fabric_meta_base() { return "https://meta.fabricmc.net"; }
std::string_view modrinth_api_base() { return "https://api.modrinth.com"; }
std::string_view modrinth_cdn_base() { return "https://cdn.modrinth.com"; }
std::string_view modrinth_web_base() { return "https://modrinth.com"; }
std::string_view adoptium_api_base() { return "https://api.adoptium.net"; }
std::string_view log_paste_api_base() { return "https://api.mclo.gs"; }
std::string_view mineskin_api_base() { return "https://api.mineskin.org"; }

}  // namespace network_config
