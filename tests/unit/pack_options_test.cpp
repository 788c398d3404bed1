/*
 * Tests the writers that change game option files. write_file_if_changed writes only when bytes
 * differ. patch_options_txt and patch_sodium_perf_config edit a single options or sodium file, and
 * apply_game_tweak runs them for a preset across the data root and each instance folder.
 * ensure_zarno_perf_defaults applies first-run defaults once per instance, guarded by a
 * ".zarno_perf_v1" marker, and update_game_window_options sets fullscreen and size.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "core/config.h"
#include "core/debug_log.h"
#include "launch/pack_files.h"
#include "launch/pack_options.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testkit::read_file;
using testkit::write_file;

// This is the exact file the graphics preset writes where none existed, in preset order and
// without a final newline.
constexpr const char* kGraphicsLines =
    "renderDistance:12\ngraphicsMode:2\nparticles:0\nao:true\nenableVsync:false\nvsync:false\nmaxFps:260\n"
    "bobView:true\nrenderClouds:\"true\"\nclouds:true";

// The sodium file is written with two-space indentation and keys in sorted order, and a file
// created from nothing holds 0 builder threads.
constexpr const char* kFpsSodium = R"({
  "performance": {
    "animate_only_visible_textures": true,
    "chunk_build_defer_mode": "ALWAYS",
    "chunk_builder_threads": 0,
    "use_block_face_culling": true,
    "use_entity_culling": true,
    "use_fog_occlusion": true,
    "use_no_error_g_l_context": true
  },
  "quality": {
    "hidden_fluid_culling": true,
    "improved_fluid_shaping": false,
    "use_closest_point_entity_sort": false
  }
})";

// The first write reports true.
TEST(WriteFileIfChanged, WritesOnlyDifferentBytes) {
  testkit::TempDir dir;
  const fs::path file = dir / "a.json";
  Result<bool> first = pack::write_file_if_changed(file, "{}");
  ASSERT_TRUE(first.ok());
  EXPECT_TRUE(*first);
  // The time is moved an hour back so that any rewrite would show as a changed time.
  const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(file, old_time);

  Result<bool> same = pack::write_file_if_changed(file, "{}");
  ASSERT_TRUE(same.ok());
  EXPECT_FALSE(*same);
  EXPECT_EQ(fs::last_write_time(file), old_time);

  // Same-length but different text is still written, so content is compared rather than size.
  Result<bool> longer = pack::write_file_if_changed(file, "{ }");
  ASSERT_TRUE(longer.ok());
  EXPECT_TRUE(*longer);
  Result<bool> same_length = pack::write_file_if_changed(file, "[ ]");
  ASSERT_TRUE(same_length.ok());
  EXPECT_TRUE(*same_length);
  EXPECT_EQ(read_file(file), "[ ]");

  // A missing parent folder is an error, not created.
  EXPECT_FALSE(pack::write_file_if_changed(dir / "missing" / "b.json", "x").ok());
}

// Only lines whose trimmed key equals a pair's key exactly are replaced, every such line in place.
// Comments, other casings, blank lines and non-option lines are kept. Line ends become "\n", keys
// never seen are appended, and the final newline is dropped.
TEST(PatchOptions, ReplacesExactKeysKeepsOtherLinesAndAppendsTheRest) {
  testkit::TempDir dir;
  const fs::path file = dir / "options.txt";
  write_file(file, "version:3955\r\n  maxFps : 120\r\n#maxFps:120\nMaxFps:120\n\nnot an option\nmaxFps:30\n");
  const pack::OptionPair pairs[] = {{"maxFps", "260"}, {"vsync", "false"}};
  pack::patch_options_txt(file, pairs);
  EXPECT_EQ(read_file(file),
            "version:3955\nmaxFps:260\n#maxFps:120\nMaxFps:120\n\nnot an option\nmaxFps:260\nvsync:false");
}

TEST(PatchOptions, MissingFileGetsExactlyThePreset) {
  testkit::ScopedHome home;
  ASSERT_EQ(*pack::apply_game_tweak(home.data_root(), "graphics"), "Görsel Şölen modu uygulandı!");
  EXPECT_EQ(read_file(home.data_root() / "options.txt"), kGraphicsLines);
}

// The missing "config" folder is created along with the file.
TEST(PatchSodium, CreatesMissingFileWithBothObjects) {
  testkit::TempDir dir;
  const fs::path file = dir / "config" / "sodium-options.json";
  pack::patch_sodium_perf_config(file, true);
  EXPECT_EQ(read_file(file), kFpsSodium);
}

// A section that is not an object ("quality": 7) is left as it is, and foreign sections are kept.
// An existing thread count of 4 survives, while the other performance keys are set.
TEST(PatchSodium, KeepsForeignKeysThreadCountAndNonObjectSections) {
  testkit::TempDir dir;
  const fs::path file = dir / "sodium-options.json";
  write_file(file, R"({"quality": 7, "performance": {"chunk_builder_threads": 4}, "notifications": {"a": 1}})");
  pack::patch_sodium_perf_config(file, false);
  EXPECT_EQ(read_file(file), R"({
  "notifications": {
    "a": 1
  },
  "performance": {
    "animate_only_visible_textures": true,
    "chunk_build_defer_mode": "ALWAYS",
    "chunk_builder_threads": 4,
    "use_block_face_culling": true,
    "use_entity_culling": true,
    "use_fog_occlusion": true,
    "use_no_error_g_l_context": true
  },
  "quality": 7
})");
  // A root that is not an object is replaced by a freshly built file.
  write_file(file, "[1, 2]");
  pack::patch_sodium_perf_config(file, true);
  EXPECT_EQ(read_file(file), kFpsSodium);
}

// The fps preset writes options and sodium files at the data root and in every folder under
// "instances", skipping plain files. The marker goes only into instance folders.
TEST(GameTweak, FpsPresetReachesTheDataRootAndEveryInstance) {
  testkit::ScopedHome home;
  const fs::path root = home.data_root();
  write_file(root / "instances" / "a" / "options.txt", "lang:tr_tr\nrenderDistance:32");
  fs::create_directories(root / "instances" / "b");
  write_file(root / "instances" / "stray-file", "x");

  Result<std::string> done = pack::apply_game_tweak(root, "fps");
  ASSERT_TRUE(done.ok());
  EXPECT_EQ(*done, "FPS Boost modu uygulandı!");
  const std::string fps_lines =
      "renderDistance:6\ngraphicsMode:0\nparticles:2\nao:false\nenableVsync:false\nvsync:false\nmaxFps:260\n"
      "bobView:false\nentityShadows:false\nrenderClouds:\"false\"\nclouds:false\nchunkSectionFadeInTime:0.0\n"
      "glDebugVerbosity:0\ninactivityFpsLimit:\"minimized\"";
  EXPECT_EQ(read_file(root / "options.txt"), fps_lines);
  EXPECT_EQ(read_file(root / "config" / "sodium-options.json"), kFpsSodium);
  EXPECT_FALSE(fs::exists(root / ".zarno_perf_v1"));
  for (const char* instance : {"a", "b"}) {
    EXPECT_EQ(read_file(root / "instances" / instance / "config" / "sodium-options.json"), kFpsSodium);
    EXPECT_EQ(read_file(root / "instances" / instance / ".zarno_perf_v1"), "v1");
  }
  // In instance "a", the existing "lang" line is kept and renderDistance is replaced in place, and
  // the other preset lines follow.
  EXPECT_EQ(read_file(root / "instances" / "a" / "options.txt"),
            "lang:tr_tr\nrenderDistance:6\n" + fps_lines.substr(fps_lines.find('\n') + 1));
  EXPECT_EQ(read_file(root / "instances" / "stray-file"), "x");
}

// Mode names match exactly and with case, so "FPS" and "graphics " are refused before anything is
// created, not even the data root.
TEST(GameTweak, UnknownModeTouchesNothing) {
  testkit::ScopedHome home;
  for (const char* mode : {"FPS", "", "graphics "}) {
    Result<std::string> refused = pack::apply_game_tweak(home.data_root(), mode);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Geçersiz optimizasyon modu.");
  }
  EXPECT_FALSE(fs::exists(home.data_root()));
}

// The root lies under a regular file, so it cannot be created, and the error text starts with
// "Hata: ".
TEST(GameTweak, UncreatableDataRootIsReported) {
  testkit::TempDir dir;
  write_file(dir / "file", "x");
  Result<std::string> failed = pack::apply_game_tweak(dir / "file" / "root", "fps");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().rfind("Hata: ", 0), 0u);
}

// The first call replaces maxFps in place, appends the other defaults, writes the marker and logs
// the instance path.
TEST(PerfDefaults, AppliedOnceAndNeverOverAPreset) {
  testkit::ScopedHome home;
  const fs::path fresh = home.data_root() / "instances" / "fresh";
  fs::create_directories(fresh);
  write_file(fresh / "options.txt", "maxFps:60\nfov:0.5");
  pack::ensure_zarno_perf_defaults(fresh);
  EXPECT_EQ(read_file(fresh / "options.txt"),
            "maxFps:260\nfov:0.5\nenableVsync:false\nvsync:false\nchunkSectionFadeInTime:0.0\nglDebugVerbosity:0\n"
            "inactivityFpsLimit:\"minimized\"");
  EXPECT_EQ(read_file(fresh / ".zarno_perf_v1"), "v1");
  EXPECT_NE(read_file(debug_log::path())
                .find("[Perf] Applied Zarno 26.2 initial FPS optimizations to " + fresh.string()),
            std::string::npos);

  // With the marker present, a second call leaves the file alone.
  write_file(fresh / "options.txt", "maxFps:60");
  pack::ensure_zarno_perf_defaults(fresh);
  EXPECT_EQ(read_file(fresh / "options.txt"), "maxFps:60");

  // This instance exists before the graphics preset runs, so the preset reaches it, and the
  // defaults leave the preset's lines untouched.
  const fs::path preset = home.data_root() / "instances" / "preset";
  fs::create_directories(preset);
  ASSERT_TRUE(pack::apply_game_tweak(home.data_root(), "graphics").ok());
  pack::ensure_zarno_perf_defaults(preset);
  EXPECT_EQ(read_file(preset / "options.txt"), kGraphicsLines);
}

// The folder and file are created as needed. Fullscreen is always written, while a nullopt size
// leaves the earlier override lines as they were.
TEST(WindowOptions, ResolutionOnlyWhenGiven) {
  testkit::TempDir dir;
  const fs::path folder = dir / "instances" / "new";
  pack::update_game_window_options(folder, true, pack::WindowSize{1920, 1080});
  EXPECT_EQ(read_file(folder / "options.txt"), "fullscreen:true\noverrideWidth:1920\noverrideHeight:1080");
  pack::update_game_window_options(folder, false, std::nullopt);
  EXPECT_EQ(read_file(folder / "options.txt"), "fullscreen:false\noverrideWidth:1920\noverrideHeight:1080");
}

}  // namespace
