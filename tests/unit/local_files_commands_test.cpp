// Screenshots, the skin file and the storage clean-up on a temporary data root.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "commands/screenshots.h"
#include "commands/storage.h"
#include "common/image.h"
#include "core/assets.h"
#include "support/scoped_clocks.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Converts a wall-clock time point to the file clock, so the file ages follow the clocks replaced
// by ScopedClocks.
void set_written(const fs::path& path, clocks::WallTime at) {
  fs::last_write_time(
      path, std::chrono::time_point_cast<fs::file_time_type::duration>(std::chrono::file_clock::from_sys(at)));
}

// A file of `size` bytes written `age` before the replaced wall clock's now.
fs::path file_of_age(const fs::path& path, std::size_t size, clocks::WallTime::duration age) {
  // The byte count sets the file's size, which the storage totals below depend on.
  testkit::write_file(path, std::string(size, 'x'));
  set_written(path, clocks::wall_now() - age);
  return path;
}

// Pulls one string field from each entry, keeping the list order so ordering can be asserted.
std::vector<std::string> names_in(const Json& list, const char* key) {
  std::vector<std::string> names;
  for (const Json& entry : list) names.push_back(entry[key].get<std::string>());
  return names;
}

// Screenshots come from root/screenshots and each instances/<name>/screenshots. Only files
// directly inside those folders and ending in ".png" in any case are listed; the jpg, the folder
// called folder.png and the nested deep.png are left out.
TEST(Screenshots, PngFilesOfEveryFolderNewestFirst) {
  testkit::TempDir root;
  testkit::ScopedClocks clocks(testkit::local_time(2026, 12, 13, 12, 0));
  file_of_age(root / "screenshots" / "old.png", 3, 2h);
  file_of_age(root / "screenshots" / "same-a.PNG", 3, 1h);
  file_of_age(root / "screenshots" / "photo.jpg", 3, 0h);
  fs::create_directories(root / "screenshots" / "folder.png");
  file_of_age(root / "instances" / "pvp" / "screenshots" / "same-b.png", 3, 1h);
  file_of_age(root / "instances" / "pvp" / "screenshots" / "nested" / "deep.png", 3, 0h);
  file_of_age(root / "instances" / "pvp" / "screenshots" / "new.png", 3, 10min);
  // A plain file inside instances is skipped rather than treated as an instance.
  testkit::write_file(root / "instances" / "plain-file", "x");

  Json list = commands::handle_get_screenshots(root.path());
  // Newest first: 10 minutes, then the two 1-hour files as same-a then same-b, then 2 hours.
  EXPECT_EQ(names_in(list, "filename"), (std::vector<std::string>{"new.png", "same-a.PNG", "same-b.png", "old.png"}));
  const Json& first = list[0];
  fs::path path = root / "instances" / "pvp" / "screenshots" / "new.png";
  EXPECT_EQ(first["path"], path.string());
  EXPECT_EQ(first["url"], assets::local_file_url(path));
  auto expected_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::file_clock::to_sys(fs::last_write_time(path)).time_since_epoch());
  // time is the modification time in milliseconds since the Unix epoch.
  EXPECT_EQ(first["time"], expected_ms.count());

  // Before 1970 counts as 0 and sorts last.
  set_written(root / "screenshots" / "old.png", clocks::WallTime{} - 24h);
  list = commands::handle_get_screenshots(root.path());
  EXPECT_EQ(list.back()["filename"], "old.png");
  EXPECT_EQ(list.back()["time"], 0);

  testkit::TempDir empty;
  // A missing root gives an empty list, not an error.
  EXPECT_EQ(commands::handle_get_screenshots(empty / "missing"), Json::array());
}

// Deletion takes the full path from a list entry, so two files with the same name in different
// instances stay apart.
TEST(Screenshots, DeletionTakesTheEntrysPathInsideAScreenshotsFolder) {
  testkit::TempDir root;
  fs::path first = root / "instances" / "a" / "screenshots" / "shot.png";
  fs::path second = root / "instances" / "b" / "screenshots" / "shot.png";
  testkit::write_file(first, "1");
  testkit::write_file(second, "2");
  testkit::write_file(root / "options.txt", "keep");
  testkit::write_file(root / "instances" / "a" / "options.txt", "keep");
  fs::create_directories(root / "screenshots" / "album");
  const Json invalid{{"success", false}, {"message", "Geçersiz dosya adı"}};
  const Json missing{{"success", false}, {"message", "Dosya bulunamadı"}};

  // The namesake the user picked goes, the other stays.
  EXPECT_EQ(commands::handle_delete_screenshot(root.path(), second.string()), (Json{{"success", true}}));
  EXPECT_FALSE(fs::exists(second));
  EXPECT_TRUE(fs::exists(first));
  // A valid location whose file is gone gives "not found", which is kept apart from the "invalid"
  // refusals below.
  EXPECT_EQ(commands::handle_delete_screenshot(root.path(), second.string()), missing);

  // Refused: empty text, a bare name, files outside any screenshots folder, ".." escaping out of
  // one, a directory and a system path. All get the same "invalid" answer and delete nothing.
  for (const std::string& refused : {std::string(), std::string("shot.png"), (root / "options.txt").string(),
                                     (root / "instances" / "a" / "options.txt").string(),
                                     (root / "instances" / "a" / "screenshots" / ".." / "options.txt").string(),
                                     (root / "screenshots" / "album").string(), (root / "screenshots" / "..").string(),
                                     std::string("/etc/passwd")}) {
    EXPECT_EQ(commands::handle_delete_screenshot(root.path(), refused), invalid) << refused;
  }
  EXPECT_TRUE(fs::exists(root / "options.txt"));
  EXPECT_TRUE(fs::exists(root / "instances" / "a" / "options.txt"));
  EXPECT_TRUE(fs::exists(root / "screenshots" / "album"));

  // A linked folder inside a screenshots folder is not itself one.
  testkit::TempDir elsewhere;
  testkit::write_file(elsewhere / "precious.png", "p");
  // The symlink sits inside a real screenshots folder, yet a file reached through it is refused.
  fs::create_directory_symlink(elsewhere.path(), root / "screenshots" / "linked");
  EXPECT_EQ(
      commands::handle_delete_screenshot(root.path(), (root / "screenshots" / "linked" / "precious.png").string()),
      invalid);
  EXPECT_TRUE(fs::exists(elsewhere / "precious.png"));
}

// Each path goes through a symlink at a different level (the screenshots folder, the root
// screenshots folder, the instance), and each is refused.
TEST(Screenshots, DeletionNeverFollowsALinkedScreenshotsFolder) {
  testkit::TempDir elsewhere;
  testkit::write_file(elsewhere / "notes.txt", "precious");
  testkit::write_file(elsewhere / "photo.png", "precious");
  testkit::TempDir root;
  fs::create_directories(root / "instances" / "mine");
  fs::create_directory_symlink(elsewhere.path(), root / "instances" / "mine" / "screenshots");
  fs::create_directory_symlink(elsewhere.path(), root / "screenshots");
  fs::create_directory_symlink(root / "instances" / "mine", root / "instances" / "linked-instance");
  const Json invalid{{"success", false}, {"message", "Geçersiz dosya adı"}};
  for (const fs::path& through : {root / "instances" / "mine" / "screenshots" / "notes.txt",
                                  root / "instances" / "mine" / "screenshots" / "photo.png",
                                  root / "screenshots" / "photo.png",
                                  root / "instances" / "linked-instance" / "screenshots" / "photo.png"}) {
    EXPECT_EQ(commands::handle_delete_screenshot(root.path(), through.string()), invalid) << through;
  }
  EXPECT_EQ(testkit::read_file(elsewhere / "notes.txt"), "precious");
  EXPECT_EQ(testkit::read_file(elsewhere / "photo.png"), "precious");
}

// Builds a width × height RGBA picture with every channel at 200 (4 bytes per pixel) and encodes
// it as PNG.
std::string png_of(int width, int height) {
  image::Rgba picture{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4, 200)};
  return image::encode_png(picture).value();
}

// A skin must be within the byte limit, decode fully as PNG and measure 64×64 or 64×32; the
// accepted bytes are saved unchanged as root/skin.png.
TEST(Skin, OnlySkinSizedPngsBecomeTheSavedSkin) {
  testkit::TempDir dir;
  fs::path root = dir / "data";
  struct Case {
    const char* name;
    std::string bytes;
    const char* refusal;  // nullptr: accepted
  };
  std::string broken = png_of(64, 64);
  // Cutting 20 bytes off the end breaks the PNG, so a valid signature alone is not enough.
  broken.resize(broken.size() - 20);
  std::string huge = png_of(64, 64);
  // Padding a valid PNG to one byte over the limit is refused for its size, not for its content.
  huge.resize(commands::kMaxSkinBytes + 1, '\0');
  const std::vector<Case> cases = {
      {"classic.png", png_of(64, 64), nullptr},
      {"legacy.png", png_of(64, 32), nullptr},
      {"hd.png", png_of(128, 128), "Skin 64x64 veya 64x32 piksel olmalı."},
      {"tall.png", png_of(32, 64), "Skin 64x64 veya 64x32 piksel olmalı."},
      {"photo.jpg", "\xFF\xD8\xFF\xE0 not a png", "Skin dosyası PNG değil."},
      {"cut.png", broken, "Skin dosyası PNG değil."},
      {"huge.png", huge, "Skin dosyası çok büyük (en fazla 1 MB)."},
  };
  for (const Case& c : cases) {
    testkit::write_file(dir / c.name, c.bytes);
    // Clearing the saved skin first makes every refusal show that nothing was written.
    fs::remove(root / "skin.png");
    Json answer = commands::handle_update_skin(root, (dir / c.name).string());
    if (c.refusal) {
      EXPECT_EQ(answer, (Json{{"success", false}, {"message", c.refusal}})) << c.name;
      EXPECT_FALSE(fs::exists(root / "skin.png")) << c.name;
    } else {
      EXPECT_EQ(answer, (Json{{"success", true}, {"url", assets::local_file_url(root / "skin.png")}})) << c.name;
      EXPECT_EQ(testkit::read_file(root / "skin.png"), c.bytes) << c.name;
    }
  }
  // An empty path, a directory and a missing file all give the same "not found" answer.
  for (const std::string& missing : {std::string(), dir.path().string(), (dir / "nothing.png").string()}) {
    EXPECT_EQ(commands::handle_update_skin(root, missing),
              (Json{{"success", false}, {"message", "Skin dosyası bulunamadı"}}))
        << missing;
  }
}

// Paths relative to the root, sorted, so the comparisons do not depend on the order of directory
// traversal.
std::vector<std::string> relative_paths(const std::vector<commands::CleanableFile>& files, const fs::path& root) {
  std::vector<std::string> paths;
  for (const auto& file : files) paths.push_back(fs::relative(file.path, root).string());
  std::sort(paths.begin(), paths.end());
  return paths;
}

// A data root with something of every kind; sizes are distinct so that totals show what was counted.
struct StorageFixture {
  testkit::TempDir dir;
  testkit::ScopedClocks clocks{testkit::local_time(2026, 12, 13, 12, 0)};
  fs::path root = dir.path();

  // Distinct sizes let each total below show which files were counted. The ages split each
  // threshold: temp files at 11 and 9 minutes, compressed logs at 8 days, 1 day and exactly 7
  // days.
  StorageFixture() {
    file_of_age(root / "instances" / "pvp" / "mods" / "a.jar", 1000, 0h);
    file_of_age(root / "instances" / "pvp" / "mods" / "b.jar.tmp", 10, 0h);
    file_of_age(root / "instances" / "pvp" / "saves" / "w" / "level.dat.tmp", 20000, 0h);
    file_of_age(root / "instances" / "pvp" / "ResourcePacks" / "x.part", 20000, 1h);
    file_of_age(root / "instances" / "pvp" / "crash-reports" / "crash-1.txt", 30, 0h);
    file_of_age(root / "instances" / "pvp" / "crash-reports" / "old" / "crash-0.txt", 20000, 0h);
    file_of_age(root / "libraries" / "lib.jar", 200, 0h);
    file_of_age(root / "versions" / "1.21" / "1.21.jar.download", 40, 0h);
    file_of_age(root / "mods" / "c.jar", 300, 0h);
    file_of_age(root / "assets" / "objects" / "ab" / "abcd", 400, 0h);
    file_of_age(root / "java" / "bin" / "java", 500, 0h);
    file_of_age(root / "runtime" / "lib.so", 600, 0h);
    file_of_age(root / "temp" / "stale.part", 50, 11min);
    file_of_age(root / "temp" / "fresh.part", 20000, 9min);
    file_of_age(root / "logs" / "latest.log", 20000, 0h);
    file_of_age(root / "logs" / "2026-12-01-1.log.gz", 60, 8 * 24h);
    file_of_age(root / "logs" / "2026-12-12-1.log.gz", 20000, 24h);
    file_of_age(root / "logs" / "exactly-a-week.log.gz", 20000, 7 * 24h);
    file_of_age(root / "logs" / "debug.txt", 70, 0h);
    file_of_age(root / "crash-reports" / "hs_err_pid1.log", 80, 0h);
    // A linked folder is neither counted nor entered.
    file_of_age(dir.path().parent_path() / (dir.path().filename().string() + "-outside") / "big.tmp", 20000, 0h);
    fs::create_directory_symlink(dir.path().parent_path() / (dir.path().filename().string() + "-outside"),
                                 root / "instances" / "linked");
  }
  ~StorageFixture() { fs::remove_all(dir.path().parent_path() / (dir.path().filename().string() + "-outside")); }
};

// What the clean-up of leftovers finds in the storage fixture.
std::vector<std::string> fixture_leftovers() {
  return {"crash-reports/hs_err_pid1.log", "instances/pvp/crash-reports/crash-1.txt", "logs/2026-12-01-1.log.gz",
          "logs/2026-12-12-1.log.gz",      "logs/debug.txt",                          "logs/exactly-a-week.log.gz"};
}

// "cache" takes ".tmp" and ".download" files outside saves, temp files older than 10 minutes and
// compressed logs older than 7 days. Any other kind, even "CACHE", means leftovers: top-level
// crash files of each crash-reports folder and every log except latest.log.
TEST(Storage, CleanableFilesOfEachKind) {
  StorageFixture f;
  // x.part is missed because it is not under temp, and level.dat.tmp because it is under saves.
  EXPECT_EQ(relative_paths(commands::collect_cleanable_files(f.root, "cache"), f.root),
            (std::vector<std::string>{"instances/pvp/mods/b.jar.tmp", "logs/2026-12-01-1.log.gz", "temp/stale.part",
                                      "versions/1.21/1.21.jar.download"}));
  const std::vector<std::string> leftovers = fixture_leftovers();
  for (const char* kind : {"leftovers", "CACHE", "anything"}) {
    EXPECT_EQ(relative_paths(commands::collect_cleanable_files(f.root, kind), f.root), leftovers) << kind;
  }
}

TEST(Storage, StatisticsAndCleanUp) {
  StorageFixture f;
  Json stats = commands::compute_storage_stats_in_dir(f.root);
  // 1000 + 10 + 20000 + 20000 + 30 + 20000 = 61040; the 20000-byte file behind the linked instance
  // is not added.
  const std::uint64_t instances = 1000 + 10 + 20000 + 20000 + 30 + 20000;
  EXPECT_EQ(stats, (Json{{"success", true},
                         {"rootPath", f.root.string()},
                         {"instancesBytes", instances},
                         {"sharedBytes", 200 + 40 + 300},
                         {"assetsBytes", 400},
                         {"javaBytes", 500 + 600},
                         {"totalBytes", instances + 540 + 400 + 1100},
                         {"cacheBytes", 10 + 60 + 50 + 40},
                         {"cacheFiles", 4},
                         {"leftoverBytes", 80 + 30 + 60 + 20000 + 70 + 20000},
                         {"leftoverFiles", 6},
                         {"reclaimableBytes", 160 + 40240}}));

  Json cleaned = commands::clean_storage(f.root, "cache");
  EXPECT_EQ(cleaned["kind"], "cache");
  EXPECT_EQ(cleaned["deletedFiles"], 4);
  // 10 + 60 + 50 + 40 = 160 freed; the 9-minute temp file and the save file are kept.
  EXPECT_EQ(cleaned["freedBytes"], 160);
  EXPECT_TRUE(fs::exists(f.root / "temp" / "fresh.part"));
  EXPECT_TRUE(fs::exists(f.root / "instances" / "pvp" / "saves" / "w" / "level.dat.tmp"));
  // The old compressed log went with the cache, so it leaves the leftovers too.
  EXPECT_EQ(cleaned["stats"]["cacheFiles"], 0);
  // 40240 − 60 = 40180 across the 5 leftovers still present.
  EXPECT_EQ(cleaned["stats"]["leftoverFiles"], 5);
  EXPECT_EQ(cleaned["stats"]["leftoverBytes"], 40180);

  cleaned = commands::clean_storage(f.root, "leftovers");
  EXPECT_EQ(cleaned["deletedFiles"], 5);
  EXPECT_EQ(cleaned["freedBytes"], 40180);
  EXPECT_TRUE(fs::exists(f.root / "logs" / "latest.log"));
  // A crash report in a subfolder of crash-reports is not a leftover.
  EXPECT_TRUE(fs::exists(f.root / "instances" / "pvp" / "crash-reports" / "old" / "crash-0.txt"));
  EXPECT_EQ(cleaned["stats"]["reclaimableBytes"], 0);
}

// Linked crash-reports and logs folders inside an instance are not entered, so the leftover list
// matches the fixture exactly.
TEST(Storage, LeftoversNeverFollowALinkedFolder) {
  StorageFixture f;
  testkit::TempDir elsewhere;
  testkit::write_file(elsewhere / "document.txt", "precious");
  testkit::write_file(elsewhere / "old.log.gz", "precious");
  fs::create_directories(f.root / "instances" / "mine");
  fs::create_directory_symlink(elsewhere.path(), f.root / "instances" / "mine" / "crash-reports");
  fs::create_directory_symlink(elsewhere.path(), f.root / "instances" / "mine" / "logs");
  // A symlinked file in a leftover folder is neither listed nor deleted, and its target keeps its
  // content.
  fs::create_symlink(elsewhere / "document.txt", f.root / "crash-reports" / "linked-report.txt");
  const std::vector<std::string> leftovers = fixture_leftovers();
  EXPECT_EQ(relative_paths(commands::collect_cleanable_files(f.root, "leftovers"), f.root), leftovers);

  Json cleaned = commands::clean_storage(f.root, "leftovers");
  EXPECT_EQ(cleaned["deletedFiles"], leftovers.size());
  EXPECT_EQ(testkit::read_file(elsewhere / "document.txt"), "precious");
  EXPECT_EQ(testkit::read_file(elsewhere / "old.log.gz"), "precious");
  EXPECT_TRUE(fs::is_symlink(f.root / "crash-reports" / "linked-report.txt"));
}

// A missing root still reports its path, with every count at zero.
TEST(Storage, AMissingRootCountsNothing) {
  testkit::TempDir dir;
  Json stats = commands::compute_storage_stats_in_dir(dir / "missing");
  EXPECT_EQ(stats["rootPath"], (dir / "missing").string());
  for (const char* key : {"instancesBytes", "totalBytes", "cacheFiles", "leftoverBytes", "reclaimableBytes"}) {
    EXPECT_EQ(stats[key], 0) << key;
  }
  EXPECT_EQ(commands::dir_size_bytes(dir / "missing"), 0u);
  testkit::write_file(dir / "one", "12345");
  // dir_size_bytes on a plain file gives that file's size, here 5 bytes.
  EXPECT_EQ(commands::dir_size_bytes(dir / "one"), 5u);
}

}  // namespace
