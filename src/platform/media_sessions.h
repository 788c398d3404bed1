// The system's media sessions (MPRIS players on the session bus under Linux).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class PlaybackState { Other, Playing, Paused };

// One player as the session reports it right now.
struct MediaSession {
  std::string handle;  // addresses the player for commands
  std::string app_id;  // the application's own name, e.g. "spotify" or "firefox"
  PlaybackState state = PlaybackState::Other;
  bool has_metadata = false;
  std::string title, artist, album;  // several artists joined with ", "
  std::string art_url;               // cover address as the player gives it; may be empty
  std::optional<double> position_sec, duration_sec;
};

// Every player in the session's order; nullopt when the session cannot be asked at all.
std::optional<std::vector<MediaSession>> list_media_sessions();

enum class MediaCommand { TogglePlayPause, Next, Previous };

// True when the player accepted the command.
bool send_media_command(const std::string& handle, MediaCommand command);

}  // namespace platform
