// The local API server on 127.0.0.1: only this user's programs are served; a gate for requests from
// pages; limits for slow or large requests (bodies over 1 MiB and compressed bodies are refused, a
// request's head and its body each have one deadline, heads that trickle in wait without a worker, at
// most 256 connections are served at once), and the route table's answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"
#include "core/app_types.h"
#include "server_api/route_table.h"
#include "services/discord_rpc.h"

namespace server_api {

// PORT: an optional '+' and decimal digits up to 65535; 4545 when absent or anything else.
std::uint16_t port_from_env();

// Where a started server listens: the API, and the video page's own origin on a free loopback port
// (none when it could not bind). The video service's script runs there, in an origin that holds nothing
// else, so whatever it asks of the API carries a foreign Origin.
struct ListeningPorts {
  std::uint16_t api = 0;
  std::optional<std::uint16_t> video_page;
};

// Binds 127.0.0.1:PORT and serves on a thread of its own; returns at once. A bind failure is logged.
std::optional<ListeningPorts> start_embedded_server(DiscordRpcHandle rpc, EventEmitter emit,
                                                    WindowActionCallback window_action, RunningGameSlot game);
// The same on a given port (0 picks a free one); nullopt when binding the API's port failed.
std::optional<ListeningPorts> start_embedded_server_on(std::uint16_t port, DiscordRpcHandle rpc, EventEmitter emit,
                                                       WindowActionCallback window_action, RunningGameSlot game);

// Who a route serves: the client mod (a program, never a page), the web site's bridge, or the
// launcher's own page and programs.
enum class Audience : std::uint8_t { Program, WebSite, Launcher };
Audience audience_of(std::string_view path);

// Requests from pages a route does not serve never reach it: the Host must name this server; an Origin
// must be the launcher's page, or the web site on its bridge routes; a same-site or cross-site fetch
// needs such an Origin; a same-origin fetch reaches nothing; the client mod's routes take no request a
// browser made for a page.
bool request_allowed(std::string_view path, std::string_view host_header, std::optional<std::string_view> origin,
                     std::optional<std::string_view> sec_fetch_site, std::uint16_t port);

}  // namespace server_api
