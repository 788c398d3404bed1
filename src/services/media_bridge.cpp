#include "services/media_bridge.h"

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "common/clock.h"
#include "common/digest.h"
#include "common/files.h"
#include "common/text.h"
#include "services/zarno_api_http.h"

namespace media_bridge {

namespace {

using namespace std::chrono_literals;
using clocks::SteadyTime;

// Applies to local files and downloads alike.
constexpr std::size_t kMaxCoverBytes = 4 * 1024 * 1024;
// The worker keeps capturing while the last request is at most this old, and otherwise sleeps
// until woken.
constexpr auto kIdleAfter = 15s;
// A request arriving after a gap longer than this waits for a new capture instead of taking the
// cached one.
constexpr auto kStaleAfter = 10s;
constexpr auto kCaptureEvery = 850ms;
// Upper bound on how long get_media_state blocks for a fresh capture.
constexpr auto kFreshWait = 400ms;

struct MediaCacheState {
  MediaSnapshot snapshot;
  std::string cover_track_id;
  std::string cover;
  // Starts 60 s in the past, so the first get_media_state counts as stale and waits for the first
  // capture.
  SteadyTime last_request = clocks::steady_now() - 60s;
  // Counts published captures; 0 means none yet, and get_media_state waits on it reaching a
  // target.
  std::uint64_t generation = 0;
  // Set by requests to make the worker capture at once; the worker clears it before each capture.
  bool wake = true;
};

struct MediaShared {
  std::mutex lock;
  std::condition_variable changed;
  MediaCacheState state;
};

// Never destroyed: the worker may still be capturing while the process exits.
MediaShared& shared() {
  // A heap object that is never deleted has no destructor run at exit.
  static MediaShared& instance = *new MediaShared;
  return instance;
}

std::string trimmed(const std::string& s) { return std::string(text::trim(s)); }

// The first Spotify session playing, then paused, then any other playing, then paused.
const platform::MediaSession* choose_session(const std::vector<platform::MediaSession>& sessions) {
  // Slots in priority order: Spotify playing, Spotify paused, other playing, other paused. Within
  // a slot, the earliest session wins. Example: a paused Spotify (slot 1) beats a playing browser
  // (slot 2).
  const platform::MediaSession* slots[4] = {};
  for (const auto& session : sessions) {
    bool spotify = text::to_lower_ascii(session.app_id).find("spotify") != std::string::npos;
    int slot = session.state == platform::PlaybackState::Playing  ? 0
               : session.state == platform::PlaybackState::Paused ? 1
                                                                  : -1;
    // Sessions neither playing nor paused are never chosen.
    if (slot < 0) continue;
    if (!spotify) slot += 2;
    if (!slots[slot]) slots[slot] = &session;
  }
  for (const auto* chosen : slots) {
    if (chosen) return chosen;
  }
  return nullptr;
}

double extrapolated_position(double position, double duration, std::int64_t updated_at, std::uint64_t captured_at,
                             bool playing) {
  // Example: position 30, duration 200, updated 1000, captured 3500, playing gives 30 + 2.5 =
  // 32.5, capped at the duration.
  if (duration <= 0 || updated_at < 1 || !playing) return position;
  std::int64_t elapsed = static_cast<std::int64_t>(captured_at) - updated_at;
  // An elapsed time that is negative or longer than 599,999 ms returns the reported position
  // unchanged.
  if (elapsed < 0 || elapsed > 599'999) return position;
  return std::min(position + static_cast<double>(elapsed) / 1000.0, duration);
}

// No window of a music player can be looked up on this system.
std::optional<std::string> find_music_window_title() { return std::nullopt; }

Capture window_fallback() {
  auto title = find_music_window_title();
  // find_music_window_title here always gives nullopt, so this yields an empty snapshot with no
  // cover.
  return Capture{title ? snapshot_from_window_title(*title) : MediaSnapshot{}, std::nullopt};
}

std::optional<std::string> checked_cover(std::string bytes) {
  if (bytes.empty() || bytes.size() > kMaxCoverBytes) return std::nullopt;
  // Bytes with no recognised image signature are refused.
  if (cover_mime_type(bytes) == "application/octet-stream") return std::nullopt;
  return bytes;
}

std::optional<std::string> read_local_cover(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  auto size = std::filesystem::file_size(path, error);
  if (error || size == 0 || size > kMaxCoverBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::string bytes(size, '\0');
  // A short read fails the read, so a truncated file gives no cover.
  if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) return std::nullopt;
  return checked_cover(std::move(bytes));
}

std::optional<std::string> download_cover(const std::string& url) {
  auto client = zarno_api::http_client(10);
  // Failing to get a client just means no cover, never an error.
  if (!client.ok()) return std::nullopt;
  std::string bytes;
  bool too_big = false;
  auto request = http::Request::get(url);
  // on_head skips the body of a non-2xx answer. on_data stops once the running total would pass
  // kMaxCoverBytes, which aborts the request.
  request.sink = http::BodySink{[](const http::Response& head) { return head.success(); },
                                [&](std::string_view chunk) {
                                  too_big = bytes.size() + chunk.size() > kMaxCoverBytes;
                                  if (!too_big) bytes += chunk;
                                  return !too_big;
                                }};
  auto response = client->send(request);
  // too_big is checked as well as the result, so a partial download is never used.
  if (!response.ok() || !response->success() || too_big) return std::nullopt;
  return checked_cover(std::move(bytes));
}

// Records a request and sets wake; callers notify the condition variable after releasing the lock.
void mark_request(MediaCacheState& state) {
  state.last_request = clocks::steady_now();
  state.wake = true;
}

void worker_loop() {
  // Cover cache local to the worker, passed into each capture so the same track's cover is not
  // read again.
  std::string cache_track_id, cache_cover;
  auto& media = shared();
  for (;;) {
    {
      std::unique_lock guard(media.lock);
      // Blocks while idle: it goes on when woken or when a request came within kIdleAfter.
      media.changed.wait(guard, [&] {
        return media.state.wake || clocks::steady_now() - media.state.last_request <= kIdleAfter;
      });
      media.state.wake = false;
    }
    Capture capture = capture_platform_media(cache_track_id, cache_cover);
    const std::string& track = capture.snapshot.trackId;
    // No track clears the cache; a capture without a new cover keeps the previous one.
    if (track.empty()) {
      cache_track_id.clear();
      cache_cover.clear();
    } else if (capture.cover) {
      cache_track_id = track;
      cache_cover = *capture.cover;
    }
    std::unique_lock guard(media.lock);
    media.state.snapshot = capture.snapshot;
    ++media.state.generation;
    // A cover is published only when this capture reports one, paired with this capture's track
    // id.
    bool keep_cover = capture.snapshot.hasCover && !cache_cover.empty();
    media.state.cover_track_id = keep_cover ? track : "";
    media.state.cover = keep_cover ? cache_cover : "";
    media.changed.notify_all();
    // Waits up to kCaptureEvery with the lock released, and returns at once when a request sets
    // wake.
    media.changed.wait_for(guard, kCaptureEvery, [&] { return media.state.wake; });
  }
}

}  // namespace

// The key names are the wire format of a snapshot; renaming one changes what readers receive.
OrderedJson to_json(const MediaSnapshot& s) {
  OrderedJson out;
  out["active"] = s.active;
  out["source"] = s.source;
  out["isSpotify"] = s.isSpotify;
  out["title"] = s.title;
  out["artist"] = s.artist;
  out["album"] = s.album;
  out["playing"] = s.playing;
  out["positionSec"] = s.positionSec;
  out["durationSec"] = s.durationSec;
  out["updatedAtMs"] = s.updatedAtMs;
  out["capturedAtMs"] = s.capturedAtMs;
  out["trackId"] = s.trackId;
  out["hasCover"] = s.hasCover;
  return out;
}

std::string build_track_id(const std::string& source, const std::string& artist, const std::string& title,
                           const std::string& album) {
  // The separator keeps "ab"+"c" and "a"+"bc" apart; the id is the first 12 hex digits of the
  // SHA-256.
  const std::string separator(1, '\x1f');
  return digest::sha256_hex(source + separator + artist + separator + title + separator + album).substr(0, 12);
}

std::uint64_t now_unix_ms() {
  std::int64_t ms = clocks::unix_millis();
  // A non-positive clock reading becomes 0.
  return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

std::string source_name(const std::string& app_id) {
  std::string lower = text::to_lower_ascii(app_id);
  static const std::pair<const char*, const char*> kKnown[] = {{"spotify", "Spotify"}, {"chrome", "Chrome"},
                                                               {"msedge", "Edge"},     {"edge", "Edge"},
                                                               {"firefox", "Firefox"}, {"opera", "Opera"},
                                                               {"vlc", "VLC"}};
  // The first needle in array order wins, so "msedge" is tested before "edge".
  for (const auto& [needle, name] : kKnown) {
    if (lower.find(needle) != std::string::npos) return name;
  }
  // Takes the text after the last '\', '/' or '!'. Example: "C:\Apps\Player.exe" gives "Player".
  // Only a lower-case ".exe" is stripped, and it is stripped repeatedly.
  std::string last = app_id.substr(app_id.find_last_of("\\/!") == std::string::npos ? 0 : app_id.find_last_of("\\/!") + 1);
  while (last.ends_with(".exe")) last.resize(last.size() - 4);
  last = trimmed(last);
  return last.empty() ? "Medya" : last;
}

std::string cover_mime_type(const std::string& bytes) {
  // Compares leading signature bytes for each type; anything else gets the octet-stream type,
  // which checked_cover refuses.
  if (bytes.size() >= 8 && bytes.starts_with("\x89PNG\r\n\x1a\n")) return "image/png";
  if (bytes.size() >= 3 && bytes.starts_with("\xff\xd8\xff")) return "image/jpeg";
  if (bytes.size() >= 2 && bytes.starts_with("BM")) return "image/bmp";
  return "application/octet-stream";
}

std::optional<std::string> read_cover(const std::string& art_url) {
  if (art_url.starts_with("file://")) {
    std::string path = text::percent_decode_bytes(art_url.substr(7));
    if (!path.starts_with("/") || path.find('\0') != std::string::npos) return std::nullopt;
    return read_local_cover(path);
  }
  // Only https is downloaded; http and other schemes give no cover.
  if (art_url.starts_with("https://")) return download_cover(art_url);
  return std::nullopt;
}

MediaSnapshot snapshot_from_window_title(const std::string& window_title) {
  std::string title = trimmed(window_title);
  std::string lower = text::to_lower_ascii(title);
  // A title equal to one of these idle labels, case ignored, gives the empty snapshot.
  for (const char* idle : {"spotify", "spotify free", "spotify premium", "advertisement", "reklam"}) {
    if (lower == idle) return {};
  }
  // Splits at the first " - ": "Artist - Song - Live" gives artist "Artist" and title "Song -
  // Live".
  auto dash = title.find(" - ");
  if (title.empty() || dash == std::string::npos) return {};
  std::string artist = trimmed(title.substr(0, dash));
  std::string track = trimmed(title.substr(dash + 3));
  if (artist.empty() || track.empty()) return {};
  MediaSnapshot snapshot;
  // A title-derived snapshot is always marked as Spotify and playing, with no position or
  // duration.
  snapshot.active = snapshot.isSpotify = snapshot.playing = true;
  snapshot.source = "Spotify";
  snapshot.artist = artist;
  snapshot.title = track;
  snapshot.capturedAtMs = now_unix_ms();
  snapshot.trackId = build_track_id("Spotify", artist, track, "");
  return snapshot;
}

Capture capture_from_sessions(const std::optional<std::vector<platform::MediaSession>>& sessions,
                              const std::string& previous_cover_track_id, const std::string& previous_cover) {
  const platform::MediaSession* chosen = sessions ? choose_session(*sessions) : nullptr;
  // Falls back when no session is chosen, when it has no metadata, or when its title is blank.
  if (!chosen || !chosen->has_metadata || trimmed(chosen->title).empty()) return window_fallback();

  MediaSnapshot s;
  s.active = true;
  s.isSpotify = text::to_lower_ascii(chosen->app_id).find("spotify") != std::string::npos;
  s.playing = chosen->state == platform::PlaybackState::Playing;
  s.source = s.isSpotify ? "Spotify" : source_name(chosen->app_id);
  s.title = trimmed(chosen->title);
  std::string artist = trimmed(chosen->artist);
  s.album = trimmed(chosen->album);
  s.capturedAtMs = now_unix_ms();
  // The player reports its position as of now.
  s.updatedAtMs = chosen->position_sec ? static_cast<std::int64_t>(s.capturedAtMs) : 0;
  s.durationSec = std::max(0.0, chosen->duration_sec.value_or(0));
  s.positionSec = extrapolated_position(std::max(0.0, chosen->position_sec.value_or(0)), s.durationSec,
                                        s.updatedAtMs, s.capturedAtMs, s.playing);
  // The id uses the trimmed artist before the placeholder is substituted, so an unknown artist
  // hashes as empty.
  s.trackId = build_track_id(s.source, artist, s.title, s.album);
  s.artist = artist.empty() ? "Bilinmeyen Sanatçı" : artist;

  std::optional<std::string> cover;
  // The previous cover is reused only for the same track id; otherwise the art address is read
  // again.
  if (s.trackId == previous_cover_track_id && !previous_cover.empty()) cover = previous_cover;
  else if (!chosen->art_url.empty()) cover = read_cover(chosen->art_url);
  s.hasCover = cover && !cover->empty();
  return Capture{s, cover};
}

Capture capture_platform_media(const std::string& previous_cover_track_id, const std::string& previous_cover) {
  return capture_from_sessions(platform::list_media_sessions(), previous_cover_track_id, previous_cover);
}

void ensure_worker_started() {
  static std::once_flag started;
  // call_once starts at most one worker. Failures are swallowed, and call_once then counts as
  // done, so no retry is made.
  std::call_once(started, [] {
    try {
      std::thread([] {
        try {
          worker_loop();
        } catch (...) {
          // The bridge answers from its last capture from now on.
        }
      }).detach();
    } catch (...) {
      // No thread: requests keep answering the empty snapshot.
    }
  });
}

MediaSnapshot get_media_state() {
  ensure_worker_started();
  auto& media = shared();
  std::unique_lock guard(media.lock);
  // A request after more than kStaleAfter without one is stale. last_request is updated in either
  // case.
  bool stale = clocks::steady_now() - media.state.last_request > kStaleAfter;
  media.state.last_request = clocks::steady_now();
  if (!stale && media.state.generation > 0) return media.state.snapshot;
  // Example: stale at generation 5 waits for 6; not stale at generation 0 waits for 1.
  std::uint64_t target = stale ? media.state.generation + 1 : 1;
  media.state.wake = true;
  media.changed.notify_all();
  // On timeout it returns whatever snapshot is there, which is empty before the first capture.
  media.changed.wait_for(guard, kFreshWait, [&] { return media.state.generation >= target; });
  return media.state.snapshot;
}

std::optional<std::pair<std::string, std::string>> get_media_cover(const std::optional<std::string>& track_id) {
  auto& media = shared();
  std::lock_guard guard(media.lock);
  if (media.state.cover.empty()) return std::nullopt;
  // An absent or blank track id accepts any cover; a different id gives nullopt.
  if (track_id && !trimmed(*track_id).empty() && *track_id != media.state.cover_track_id) return std::nullopt;
  return std::make_pair(media.state.cover, cover_mime_type(media.state.cover));
}

Result<MediaSnapshot> control_media(const std::string& raw_command) {
  // Commands match after trimming, with letter case ignored.
  std::string command = text::to_lower_ascii(text::trim(raw_command));
  std::optional<platform::MediaCommand> action;
  if (command == "toggle") action = platform::MediaCommand::TogglePlayPause;
  if (command == "next") action = platform::MediaCommand::Next;
  if (command == "previous") action = platform::MediaCommand::Previous;
  if (!action) return fail("Geçersiz medya komutu.");
  ensure_worker_started();

  // Spotify first whatever its state, else the first player playing, else the first player.
  auto sessions = platform::list_media_sessions();
  const platform::MediaSession* target = nullptr;
  if (sessions) {
    // A Spotify session ends the search at once, even after an earlier playing session was taken.
    for (const auto& session : *sessions) {
      if (text::to_lower_ascii(session.app_id).find("spotify") != std::string::npos) {
        target = &session;
        break;
      }
      if (!target && session.state == platform::PlaybackState::Playing) target = &session;
    }
    if (!target && !sessions->empty()) target = &sessions->front();
  }
  bool accepted = target && platform::send_media_command(target->handle, *action);
  // find_music_window_title always gives nullopt here, so a command no session accepted is an
  // error.
  if (!accepted && !find_music_window_title()) return fail("Aktif Spotify veya medya oturumu bulunamadı.");

  {
    // Marks a request so the worker wakes and captures again.
    std::lock_guard guard(shared().lock);
    mark_request(shared().state);
  }
  shared().changed.notify_all();
  // After 120 ms, get_media_state sees a fresh request time and returns whatever the worker has
  // published by then.
  std::this_thread::sleep_for(120ms);
  return get_media_state();
}

}  // namespace media_bridge
