/*
 * Tests find_foreign_zarno_mods, which lists the files in an instance's mods folder and the
 * version's core folder that the pack does not admit. Answers are sorted paths relative to the
 * instance, or relative to the instances folder for other pack folders. The core-mode flag decides
 * whether core mod names are admitted only in the core folder. foreign_mods_error_text turns such
 * a list into the launch refusal message.
 */
#include <gtest/gtest.h>

#include "launch/pack_guard.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testkit::write_file;

using Entries = std::vector<std::string>;

// Each test gets a fresh temporary root. instance() names a folder under "instances", and scan()
// checks it for version "26.2" unless told otherwise.
class PackGuard : public ::testing::Test {
 protected:
  fs::path root() const { return dir_.path(); }
  fs::path instance(const std::string& name = "26.2-Sodium-zarno-pack-default") const {
    return root() / "instances" / name;
  }
  void touch(const fs::path& path) const { write_file(path, "x"); }
  Entries scan(bool core_mode, const std::string& version = "26.2") const {
    return pack::find_foreign_zarno_mods(root(), instance(), version, core_mode);
  }

  testkit::TempDir dir_;
};

// In core mode a core mod name is foreign in the instance's mods folder but accepted in the core
// folder, where a client mod and a zip are still reported.
TEST_F(PackGuard, CoreFolderModeAdmitsTheCoreModsOnlyInTheCoreFolder) {
  touch(instance() / "mods" / "sodium-fabric-0.6.jar");
  touch(root() / "zarno-core" / "26.2" / "sodium-fabric-0.6.jar");
  touch(root() / "zarno-core" / "26.2" / "zarno-core-26.2-1.0.0.jar");
  touch(root() / "zarno-core" / "26.2" / "modmenu-13.jar");  // a client mod, not a core one
  touch(root() / "zarno-core" / "26.2" / "foo.zip");
  EXPECT_EQ(scan(true), (Entries{"mods/sodium-fabric-0.6.jar", "zarno-core/26.2/foo.zip", "zarno-core/26.2/modmenu-13.jar"}));
}

// Outside core mode, client prefixes are admitted whatever their case, even in the core folder,
// and files that are not jars are ignored.
TEST_F(PackGuard, OutsideCoreFolderModeTheClientPrefixesAreAdmittedEverywhere) {
  for (const char* name : {"xaeros_minimap_25.2.jar", "irisfoo.jar", "Fabric-API-0.1.jar", "notes.txt"}) {
    touch(instance() / "mods" / name);
  }
  touch(instance() / "mods" / "OptiFine_1.21.4.jar");
  touch(root() / "zarno-core" / "1.21.4" / "modmenu-13.jar");
  EXPECT_EQ(scan(false, "1.21.4"), (Entries{"mods/OptiFine_1.21.4.jar"}));
}

TEST_F(PackGuard, DisabledLitemodAndZipFilesAreAlwaysReported) {
  // "iris.JAR" passes, so the extension check ignores case, while the ".disabled", ".litemod" and
  // ".zip" files are reported.
  for (const char* name : {"sodium-fabric-0.6.jar.disabled", "x.litemod", "sodium.zip", "iris.JAR"}) {
    touch(instance() / "mods" / name);
  }
  EXPECT_EQ(scan(false), (Entries{"mods/sodium-fabric-0.6.jar.disabled", "mods/sodium.zip", "mods/x.litemod"}));
}

// Files down to three folders below mods are found, and the fourth level is not. "Cache" is
// skipped whatever its case, and so is ".fabric".
TEST_F(PackGuard, SubFoldersAreScannedThreeDeepExceptCacheAndFabric) {
  touch(instance() / "mods" / "extras" / "OptiFine.jar");
  touch(instance() / "mods" / "Cache" / "hidden.jar");
  touch(instance() / "mods" / ".fabric" / "remapped.jar");
  touch(instance() / "mods" / "a" / "b" / "c" / "deep.jar");
  touch(instance() / "mods" / "a" / "b" / "c" / "d" / "deeper.jar");
  EXPECT_EQ(scan(true), (Entries{"mods/a/b/c/deep.jar", "mods/extras/OptiFine.jar"}));
}

// The "default" and "zarno_pack_default" folders are always scanned. When the instance is one of
// them, even given with a trailing slash, its files appear once as "mods/..." rather than again
// under the folder name.
TEST_F(PackGuard, PublicPackFoldersAreScannedAndTheInstanceItselfOnlyOnce) {
  touch(root() / "instances" / "default" / "mods" / "foreign.jar");
  touch(root() / "instances" / "zarno_pack_default" / "mods" / "other.jar");
  EXPECT_EQ(pack::find_foreign_zarno_mods(root(), instance("default") / "", "26.2", true),
            (Entries{"mods/foreign.jar", "zarno_pack_default/mods/other.jar"}));
  EXPECT_EQ(scan(true), (Entries{"default/mods/foreign.jar", "zarno_pack_default/mods/other.jar"}));
}

// Missing folders are not an error and give an empty list.
TEST_F(PackGuard, NothingPresentGivesAnEmptyAnswer) { EXPECT_TRUE(scan(true).empty()); }

// Up to four paths are named, and any beyond that are counted as "(+N diğer)", so seven entries
// give four names and "+3".
TEST(PackGuardError, NamesTheFirstFourAndCountsTheRest) {
  const Entries four = {"mods/a.jar", "mods/b.jar", "mods/c.jar", "mods/d.jar"};
  EXPECT_EQ(pack::foreign_mods_error_text(four),
            "Zarno Pack harici mod tespit edildi (mods/a.jar, mods/b.jar, mods/c.jar, mods/d.jar). Güvenlik "
            "nedeniyle açılış otomatik olarak engellendi; lütfen harici modları kaldırın.");
  Entries seven = four;
  for (const char* more : {"mods/e.jar", "mods/f.jar", "mods/g.jar"}) seven.emplace_back(more);
  EXPECT_EQ(pack::foreign_mods_error_text(seven),
            "Zarno Pack harici mod tespit edildi (mods/a.jar, mods/b.jar, mods/c.jar, mods/d.jar (+3 diğer)). "
            "Güvenlik nedeniyle açılış otomatik olarak engellendi; lütfen harici modları kaldırın.");
}

}  // namespace
