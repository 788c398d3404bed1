// The media bridge against fake MPRIS players on a private session bus.
#include <gtest/gtest.h>

#include <chrono>

#include "common/json.h"
#include "fakes/fake_server.h"
#include "services/media_bridge.h"
#include "support/media_session_fakes.h"
#include "support/scoped_clocks.h"
#include "support/test_support.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Starts with the PNG file signature, so a check on an image's first bytes accepts it.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "cover-bytes";

using testkit::FakePlayer;
using testkit::PrivateBus;
using testkit::wait_until;

Json track(const std::string& status, const std::string& title, const std::string& art = "") {
  return testkit::fake_track(status, title, art);
}

// Each test gets its own temporary directory and a private session bus. SetUp fails the test if
// the bus daemon did not start.
struct MediaBridgeBus : ::testing::Test {
  testkit::TempDir dir;
  PrivateBus bus;
  void SetUp() override { ASSERT_TRUE(bus.address) << "dbus-daemon did not start"; }
};

// The player registered as "spotify" is chosen even though it is paused and the browser is
// playing.
TEST_F(MediaBridgeBus, CapturesTheSpotifyPlayerWithItsCoverFile) {
  testkit::write_file(dir / "cover.png", kPng);
  testkit::write_file(dir / "not-image.png", "<html>no</html>");
  FakePlayer browser(dir.path(), "firefox.instance_1_84", track("Playing", "Video"));
  FakePlayer spotify(dir.path(), "spotify", track("Paused", "Şarkı", "file://" + (dir / "cover.png").string()));

  auto capture = media_bridge::capture_platform_media("", "");
  EXPECT_TRUE(capture.snapshot.active);
  EXPECT_EQ(capture.snapshot.source, "Spotify");
  EXPECT_FALSE(capture.snapshot.playing);
  EXPECT_EQ(capture.snapshot.title, "Şarkı");
  // The artist list and album come from fake_track's metadata. Artists are joined with ", ".
  EXPECT_EQ(capture.snapshot.artist, "Birinci, İkinci");
  EXPECT_EQ(capture.snapshot.album, "Albüm");
  EXPECT_DOUBLE_EQ(capture.snapshot.positionSec, 30);
  EXPECT_DOUBLE_EQ(capture.snapshot.durationSec, 180);
  EXPECT_TRUE(capture.snapshot.hasCover);
  EXPECT_EQ(capture.cover, kPng);

  // A cover that is no picture, or a remote one over plain http, is refused.
  for (std::string art : {"file://" + (dir / "not-image.png").string(), std::string("http://127.0.0.1:1/c.png")}) {
    spotify.set(track("Playing", "Başka", art));
    capture = media_bridge::capture_platform_media("", "");
    EXPECT_EQ(capture.snapshot.title, "Başka");
    EXPECT_FALSE(capture.snapshot.hasCover) << art;
  }

  // Without Spotify the browser that plays is taken, named by its application.
  spotify.process->kill();
  spotify.process->wait();
  capture = media_bridge::capture_platform_media("", "");
  EXPECT_EQ(capture.snapshot.source, "Firefox");
  EXPECT_TRUE(capture.snapshot.playing);
}

TEST_F(MediaBridgeBus, RemoteCoversComeOverHttpsOnly) {
  fakes::FakeServer covers;
  // Covers come through an https URL rewritten to the fake server. A cover of signature plus 4 MiB
  // of filler gets none, and so does a missing path.
  covers.on_get("/art/big.png", fakes::Reply::bytes(kPng + std::string(4 * 1024 * 1024, 'x'), "image/png"));
  covers.on_get("/art/cover.png", fakes::Reply::bytes(kPng, "image/png"));
  fakes::UrlRewrite rewrite;
  rewrite.add("https://i.scdn.example", covers);
  EXPECT_EQ(media_bridge::read_cover("https://i.scdn.example/art/cover.png"), kPng);
  EXPECT_FALSE(media_bridge::read_cover("https://i.scdn.example/art/big.png"));
  EXPECT_FALSE(media_bridge::read_cover("https://i.scdn.example/art/missing.png"));
}

TEST_F(MediaBridgeBus, WorkerFollowsTracksAndControlsReachThePlayer) {
  testkit::write_file(dir / "cover.png", kPng);
  FakePlayer spotify(dir.path(), "spotify", track("Playing", "Bir", "file://" + (dir / "cover.png").string()));

  // The first call may come before any capture, so the wait polls until the track's title appears.
  auto first = media_bridge::get_media_state();
  ASSERT_TRUE(wait_until([&] { return media_bridge::get_media_state().title == "Bir"; }));
  first = media_bridge::get_media_state();
  auto cover = media_bridge::get_media_cover(first.trackId);
  ASSERT_TRUE(cover);
  EXPECT_EQ(cover->first, kPng);
  EXPECT_EQ(cover->second, "image/png");
  // A blank id still gets the current cover, while an id that does not match gets none.
  EXPECT_TRUE(media_bridge::get_media_cover("  "));
  EXPECT_FALSE(media_bridge::get_media_cover("000000000000"));

  // A new track shows up within a few captures.
  spotify.set(track("Paused", "İki"));
  ASSERT_TRUE(wait_until([&] { return media_bridge::get_media_state().title == "İki"; }));
  EXPECT_FALSE(media_bridge::get_media_state().playing);
  EXPECT_FALSE(media_bridge::get_media_cover(std::nullopt));

  // Commands are trimmed and compared without regard to case. "toggle" reaches the player as
  // PlayPause, and the player records the calls in the order sent.
  auto next = media_bridge::control_media("  NEXT ");
  ASSERT_TRUE(next.ok()) << next.error();
  ASSERT_TRUE(media_bridge::control_media("toggle").ok());
  ASSERT_TRUE(media_bridge::control_media("previous").ok());
  EXPECT_TRUE(wait_until([&] { return spotify.calls() == "Next\nPlayPause\nPrevious\n"; })) << spotify.calls();
  // "pause" is not an accepted command.
  auto refused = media_bridge::control_media("pause");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Geçersiz medya komutu.");

  // No player left: the worker captures the empty state and commands find no session.
  spotify.process->kill();
  spotify.process->wait();
  EXPECT_TRUE(wait_until([&] { return !media_bridge::get_media_state().active; }));
  auto none = media_bridge::control_media("next");
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), "Aktif Spotify veya medya oturumu bulunamadı.");
}

TEST_F(MediaBridgeBus, WorkerRestsFifteenSecondsAfterTheLastRequest) {
  // The clocks are fixed so that advance() below can move time past the rest delay without waiting
  // for it.
  testkit::ScopedClocks clocks(testkit::local_time(2026, 12, 13, 12, 0));
  FakePlayer player(dir.path(), "vlc", track("Playing", "Bir"));
  ASSERT_TRUE(wait_until([&] { return media_bridge::get_media_state().title == "Bir"; }));
  EXPECT_TRUE(wait_until([&] { return player.reads() >= 3; })) << "the worker keeps capturing while asked";

  // 15001 ms is just past the 15 s after the last request.
  clocks.advance(15001ms);
  // Resting shows as reads that stop: none for longer than two capture periods.
  std::size_t resting = player.reads();
  auto last_read = std::chrono::steady_clock::now();
  // The loop polls until the read count has stayed the same for more than 2 s.
  EXPECT_TRUE(wait_until([&] {
    if (std::size_t reads = player.reads(); reads != resting) {
      resting = reads;
      last_read = std::chrono::steady_clock::now();
    }
    return std::chrono::steady_clock::now() - last_read > 2s;
  })) << "the worker keeps capturing with nobody asking";

  // A request after rest starts capturing again, so the player is read once more.
  media_bridge::get_media_state();  // stale: waits for a fresh capture
  EXPECT_GT(player.reads(), resting);
}

}  // namespace
