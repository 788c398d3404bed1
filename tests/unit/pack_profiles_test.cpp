/*
 * Tests the pack profile helpers against a temporary data root. The helpers pick the newest
 * installed loader profile for a game version, merge JVM flags into a profile's argument list,
 * check that a zarno profile file is usable, and choose a default loader for a game version. Each
 * test builds only the versions folders it needs, calls one helper and compares the result, and no
 * state is shared between tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/json.h"
#include "launch/pack_profiles.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Creates versions/<id>/ and, when with_json is set, an <id>.json holding only a mainClass.
// Without the json the folder exists but holds no profile file, which shows that a folder alone is
// not an installed profile.
void install_profile_folder(const fs::path& root, const std::string& id, bool with_json) {
  fs::create_directories(root / "versions" / id);
  if (with_json) testkit::write_file(root / "versions" / id / (id + ".json"), R"({"mainClass": "x"})");
}

TEST(LocalFabricLoader, NewestInstalledProfileOfThatGameVersion) {
  testkit::TempDir root;
  // An empty root has no versions folder at all, so nothing is found.
  EXPECT_EQ(pack::find_local_fabric_loader(root.path(), "1.21.4"), std::nullopt);
  // None of these four counts: an empty loader part, a folder without its json, a game version
  // that merely starts with 1.21.4, and one that is only a prefix of it.
  install_profile_folder(root.path(), "fabric-loader--1.21.4", true);
  install_profile_folder(root.path(), "fabric-loader-0.17.0-1.21.4", false);
  install_profile_folder(root.path(), "fabric-loader-0.18.0-1.21.41", true);
  install_profile_folder(root.path(), "fabric-loader-0.19.0-1.21", true);
  EXPECT_EQ(pack::find_local_fabric_loader(root.path(), "1.21.4"), std::nullopt);

  install_profile_folder(root.path(), "fabric-loader-0.16.9-1.21.4", true);
  install_profile_folder(root.path(), "fabric-loader-0.16.14-1.21.4", true);
  install_profile_folder(root.path(), "fabric-loader-0.16.10-1.21.4", true);
  // 0.16.14 wins over 0.16.10 and 0.16.9, so loader versions compare part by part as numbers.
  // Compared as text, 0.16.9 would sort last.
  EXPECT_EQ(pack::find_local_fabric_loader(root.path(), "1.21.4"), "0.16.14");
}

TEST(LocalFabricLoader, LoaderPartMustBeASafeName) {
  testkit::TempDir root;
  // The loader part holds a blank and a semicolon, so the profile is skipped even though its
  // folder and json exist.
  install_profile_folder(root.path(), "fabric-loader-0 16;x-1.21.4", true);
  EXPECT_EQ(pack::find_local_fabric_loader(root.path(), "1.21.4"), std::nullopt);
}

TEST(ApplyJvmFlags, AddsOnceAfterRemovingPrefixesAndKeepsOtherItems) {
  // The jvm list holds two old mods-folder flags, a rule object, and a -Xss2M that is also among
  // the new flags.
  Json profile = Json::parse(R"({"arguments": {"jvm": ["-Dfabric.modsFolder=/old", {"rules": []}, "-Xss2M",
                                                       "-Dfabric.modsFolder=/older"]}})");
  const std::vector<std::string> flags = {"-Xss2M", "-Dfabric.modsFolder=/new", "-Dfabric.modsFolder=/new"};
  const std::string_view prefixes[] = {"-Dfabric.modsFolder="};
  // Strings with a listed prefix are removed and non-string items stay in place. Each new flag is
  // appended unless an equal string is already there, so -Xss2M keeps its place and the doubled
  // /new flag appears once.
  pack::apply_jvm_flags_to_profile(profile, flags, prefixes);
  EXPECT_EQ(profile["arguments"]["jvm"], Json::parse(R"([{"rules": []}, "-Xss2M", "-Dfabric.modsFolder=/new"])"));
}

TEST(ApplyJvmFlags, MissingSectionsAreCreatedOtherShapesLeftAlone) {
  const std::vector<std::string> flags = {"-Da=1", "-Db=2"};
  Json bare = Json::object();
  // A bare object gets arguments.jvm created and filled with the flags in their order.
  pack::apply_jvm_flags_to_profile(bare, flags, {});
  EXPECT_EQ(bare, Json::parse(R"({"arguments": {"jvm": ["-Da=1", "-Db=2"]}})"));

  // When jvm is not a list, arguments is not an object, or the profile is not an object, the
  // profile comes back untouched instead of being overwritten.
  for (const char* text : {R"({"arguments": {"jvm": "-Da=1"}})", R"({"arguments": []})", R"([1])", R"("x")"}) {
    Json other = Json::parse(text);
    pack::apply_jvm_flags_to_profile(other, flags, {});
    EXPECT_EQ(other, Json::parse(text)) << text;
  }
}

TEST(ZarnoProfile, ValidOnlyWithMainClass) {
  testkit::TempDir root;
  const fs::path file = root / "versions" / "zarno-26.2" / "zarno-26.2.json";
  // No file exists yet.
  EXPECT_FALSE(pack::has_valid_zarno_profile(root.path(), "26.2"));
  // The file parses but lacks a mainClass.
  testkit::write_file(file, R"({"id": "zarno-26.2"})");
  EXPECT_FALSE(pack::has_valid_zarno_profile(root.path(), "26.2"));
  // Text that does not parse is not valid either.
  testkit::write_file(file, "{not json");
  EXPECT_FALSE(pack::has_valid_zarno_profile(root.path(), "26.2"));
  testkit::write_file(file, R"({"mainClass": "net.fabricmc.loader.impl.launch.knot.KnotClient"})");
  EXPECT_TRUE(pack::has_valid_zarno_profile(root.path(), "26.2"));
  // A version holding path steps is refused, even though it would lead back to the same valid
  // file.
  EXPECT_FALSE(pack::has_valid_zarno_profile(root.path(), "26.2/../26.2"));
}

TEST(DefaultLoader, LegacyVersionsGetTheOlderLoader) {
  EXPECT_EQ(pack::default_fabric_loader("1.21.4"), "0.16.10");
  // Blanks around the version are trimmed before the choice is made.
  EXPECT_EQ(pack::default_fabric_loader(" 1.20.1 "), "0.16.10");
  // Versions of other forms, even a single number, get the newer loader.
  EXPECT_EQ(pack::default_fabric_loader("26.2"), "0.20.1");
  EXPECT_EQ(pack::default_fabric_loader("1"), "0.20.1");
}

}  // namespace
