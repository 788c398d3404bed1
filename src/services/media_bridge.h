// What is playing on the computer, for the in-game client mod: a worker captures the system's media
// sessions while somebody asks, and requests answer from the last capture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "common/json.h"
#include "common/result.h"
#include "platform/media_sessions.h"

namespace media_bridge {

struct MediaSnapshot {
  bool active = false;
  std::string source;
  bool isSpotify = false;
  std::string title;
  std::string artist;
  std::string album;
  bool playing = false;
  double positionSec = 0;
  double durationSec = 0;
  std::int64_t updatedAtMs = 0;
  std::uint64_t capturedAtMs = 0;
  std::string trackId;
  bool hasCover = false;
};

// The thirteen keys in the record's order.
OrderedJson to_json(const MediaSnapshot& snapshot);

MediaSnapshot get_media_state();
// The stored cover and its MIME type; a non-blank track id must be the cover's own.
std::optional<std::pair<std::string, std::string>> get_media_cover(const std::optional<std::string>& track_id);
// "toggle", "next" or "previous" (case and surrounding blanks ignored).
Result<MediaSnapshot> control_media(const std::string& command);

struct Capture {
  MediaSnapshot snapshot;
  std::optional<std::string> cover;
};

// One capture of the sessions; an unchanged track reuses the previous cover.
Capture capture_platform_media(const std::string& previous_cover_track_id, const std::string& previous_cover);
// The same over a given list of sessions (nullopt: the sessions could not be asked).
Capture capture_from_sessions(const std::optional<std::vector<platform::MediaSession>>& sessions,
                              const std::string& previous_cover_track_id, const std::string& previous_cover);

std::string build_track_id(const std::string& source, const std::string& artist, const std::string& title,
                           const std::string& album);
std::uint64_t now_unix_ms();
std::string source_name(const std::string& app_id);
std::string cover_mime_type(const std::string& bytes);
// The cover behind an address: a regular local file or an https download, 1 byte to 4 MiB, and a
// PNG, JPEG or BMP by its first bytes.
std::optional<std::string> read_cover(const std::string& art_url);

// "Artist - Title" of a music player's window title; the empty snapshot when it names no track.
MediaSnapshot snapshot_from_window_title(const std::string& title);

void ensure_worker_started();

}  // namespace media_bridge
