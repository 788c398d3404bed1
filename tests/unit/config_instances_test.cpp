/*
 * Tests the custom-instance list helpers. enforce_locked_zarno_pack_list puts one canonical locked
 * entry at the front and drops every entry that claims its uuid. get_custom_instances and
 * save_custom_instances read and write instances.json under the data root, and two predicates
 * decide which instance ids and which folder ids count as the protected pack. Reading falls back
 * to the locked entry on a missing or malformed file and never writes, while saving returns write
 * failures through its Status. Each file test runs under a testkit::ScopedHome, whose data_root()
 * holds instances.json.
 */
#include <gtest/gtest.h>

#include "core/config_instances.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// The exact canonical entry the code under test must produce; every comparison below expects it
// field for field, so a change to the locked entry in production must be mirrored here.
const Json kLocked = {{"banner", "assets/versions/1.png"},
                      {"desc",
                       "Özel Zarno Edition (zarno-26.2) sürümü. ModMenü, mods klasörü ve kaynak paketi müdahalesine "
                       "kapalıdır."},
                      {"id", "26.2"},
                      {"locked", true},
                      {"name", "Zarno Pack"},
                      {"type", "Sodium"},
                      {"uuid", "zarno-pack-default"}};

TEST(CustomInstances, LockedPackIsAlwaysFirstAndCanonical) {
  Json mine = {{"id", "1.21.4"}, {"type", "Fabric"}, {"uuid", "u1"}, {"extra", {1, 2}}};
  // Exact uuid matches and whitespace-padded ones are dropped, even one that overrides name and
  // id. A case-different uuid, a numeric uuid and a non-object string element are kept in their
  // original order after the canonical entry, so six inputs give five outputs.
  std::vector<Json> page = {{{"uuid", "zarno-pack-default"}, {"name", "Hacked"}, {"id", "1.8"}},
                            mine,
                            {{"uuid", " zarno-pack-default\t"}},
                            {{"uuid", "Zarno-Pack-Default"}},
                            {{"uuid", 5}},
                            "plain text"};
  std::vector<Json> expected = {kLocked, mine, {{"uuid", "Zarno-Pack-Default"}}, {{"uuid", 5}}, "plain text"};
  EXPECT_EQ(config::enforce_locked_zarno_pack_list(page), expected);
  // An empty list still yields exactly the locked entry.
  EXPECT_EQ(config::enforce_locked_zarno_pack_list({}), std::vector<Json>{kLocked});
}

TEST(CustomInstances, ReadingDegradesToTheLockedEntryAndNeverWrites) {
  testkit::ScopedHome home;
  fs::path file = home.data_root() / "instances.json";
  // With no file present, reading returns only the locked entry and does not even create the data
  // root folder.
  EXPECT_EQ(config::get_custom_instances(), Json::array({kLocked}));
  EXPECT_FALSE(fs::exists(home.data_root()));
  // An object instead of an array, truncated JSON and a null each degrade to the locked-only list,
  // and the file keeps the bytes that were written.
  for (std::string content : {"{\"id\": \"1.20\"}", "[{\"id\":", "null"}) {
    testkit::write_file(file, content);
    EXPECT_EQ(config::get_custom_instances(), Json::array({kLocked})) << content;
    EXPECT_EQ(testkit::read_file(file), content);
  }
}

TEST(CustomInstances, SaveWritesThePrettyListWithTheLockedEntry) {
  testkit::ScopedHome home;
  Json mine = {{"uuid", "u1"}, {"name", "Benim"}, {"id", "1.20.1"}};
  // Saving prepends the locked entry and writes pretty JSON with no trailing newline; reading it
  // back returns the same list.
  ASSERT_TRUE(config::save_custom_instances({mine}).ok());
  std::string text = testkit::read_file(home.data_root() / "instances.json");
  EXPECT_EQ(text, json_io::pretty(Json::array({kLocked, mine})));
  EXPECT_NE(text.back(), '\n');
  EXPECT_EQ(config::get_custom_instances(), Json::array({kLocked, mine}));

  // Saving an empty list still stores the locked entry.
  ASSERT_TRUE(config::save_custom_instances({}).ok());
  EXPECT_EQ(config::get_custom_instances(), Json::array({kLocked}));
}

TEST(CustomInstances, SaveFailureIsReturned) {
  testkit::ScopedHome home;
  // A regular file is used as APPDATA, so the data root beneath it cannot be created and the save
  // has to report failure.
  testkit::write_file(home.home() / "blocker", "x");
  testkit::ScopedEnv root("APPDATA", (home.home() / "blocker").string());
  EXPECT_FALSE(config::save_custom_instances({}).ok());
}

TEST(ProtectedInstance, MatchesThePackUnderItsNames) {
  struct Case {
    std::string id;
    bool is_protected;
  };
  // Matching ignores case and surrounding whitespace, and treats "-", "_", a space or no separator
  // alike. A bare "default" and ids containing "TexturePack" also count. Empty, blank, "defaults",
  // "default-1.20" and a bare "zarno" do not.
  for (const Case& c : std::vector<Case>{{"26.2-Sodium-zarno-pack-default", true},
                                         {"x_ZARNO_PACK_DEFAULT_y", true},
                                         {"1.21.4-TexturePack", true},
                                         {"default", true},
                                         {"  zArNo PaCk \t", true},
                                         {"zarno_pack", true},
                                         {"ZarnoPack", true},
                                         {"", false},
                                         {"   ", false},
                                         {"defaults", false},
                                         {"default-1.20", false},
                                         {"zarno", false},
                                         {"1.21.4-Fabric-u1", false}}) {
    EXPECT_EQ(config::is_protected_zarno_instance(c.id), c.is_protected) << "'" << c.id << "'";
  }
}

TEST(ProtectedInstance, TheFolderTestReadsTheIdTheFolderIsNamedAfter) {
  struct Case {
    std::string id;
    bool is_protected;
  };
  // Unlike the id predicate, this one treats empty and blank ids as protected, which fits
  // instance_dir mapping them to the "default" folder. It also accepts ":", "/" and "\" as
  // separators, so ids that fold to the same folder name are caught.
  for (const Case& c : std::vector<Case>{{"26.2-Sodium-zarno-pack-default", true},
                                         {"26.2-Sodium-zarno-pack_default", true},
                                         {"26.2:Sodium:zarno:pack:default", true},
                                         {"26.2/Sodium\\zarno-pack:default", true},
                                         {"zarno-pack", true},
                                         {"", true},
                                         {"   ", true},
                                         {"1.21.4-TexturePack", true},
                                         {"default-1.20", false},
                                         {"zarno", false},
                                         {"1.21.4-Fabric-u1", false}}) {
    EXPECT_EQ(config::is_protected_instance_folder(c.id), c.is_protected) << "'" << c.id << "'";
  }
}

}  // namespace
