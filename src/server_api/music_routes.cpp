/*
 * Serves the launcher's background-music routes. It reads the active track list from the launcher
 * database. It does not run player commands here but emits them to the page as "music-control"
 * events. It also serves the small page that hosts the video service's player. That page is
 * reached in two steps: route_ytplayer on the API's port filters the id and redirects to the video
 * page's own listener, and video_page there splices the filtered id and autoplay flag between two
 * fixed halves of the page. Both steps use player_video_id and autoplay_flag, so the page gets the
 * same filtered values either way.
 */
#include "server_api/music_routes.h"

#include "platform/app_location.h"
#include "server_api/body_fields.h"
#include "server_api/db_helpers.h"

namespace server_api {

namespace {

// Only active tracks, newest id first; music_list reads the four columns by position 0 to 3, so
// their order here must stay the same.
constexpr const char* kMusicQuery = "SELECT id, title, artist, url FROM launcher_music WHERE is_active = 1 ORDER BY id DESC";
constexpr const char* kDefaultVideoId = "jfKfPfyJRdk";
constexpr double kDefaultVolume = 50.0;

// A column past the row's end and a NULL value both give empty text, so a short row never indexes
// out of range.
std::string column_text(const DbRow& row, std::size_t column) {
  return column < row.values.size() ? sql_val_to_opt_string(row[column]).value_or("") : "";
}

// nullopt unless the body is an object holding the key as a JSON number; a numeric string such as
// "40" is not taken.
std::optional<double> body_number(const Json& body, const char* key) {
  if (!body.is_object()) return std::nullopt;
  auto found = body.find(key);
  if (found == body.end() || !found->is_number()) return std::nullopt;
  return found->get<double>();
}

// The command is only emitted on the shared object; the answer is success whether or not any page
// picks it up.
HttpAnswer music_control(const RouteRequest& request, const Json& payload) {
  request.shared.emit("music-control", payload);
  return respond_json(200, {{"success", true}});
}

// The page the video service's player runs in. Messages go to, and are taken only from, the page that
// frames it; frame-ancestors keeps that the launcher's own page.
const char* const kPlayerPageStart = R"html(<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title>Zarno Player</title>
<style>
html, body { margin: 0; padding: 0; width: 100%; height: 100%; overflow: hidden; background: #000; }
#player { position: absolute; top: 0; left: 0; width: 100%; height: 100%; pointer-events: none; }
</style>
</head>
<body>
<div id="player"></div>
<script>
(function () {
  'use strict';
)html";

// Closes the script opened by kPlayerPageStart; video_page puts the VIDEO_ID and AUTOPLAY
// declarations between the halves, and this half reads them. The parent origin comes from
// ancestorOrigins, else the referrer; when neither yields one, tell posts nothing and incoming
// messages fail the origin check.
const char* const kPlayerPageEnd = R"html(
  var ancestors = window.location.ancestorOrigins;
  var parentOrigin = ancestors && ancestors.length ? ancestors[0] : '';
  if (!parentOrigin && document.referrer) {
    try { parentOrigin = new URL(document.referrer).origin; } catch (e) { parentOrigin = ''; }
  }
  var player = null;

  function tell(message) {
    if (parentOrigin && parentOrigin !== 'null' && window.parent !== window) window.parent.postMessage(message, parentOrigin);
  }

  window.onYouTubeIframeAPIReady = function () {
    new YT.Player('player', {
      videoId: VIDEO_ID,
      playerVars: { autoplay: AUTOPLAY, controls: 0, disablekb: 1, fs: 0, modestbranding: 1, rel: 0, showinfo: 0, iv_load_policy: 3 },
      events: {
        onReady: function (event) {
          player = event.target;
          player.setVolume(40);
          tell({ type: 'ready' });
        },
        onStateChange: function (event) {
          tell({ type: 'stateChange', state: event.data });
          if (event.data === 0) tell({ type: 'trackEnded' });
        }
      }
    });
  };

  window.addEventListener('message', function (event) {
    if (!player || event.source !== window.parent || event.origin !== parentOrigin) return;
    var message = event.data;
    if (!message || typeof message !== 'object') return;
    switch (message.command) {
      case 'play': player.playVideo(); break;
      case 'pause': player.pauseVideo(); break;
      case 'setVolume': player.setVolume(message.volume); break;
      case 'loadVideo': player.loadVideoById(message.videoId); break;
      default: break;
    }
  });
})();
</script>
<script src="https://www.youtube.com/iframe_api"></script>
</body>
</html>
)html";

// The characters a video id may keep; player_video_id drops every other character rather than
// escaping it.
bool video_id_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Any value other than exactly "1", an absent one included, gives "0", so only these two literals
// ever reach the page.
const char* autoplay_flag(const QueryMap& query) { return query_value(query, "autoplay") == "1" ? "1" : "0"; }

}  // namespace

// Each failure (no pool, no connection, failed query) still answers with "musics" as an empty
// array; only a failed query adds the error text.
Json music_list() {
  auto pool = database::launcher_pool();
  if (!pool) return {{"success", false}, {"musics", Json::array()}};
  auto connection = (*pool)->get();
  if (!connection) return {{"success", false}, {"musics", Json::array()}};
  auto rows = connection->query(kMusicQuery);
  if (!rows) return {{"success", false}, {"musics", Json::array()}, {"error", db_err_message(rows.error())}};
  Json tracks = Json::array();
  for (const DbRow& row : rows->rows) {
    tracks.push_back({{"id", row_i64(row, 0)},
                      {"title", column_text(row, 1)},
                      {"artist", column_text(row, 2)},
                      {"url", column_text(row, 3)}});
  }
  return {{"success", true}, {"musics", tracks}, {"music", tracks}};
}

HttpAnswer route_music_list(const RouteRequest&) { return respond_json(200, music_list()); }

HttpAnswer route_music_play(const RouteRequest& request) {
  return music_control(request, {{"action", "play"}, {"url", body_string(request.body, "url").value_or("")}});
}

HttpAnswer route_music_pause(const RouteRequest& request) { return music_control(request, {{"action", "pause"}}); }

// The page sends "volume"; "val" (the event's own key) is taken too.
HttpAnswer route_music_volume(const RouteRequest& request) {
  auto volume = body_number(request.body, "volume");
  if (!volume) volume = body_number(request.body, "val");
  // Example: {"volume": 30} sends 30; {"val": 70} alone sends 70; {"volume": "30"} sends 50,
  // because a string is not a number.
  return music_control(request, {{"action", "volume"}, {"val", volume.value_or(kDefaultVolume)}});
}

// Example: "ab<c>d" becomes "abcd"; "<>" leaves nothing, so the built-in id is used; an absent
// value counts as empty.
std::string player_video_id(const std::optional<std::string>& raw) {
  std::string id;
  for (char c : raw.value_or("")) {
    if (video_id_char(c)) id += c;
  }
  return id.empty() ? kDefaultVideoId : id;
}

HttpAnswer route_ytplayer(const RouteRequest& request) {
  const auto& port = request.shared.video_page_port;
  // Without a port for the video page's listener there is no place to redirect to, so the answer
  // is 503.
  if (!port) return failure_answer(503, "Video oynatıcı şu an açılamıyor.");
  const QueryMap& query = request.target.query;
  // Only the filtered id and the flag travel on; the id holds nothing that needs escaping.
  std::string location = "http://127.0.0.1:" + std::to_string(*port) + "/ytplayer?videoId=" +
                         player_video_id(query_value(query, "videoId")) + "&autoplay=" + autoplay_flag(query);
  // A 302 with an empty body; the Location carries a query rebuilt from filtered values, never the
  // caller's raw one.
  return {302, "", "text/plain; charset=utf-8", {{"Location", std::move(location)}}};
}

HttpAnswer video_page(const RequestTarget& target) {
  // The id holds only letters, digits, '_' and '-', so it cannot leave its quotes.
  std::string page = std::string(kPlayerPageStart) + "  var VIDEO_ID = '" +
                     player_video_id(query_value(target.query, "videoId")) + "';\n  var AUTOPLAY = " +
                     autoplay_flag(target.query) + ";\n" + kPlayerPageEnd;
  // frame-ancestors lets only the launcher's origin embed this page, the counterpart of the origin
  // check the script makes on messages.
  return {200, std::move(page), "text/html; charset=utf-8",
          {{"Content-Security-Policy", "frame-ancestors " + std::string(platform::page_origin())}}};
}

}  // namespace server_api
