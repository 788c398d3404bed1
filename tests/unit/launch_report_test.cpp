/*
 * Exercises the launch reporter, which turns launch events into named JSON messages through an
 * injected emit callback, a window-visibility callback and an optional hook that runs just before
 * a launch closes. ReportRecorder captures each emitted event and visibility change so every test
 * can compare the full, ordered event list. The reporter tests cover the failure sequence and a
 * refusal, game log lines with exit codes, and progress reports sent from many threads. The
 * LaunchSteps fixture runs two file steps of the launch pipeline against a temporary root:
 * removing broken client jars and locating a profile folder.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/config.h"
#include "core/debug_log.h"
#include "launch/launch_pipeline.h"
#include "launch/launch_report.h"
#include "support/test_support.h"
#include "support/zip_builder.h"

namespace {

namespace fs = std::filesystem;
using Events = std::vector<std::pair<std::string, Json>>;

// Test double for the reporter's sinks; events and visibility are compared whole, so their order
// is part of each assertion.
struct ReportRecorder {
  // Guards events only, because progress can be emitted from several worker threads at once.
  std::mutex mutex;
  Events events;
  // Written without the lock; only the single-threaded tests make the reporter change visibility.
  std::vector<bool> visibility;

  // The lambdas capture this, so the recorder must outlive every reporter and progress callback it
  // hands out.
  launch_pipeline::LaunchReporter reporter(std::function<void()> before_closed = {}) {
    return launch_pipeline::LaunchReporter(
        [this](const std::string& name, const Json& payload) {
          std::lock_guard lock(mutex);
          events.emplace_back(name, payload);
        },
        [this](bool visible) { visibility.push_back(visible); }, std::move(before_closed));
  }
};

TEST(LaunchReporter, FailureSequenceShowsTheWindowAndClosesWithNull) {
  testkit::ScopedHome home;
  ReportRecorder recorder;
  std::size_t events_before_hook = 0;
  // The hook runs before "launch-closed" is emitted, so the size it reads shows how many events
  // came before the close.
  auto reporter = recorder.reporter([&] { events_before_hook = recorder.events.size(); });
  reporter.status("Sürüm dosyaları hazırlanıyor...");
  // failed() sends a status line and an error log line, both with the "HATA: " prefix, shows the
  // window, runs the hook and then emits launch-closed with null.
  reporter.failed("Minecraft sürümü bulunamadı: 9.9");
  EXPECT_EQ(recorder.events,
            (Events{{"launch-status-update", "Sürüm dosyaları hazırlanıyor..."},
                    {"launch-status-update", "HATA: Minecraft sürümü bulunamadı: 9.9"},
                    {"game-log", {{"type", "error"}, {"text", "[Zarno Launcher] HATA: Minecraft sürümü bulunamadı: 9.9"}}},
                    {"launch-closed", nullptr}}));
  // One true entry: a failure shows the window once and never hides it.
  EXPECT_EQ(recorder.visibility, std::vector<bool>{true});
  EXPECT_EQ(events_before_hook, 3u);  // the launch counts as ended just before "launch-closed"
  // Both the status and the error also go to the debug log under the home that ScopedHome
  // replaced, tagged "[Launch Status]" and "[Launch Error]".
  const std::string log = testkit::read_file(debug_log::path());
  EXPECT_NE(log.find("] [Launch Status] Sürüm dosyaları hazırlanıyor...\n"), std::string::npos) << log;
  EXPECT_NE(log.find("] [Launch Error] Minecraft sürümü bulunamadı: 9.9\n"), std::string::npos) << log;
}

// A refusal is the error half of failed(): the same two error events, but no window change, no
// hook and no launch-closed.
TEST(LaunchReporter, RefusalReportsTheErrorWithoutClosingOrShowing) {
  testkit::ScopedHome home;
  ReportRecorder recorder;
  bool hook_ran = false;
  recorder.reporter([&] { hook_ran = true; }).refused("meşgul");
  EXPECT_EQ(recorder.events, (Events{{"launch-status-update", "HATA: meşgul"},
                                     {"game-log", {{"type", "error"}, {"text", "[Zarno Launcher] HATA: meşgul"}}}}));
  EXPECT_TRUE(recorder.visibility.empty());
  EXPECT_FALSE(hook_ran);
}

// Classification decides the game-log type: "[ERR]" lines become "error" and the rest "data";
// closed() passes the exit code through, including -1.
TEST(LaunchReporter, GameLinesExitCodesAndProgress) {
  ReportRecorder recorder;
  auto reporter = recorder.reporter();
  reporter.game_line("[12:00:00] [Render thread/INFO]: ok");
  reporter.game_line("[ERR] boom");
  reporter.closed(-1);
  auto progress = reporter.progress_callback();
  // A zero total is sent as total 1, so the page never divides by zero; the label text is not sent
  // in either report.
  progress(0, 0, "ignored");
  progress(3, 7, "x");
  EXPECT_EQ(recorder.events,
            (Events{{"game-log", {{"type", "data"}, {"text", "[12:00:00] [Render thread/INFO]: ok"}}},
                    {"game-log", {{"type", "error"}, {"text", "[ERR] boom"}}},
                    {"launch-closed", -1},
                    {"launch-progress", {{"type", "assets"}, {"task", 0}, {"total", 1}}},
                    {"launch-progress", {{"type", "assets"}, {"task", 3}, {"total", 7}}}}));
}

// 8 workers × 50 reports = 400 events, each total 400; the count shows that no report was lost or
// torn under concurrent emission.
TEST(LaunchReporter, ProgressFromManyWorkersArrivesWhole) {
  ReportRecorder recorder;
  // The reporter here is a temporary destroyed at the end of this statement, so the test relies on
  // the progress callback carrying what it needs by itself.
  auto progress = recorder.reporter().progress_callback();
  std::vector<std::thread> workers;
  for (unsigned w = 0; w < 8; ++w) {
    workers.emplace_back([&progress, w] {
      for (unsigned i = 0; i < 50; ++i) progress(w * 50 + i, 400, "");
    });
  }
  for (auto& worker : workers) worker.join();
  ASSERT_EQ(recorder.events.size(), 400u);
  for (const auto& [name, payload] : recorder.events) {
    EXPECT_EQ(name, "launch-progress");
    EXPECT_EQ(payload["total"], 400);
  }
}

// Each test gets its own home and temporary root; version_file builds
// root/versions/<id>/<id><extension>.
class LaunchSteps : public ::testing::Test {
 protected:
  fs::path version_file(const std::string& id, const std::string& extension) const {
    return root() / "versions" / id / (id + extension);
  }
  fs::path root() const { return dir_.path(); }
  testkit::ScopedHome home_;
  testkit::TempDir dir_;
};

// A jar counts as sound when it opens as a zip; an HTML error page and an empty file are deleted,
// and an id with no jar is passed over without error.
TEST_F(LaunchSteps, BrokenClientJarIsDeletedAndSoundOnesStay) {
  testkit::write_zip(version_file("good", ".jar"), {{"net/minecraft/client/Main.class", "x"}});
  testkit::write_file(version_file("bad", ".jar"), "<html>502 Bad Gateway</html>");
  testkit::write_file(version_file("empty", ".jar"), "");
  for (const char* id : {"good", "bad", "empty", "missing"}) launch_pipeline::validate_and_fix_jar(root(), id);
  EXPECT_TRUE(fs::exists(version_file("good", ".jar")));
  EXPECT_FALSE(fs::exists(version_file("bad", ".jar")));
  EXPECT_FALSE(fs::exists(version_file("empty", ".jar")));
  const std::string log = testkit::read_file(debug_log::path());
  EXPECT_NE(log.find("[Repair] Deleting corrupt JAR: " + version_file("bad", ".jar").string()), std::string::npos);
  // Only deletions are logged, so a sound jar leaves no trace in the debug log.
  EXPECT_EQ(log.find("good.jar"), std::string::npos);
}

TEST_F(LaunchSteps, OptiFineProfileIsFoundByNameThenByListing) {
  // Without a versions folder the lookup gives nullopt rather than failing.
  EXPECT_FALSE(launch_pipeline::find_optifine_version_id(root(), "1.20.1"));  // no versions folder at all
  testkit::write_file(version_file("1.20.1-OptiFine_HD_U_I6", ".json"), "{}");
  // A folder without its .json file is not picked, even though its name starts with the game
  // version.
  fs::create_directories(root() / "versions" / "1.20.1-optifine-nojson");
  testkit::write_file(version_file("1.19-OptiFine", ".json"), "{}");
  EXPECT_EQ(launch_pipeline::find_optifine_version_id(root(), "1.20.1"), "1.20.1-OptiFine_HD_U_I6");
  // "1.19-OptiFine" does not match "1.21", so the lookup needs the game version itself in the
  // folder name.
  EXPECT_FALSE(launch_pipeline::find_optifine_version_id(root(), "1.21"));
  // Once a folder with this exact name exists it wins over the one found by listing, which shows
  // the name check comes first.
  testkit::write_file(version_file("OptiFine_1.20.1", ".json"), "{}");
  EXPECT_EQ(launch_pipeline::find_optifine_version_id(root(), "1.20.1"), "OptiFine_1.20.1");
}

}  // namespace
