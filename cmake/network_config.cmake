# The network's own hosts: build-time values with placeholders under the reserved .example domain.
set(ZARNO_WEB_ORIGIN "https://morvadi.example" CACHE STRING "The network's web site origin")
set(ZARNO_GAME_HOST "play.morvadi.example" CACHE STRING "The network's default game address")
set(ZARNO_AUTH_BASE "https://auth.morvadi.example" CACHE STRING "The network's authentication service")
# Where the game's authentication requests go when the page names no address: plain HTTP on the game
# host, port 8080, as the page's config.json.in derives it too.
set(ZARNO_AUTH_DEFAULT_URL "http://${ZARNO_GAME_HOST}:8080")
set(ZARNO_MAP_ORIGIN "https://map.morvadi.example" CACHE STRING "The network's web map")
# The public GIF search service of the chat's picker (version 1 API) and its key.
set(ZARNO_GIF_API_BASE "https://api.tenor.com" CACHE STRING "GIF search service of the chat's picker")
set(ZARNO_GIF_API_KEY "QOWMTHPAXBYN" CACHE STRING "Key of the GIF search service")
# The network's rich-presence application (a decimal id); the placeholder is no real application.
set(ZARNO_DISCORD_CLIENT_ID "000000000000000000" CACHE STRING "Application id of the network's rich presence")
# 192.0.2.0/24 is reserved for documentation: the placeholder never reaches a real server.
set(ZARNO_DB_HOST "192.0.2.10" CACHE STRING "The network's database server (IPv4 address)")
# An include root of its own: only src/common (and the tests that compare with these values) see it.
set(ZARNO_NETWORK_CONFIG_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated/network_config)
configure_file(${CMAKE_CURRENT_LIST_DIR}/network_config.h.in ${ZARNO_NETWORK_CONFIG_DIR}/network_config_values.h @ONLY)
