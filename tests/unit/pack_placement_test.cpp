// A pack's plan reaches the data root whole or not at all, also when a move fails midway.
#include <gtest/gtest.h>

#include "commands/pack_placement.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using commands::PackEntry;

// The last move of the plan fails (its file is missing from the work folder) after the others have
// replaced a file and a link, added files and created a folder: all of it is taken back.
TEST(PackPlacement, AMoveFailingMidwayPutsBackWhatWasThere) {
  testkit::TempDir dir;
  const fs::path root = dir / "root";
  const fs::path work = dir / "work";
  testkit::write_file(root / "mods/a.jar", "eski a");
  fs::permissions(root / "mods/a.jar", fs::perms::owner_read | fs::perms::owner_write);
  testkit::write_file(dir / "victim.jar", "kurban");
  fs::create_symlink(dir / "victim.jar", root / "mods/link.jar");
  fs::create_directories(root / "config");
  for (const char* name : {"a", "b", "c", "link", "d"}) testkit::write_file(work / name, std::string("yeni ") + name);
  const auto before = testkit::tree_listing(root);

  const std::vector<PackEntry> plan = {
      {"mods/a.jar", work / "a"},        {"mods/b.jar", work / "b"},          {"mods/new/c.jar", work / "c"},
      {"mods/link.jar", work / "link"},  {"config/d.toml", work / "d"},       {"config/empty", std::nullopt},
      {"mods/zz.jar", work / "missing"},
  };
  Status placed = commands::place_pack(plan, root);
  ASSERT_FALSE(placed.ok());
  EXPECT_EQ(placed.error(), "Modpaket dosyası yerine konamadı (mods/zz.jar): dosya veya klasör bulunamadı");
  EXPECT_EQ(testkit::tree_listing(root), before);
  EXPECT_EQ(testkit::read_file(dir / "victim.jar"), "kurban");

  // The same plan without the missing file goes in whole; a later file of a path wins.
  std::vector<PackEntry> whole(plan.begin(), plan.end() - 1);
  testkit::write_file(work / "a2", "yeni a2");
  for (const char* name : {"a", "b", "c", "link", "d"}) testkit::write_file(work / name, std::string("yeni ") + name);
  whole.push_back({"mods/a.jar", work / "a2"});
  ASSERT_TRUE(commands::place_pack(whole, root).ok());
  EXPECT_EQ(testkit::read_file(root / "mods/a.jar"), "yeni a2");
  EXPECT_EQ(testkit::read_file(root / "mods/new/c.jar"), "yeni c");
  EXPECT_FALSE(fs::is_symlink(root / "mods/link.jar"));
  EXPECT_EQ(testkit::read_file(dir / "victim.jar"), "kurban");
  EXPECT_TRUE(fs::is_directory(root / "config/empty"));
}

// The first request of a run removes the private folders an earlier run left (one killed midway), never
// those of this run's requests nor anything else; the shared folder goes with the last request, and a
// request whose private folder cannot be made leaves none behind.
TEST(PackPlacement, ScratchOfEarlierRunsGoesAndNoneStaysEmpty) {
  testkit::TempDir dir;
  const fs::path scratch = dir / "temp";
  EXPECT_FALSE(commands::enter_scratch(scratch, std::string(300, 'x')).ok());
  EXPECT_FALSE(fs::exists(scratch));

  testkit::write_file(scratch / "download-Old123/half.zip", "yarım");
  testkit::write_file(scratch / "notes.txt", "kullanıcının");
  auto first = commands::enter_scratch(scratch, "download-");
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_FALSE(fs::exists(scratch / "download-Old123"));
  testkit::write_file(*first / "part.zip", "yarım");
  auto second = commands::enter_scratch(scratch, "download-");
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_EQ(testkit::read_file(*first / "part.zip"), "yarım");
  commands::leave_scratch(*first, scratch);
  EXPECT_TRUE(fs::is_directory(*second));
  commands::leave_scratch(*second, scratch);
  EXPECT_EQ(testkit::tree_listing(dir.path()).size(), 2u);  // temp and temp/notes.txt
  fs::remove(scratch / "notes.txt");
  commands::leave_scratch(*commands::enter_scratch(scratch, "download-"), scratch);
  EXPECT_FALSE(fs::exists(scratch));
}

}  // namespace
