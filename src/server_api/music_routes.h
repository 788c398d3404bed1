// The launcher's background music: the track list from the launcher database, player commands handed
// to the page as "music-control", and the small video page that hosts the video service's player.
#pragma once

#include <optional>
#include <string>

#include "common/json.h"
#include "server_api/route_table.h"

namespace server_api {

// {"success": true, "musics": tracks, "music": tracks}, or {"success": false, "musics": [] (, "error")}.
Json music_list();
HttpAnswer route_music_list(const RouteRequest& request);

// POST "/api/music/play" {"url"}, "/api/music/pause", "/api/music/volume" {"volume" or "val"}
HttpAnswer route_music_play(const RouteRequest& request);
HttpAnswer route_music_pause(const RouteRequest& request);
HttpAnswer route_music_volume(const RouteRequest& request);

// The video id with everything but ASCII letters, digits, '_' and '-' removed; the built-in track
// when nothing is left.
std::string player_video_id(const std::optional<std::string>& raw);
// GET "/ytplayer" ?videoId=&autoplay=1 on the API's port: a redirect to the same page on the video
// page's own listener, so the video service's script never runs in the API's origin.
HttpAnswer route_ytplayer(const RouteRequest& request);

// The video page itself, as the video page's listener serves it: only the launcher's own page may
// frame it, and it talks to that page alone.
HttpAnswer video_page(const RequestTarget& target);

}  // namespace server_api
