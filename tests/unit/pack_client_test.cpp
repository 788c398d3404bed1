/*
 * Tests the pack client's file rules for a game instance. mod_file_matches decides from a file
 * name whether it belongs to a mod key, and find_matching_mod_filename applies that rule to a
 * folder but also requires a readable jar. purge_dir_except deletes everything in a folder but the
 * named entries and logs each removal. disable_zarno_client removes the network's own jar files
 * from an instance, and is_core_folder_mode with zarno_core_dir picks where core mods live for a
 * version.
 */
#include <gtest/gtest.h>

#include "core/config.h"
#include "core/debug_log.h"
#include "launch/pack_client.h"
#include "support/raw_zip.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testkit::write_file;

// The expectations show a case-insensitive match where the key must be followed by '-' or '_' and
// then a version, loader word or "mc" tag. A longer name such as "sodium-extra" or "sodiumx" does
// not match, nor does any name ending other than ".jar".
TEST(PackClient, ModFilesMatchByTheNameBeforeTheirVersionOrLoader) {
  struct Case {
    const char* file;
    const char* key;
    bool matches;
  };
  for (const Case& c : {
           Case{"Sodium-Fabric-0.6.jar", "sodium", true},
           Case{"sodium-fabric-0.6.13+mc1.21.4.jar", "sodium", true},
           Case{"sodium-extra-fabric-0.6.1+mc1.21.4.jar", "sodium", false},
           Case{"sodium_0.6.jar", "sodium", true},
           Case{"sodiumx-0.6.jar", "sodium", false},
           Case{"fabric-api-0.119.2+1.21.4.jar", "fabric-api", true},
           Case{"fabric-api-base-0.4.jar", "fabric-api", false},
           Case{"iris-fabric-1.8.8+mc1.21.4.jar", "iris", true},
           Case{"iris-mc1.21.4-1.8.jar", "iris", true},
           Case{"ferritecore-7.1.1-fabric.jar", "ferritecore", true},
           Case{"entityculling-fabric-1.7.4-mc1.21.4.jar", "entityculling", true},
           Case{"modmenu-13.0.3.jar", "modmenu", true},
           Case{"krypton-0.2.8.jar", "krypton", true},
           Case{"krypton-0.2.8.jar.disabled", "krypton", false},
           Case{"lithium-v0.15.jar", "lithium", true},
       }) {
    EXPECT_EQ(pack::mod_file_matches(c.file, c.key), c.matches) << c.file << " / " << c.key;
  }
}

// A name match alone is not enough: the unreadable file is skipped, and the key is compared
// without case.
TEST(PackClient, AMatchingFileMustBeAReadableJar) {
  testkit::TempDir dir;
  write_file(dir / "sodium-fabric-0.6.jar", "not a zip");
  write_file(dir / "sodium-extra-0.6.jar", testkit::tiny_jar("extra"));
  EXPECT_EQ(pack::find_matching_mod_filename(dir.path(), "sodium"), std::nullopt);
  write_file(dir / "Sodium-Fabric-0.7.jar", testkit::tiny_jar("sodium"));
  EXPECT_EQ(pack::find_matching_mod_filename(dir.path(), "SODIUM"), "Sodium-Fabric-0.7.jar");
  // A missing folder answers nullopt rather than an error.
  EXPECT_EQ(pack::find_matching_mod_filename(dir / "missing", "sodium"), std::nullopt);
}

TEST(PackClient, PurgeKeepsExactlyTheKeptFilesAndLogsEveryRemoval) {
  // The scoped home redirects debug_log::path, so the removals are logged into this test's own
  // folder.
  testkit::ScopedHome home;
  testkit::TempDir dir;
  write_file(dir / "Keep-1.jar", "a");
  write_file(dir / "other.jar", "b");
  write_file(dir / "keep-1.jar.disabled", "c");
  write_file(dir / "keep-2.jar" / "inner.txt", "d");  // a folder named like a kept file
  // Kept names compare without case, so "Keep-1.jar" stays. A ".disabled" twin and a folder with a
  // kept name are both removed, and each removal is logged under the "mods" label.
  pack::purge_dir_except(dir.path(), {"keep-1.jar", "keep-2.jar"}, "mods");

  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir.path())) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"Keep-1.jar"});
  const std::string log = testkit::read_file(debug_log::path());
  for (const char* name : {"other.jar", "keep-1.jar.disabled", "keep-2.jar"}) {
    EXPECT_NE(log.find(std::string("[ZarnoLock] Removed unauthorized mods entry: ") + name), std::string::npos)
        << name;
  }
  pack::purge_dir_except(dir / "missing", {}, "mods");  // nothing to list, nothing happens
}

// Only regular files with the network's jar names are removed, while other mods and a folder with
// such a name survive.
TEST(PackClient, DisablingRemovesOnlyTheNetworkJars) {
  testkit::TempDir instance;
  for (const char* name : {"zarno-client-1.0.0.jar", "zarno-guard-26.2-1.0.0.jar", "sodium-0.6.jar"}) {
    write_file(instance / "mods" / name, "x");
  }
  fs::create_directories(instance / "mods" / "zarno-core-26.2-1.0.0.jar");  // a folder is left alone
  pack::disable_zarno_client(instance.path());
  EXPECT_FALSE(fs::exists(instance / "mods" / "zarno-client-1.0.0.jar"));
  EXPECT_FALSE(fs::exists(instance / "mods" / "zarno-guard-26.2-1.0.0.jar"));
  EXPECT_TRUE(fs::exists(instance / "mods" / "sodium-0.6.jar"));
  EXPECT_TRUE(fs::is_directory(instance / "mods" / "zarno-core-26.2-1.0.0.jar"));
}

// Surrounding spaces are trimmed before the test, and a "26.2" style version counts while "1.x"
// versions do not. The core folder is data root, then "zarno-core", then the version.
TEST(PackClient, CoreFolderModeIsForYearNumberedVersions) {
  EXPECT_TRUE(pack::is_core_folder_mode("26.2"));
  EXPECT_TRUE(pack::is_core_folder_mode(" 26.2 "));
  EXPECT_FALSE(pack::is_core_folder_mode("1.21.4"));
  EXPECT_FALSE(pack::is_core_folder_mode(" 1.20.1"));
  EXPECT_EQ(pack::zarno_core_dir("/data", "26.2"), fs::path("/data/zarno-core/26.2"));
}

}  // namespace
