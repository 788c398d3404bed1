/*
 * Tests the media bridge's pure helpers and its choice among platform media sessions.
 * capture_from_sessions takes the session list, or nullopt when none could be read, plus the
 * previous track id and cover bytes, and returns a snapshot with the kept cover. source_name,
 * build_track_id and cover_mime_type feed that snapshot. snapshot_from_window_title is the
 * fallback when no session gives a title, and to_json fixes the key order sent onward.
 */
#include <gtest/gtest.h>

#include "services/media_bridge.h"

namespace {

using media_bridge::capture_from_sessions;
using platform::MediaSession;
using platform::PlaybackState;

// Builds a session with metadata marked present, a handle derived from the app id, and a default
// artist that tests can override with blank text.
MediaSession session(std::string app, PlaybackState state, std::string title, std::string artist = "Sanatçı") {
  MediaSession s;
  s.handle = "org.mpris.MediaPlayer2." + app;
  s.app_id = std::move(app);
  s.state = state;
  s.has_metadata = true;
  s.title = std::move(title);
  s.artist = std::move(artist);
  return s;
}

// The expectations show that known ids map to display names whatever their case, that a path is
// cut to its file stem with every trailing ".exe" removed, and that a package id keeps the part
// after '!'. A name left empty gives "Medya", and an unknown id such as "chromium" stays as it is
// rather than being matched by prefix.
TEST(MediaBridgeNames, SourceNamesTrackIdsAndMimeTypes) {
  struct Case {
    const char* app_id;
    const char* source;
  } cases[] = {
      {"spotify", "Spotify"},         {"chrome", "Chrome"},
      {"MSEdge", "Edge"},             {"firefox", "Firefox"},
      {"vlc", "VLC"},                 {R"(C:\Program Files\Foo\foobar.exe)", "foobar"},
      {"player.exe.exe", "player"},   {".exe", "Medya"},
      {"Package.Id!MusicApp", "MusicApp"}, {"chromium", "chromium"},
  };
  for (const auto& c : cases) EXPECT_EQ(media_bridge::source_name(c.app_id), c.source) << c.app_id;

  // A track id is 12 lowercase hex characters whatever the field lengths.
  std::string id = media_bridge::build_track_id("Spotify", "A", "B", "");
  EXPECT_EQ(id.size(), 12u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  // Without a separator, "A"+"B" and "AB"+"" would hash the same text.
  EXPECT_NE(id, media_bridge::build_track_id("Spotify", "AB", "", ""));  // the separator keeps fields apart

  // Types are sniffed from leading bytes only, so a signature one byte short falls back to the
  // generic type.
  EXPECT_EQ(media_bridge::cover_mime_type("\x89PNG\r\n\x1a\nrest"), "image/png");
  EXPECT_EQ(media_bridge::cover_mime_type("\x89PNG\r\n\x1a"), "application/octet-stream");
  EXPECT_EQ(media_bridge::cover_mime_type("\xff\xd8\xff"), "image/jpeg");
  // Two bytes suffice for a bitmap, while a single "B" does not.
  EXPECT_EQ(media_bridge::cover_mime_type("BM"), "image/bmp");
  EXPECT_EQ(media_bridge::cover_mime_type("B"), "application/octet-stream");
}

// The isSpotify session wins even when paused over a playing one.
TEST(MediaBridgeCapture, ChoosesSpotifyFirstThenPlayingThenPaused) {
  auto capture = capture_from_sessions(std::vector{session("firefox", PlaybackState::Playing, "Video"),
                                                   session("spotify", PlaybackState::Paused, "Şarkı")},
                                       "", "");
  EXPECT_EQ(capture.snapshot.source, "Spotify");
  EXPECT_TRUE(capture.snapshot.isSpotify);
  EXPECT_FALSE(capture.snapshot.playing);

  // Without it, the first playing session in list order wins, here over a paused one listed
  // earlier.
  capture = capture_from_sessions(std::vector{session("vlc", PlaybackState::Paused, "Bir"),
                                              session("chromium", PlaybackState::Playing, "İki"),
                                              session("firefox", PlaybackState::Playing, "Üç")},
                                  "", "");
  EXPECT_EQ(capture.snapshot.title, "İki");
  EXPECT_TRUE(capture.snapshot.playing);

  // A blank title gives way to the window fallback, which has nothing here.
  capture = capture_from_sessions(std::vector{session("spotify", PlaybackState::Playing, "   ")}, "", "");
  EXPECT_FALSE(capture.snapshot.active);
  // An inactive capture is not stamped with a time.
  EXPECT_EQ(capture.snapshot.capturedAtMs, 0u);
  EXPECT_FALSE(capture_from_sessions(std::nullopt, "", "").snapshot.active);
}

// The artist placeholder replaces a blank artist in the snapshot only.
TEST(MediaBridgeCapture, MissingArtistAndTimeline) {
  auto s = session("vlc", PlaybackState::Playing, " Başlık ", "  ");
  s.position_sec = 10;
  s.duration_sec = 200;
  auto capture = capture_from_sessions(std::vector{s}, "", "");
  EXPECT_EQ(capture.snapshot.artist, "Bilinmeyen Sanatçı");
  EXPECT_EQ(capture.snapshot.title, "Başlık");
  // The track id is hashed from the display source, the empty trimmed artist and the trimmed
  // title, not from the placeholder.
  EXPECT_EQ(capture.snapshot.trackId, media_bridge::build_track_id("VLC", "", "Başlık", ""));
  EXPECT_DOUBLE_EQ(capture.snapshot.positionSec, 10);
  EXPECT_DOUBLE_EQ(capture.snapshot.durationSec, 200);
  // With no separate update time, both stamps hold the same value.
  EXPECT_EQ(capture.snapshot.updatedAtMs, static_cast<std::int64_t>(capture.snapshot.capturedAtMs));
  EXPECT_FALSE(capture.snapshot.hasCover);

  // A negative position reads as 0 and a missing duration reads as 0.
  s.position_sec = -3;
  s.duration_sec.reset();
  capture = capture_from_sessions(std::vector{s}, "", "");
  EXPECT_DOUBLE_EQ(capture.snapshot.positionSec, 0);
  EXPECT_DOUBLE_EQ(capture.snapshot.durationSec, 0);
}

// The art URL points at no file, so the cover can only come from the previous capture, and it is
// reused only when the new track id equals the previous one.
TEST(MediaBridgeCapture, KeepsThePreviousCoverOfTheSameTrack) {
  auto s = session("spotify", PlaybackState::Playing, "Şarkı");
  s.art_url = "file:///nowhere/cover.png";
  std::string id = media_bridge::build_track_id("Spotify", "Sanatçı", "Şarkı", "");
  // The kept bytes start with "BM", a prefix cover_mime_type recognizes.
  auto capture = capture_from_sessions(std::vector{s}, id, "BMcover");
  EXPECT_TRUE(capture.snapshot.hasCover);
  EXPECT_EQ(capture.cover, "BMcover");
  capture = capture_from_sessions(std::vector{s}, "other", "BMcover");
  EXPECT_FALSE(capture.snapshot.hasCover);
}

// The title splits at the first " - " and the rest stays in the track title. Text without that
// spaced separator, with an empty artist, or an idle player caption yields an empty snapshot.
TEST(MediaBridgeWindowTitle, ArtistAndTitleOrNothing) {
  struct Case {
    const char* title;
    const char* artist;
    const char* track;
  } cases[] = {
      {"Sezen Aksu - Gülümse", "Sezen Aksu", "Gülümse"},
      {"A - B - C", "A", "B - C"},
      {"  SPOTIFY Premium  ", "", ""},
      {"Reklam", "", ""},
      {"A -B", "", ""},
      {" - Başlık", "", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    auto snapshot = media_bridge::snapshot_from_window_title(c.title);
    EXPECT_EQ(snapshot.artist, c.artist) << c.title;
    EXPECT_EQ(snapshot.title, c.track) << c.title;
    // A parsed title is active exactly when it produced an artist.
    EXPECT_EQ(snapshot.active, *c.artist != '\0') << c.title;
  }
}

// A default snapshot serializes all thirteen keys in field order, with the doubles printed as 0.0.
TEST(MediaBridgeJson, ThirteenKeysInRecordOrder) {
  media_bridge::MediaSnapshot snapshot;
  std::string text = media_bridge::to_json(snapshot).dump();
  EXPECT_EQ(text,
            R"({"active":false,"source":"","isSpotify":false,"title":"","artist":"","album":"","playing":false,)"
            R"("positionSec":0.0,"durationSec":0.0,"updatedAtMs":0,"capturedAtMs":0,"trackId":"","hasCover":false})");
}

}  // namespace
