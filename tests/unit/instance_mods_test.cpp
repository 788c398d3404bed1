// The mods of an instance and its resource and shader packs on a private data root.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "commands/instance_assets.h"
#include "commands/instance_mods.h"
#include "common/text.h"
#include "core/config.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testkit::read_file;
using testkit::write_file;
using Names = std::vector<std::string>;

// The fixture's instance id. config::instance_dir maps it to a folder below the test's private
// home.
constexpr const char* kInstance = "1.21.4-Fabric-mine";

// home_ gives each test its own home and data root, so config paths and all_files see only what
// that test writes.
class InstanceMods : public ::testing::Test {
 protected:
  fs::path instance() const { return config::instance_dir(kInstance); }
  fs::path mods() const { return instance() / "mods"; }
  // These paths lie in the home folder but outside the instance, and stand for files a user picks
  // or drops in.
  fs::path outside(const std::string& name) const { return home_.home() / name; }
  Json list() const { return commands::handle_get_installed_mods(kInstance); }
  // Every file below the home folder, so a write outside the mods folder shows.
  Names all_files() const {
    // Paths are made relative to the home and sorted, so a failure message lists them in a fixed
    // order.
    Names names;
    for (const auto& entry : fs::recursive_directory_iterator(home_.home())) {
      if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), home_.home()).string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  testkit::ScopedHome home_;
};

// The error answer shape that the failing commands below return.
Json failed(const std::string& error) { return Json{{"success", false}, {"error", error}}; }

TEST(SafeFilenameOnly, KeepsTheLastComponentOfAWindowsOrPosixPath) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"a.jar", "a.jar"},
      {"C:\\x\\y\\a.jar", "a.jar"},
      {"x/a.jar", "a.jar"},
      {"a.jar/.", "a.jar"},
      {"..\\..\\x.jar", "x.jar"},
      {"../x.jar", "x.jar"},
      {"C:x.jar", "x.jar"},
      {"a\\b.jar", "b.jar"},
      {"\\\\server\\share\\Mod Name (1).JAR", "Mod Name (1).JAR"},
      {"a..b.jar", std::nullopt},
      {"..", std::nullopt},
      {"x/..", std::nullopt},
      {"C:", std::nullopt},
      {"C:\\", std::nullopt},
      {"/", std::nullopt},
      {"", std::nullopt},
      {std::string("a\0.jar", 6), std::nullopt},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(commands::safe_filename_only(input), expected) << input;
  }
}

// Listing a missing folder gives an empty array and must not create the folder. Names sort by
// byte, so the dot and capitals come first. The .jar and .disabled suffixes match in any case,
// notes.txt is left out, and a directory named folder.jar is listed too.
TEST_F(InstanceMods, ListsJarAndDisabledNamesInByteOrderWithoutCreatingTheFolder) {
  EXPECT_EQ(list(), Json::array());
  EXPECT_FALSE(fs::exists(mods()));
  for (const char* name : {"b.jar", "Sodium.JAR", "x.jar.DISABLED", "a.jar", "notes.txt", "Z.jar", ".jar"}) {
    write_file(mods() / name, "x");
  }
  fs::create_directories(mods() / "folder.jar");
  EXPECT_EQ(list(), Json(Names{".jar", "Sodium.JAR", "Z.jar", "a.jar", "b.jar", "folder.jar", "x.jar.DISABLED"}));
}

// The count is 2. Mod.Jar overwrites the installed copy and old.jar.disabled is copied.
// readme.txt, the directory dir.jar and the missing path are skipped without failing the call.
TEST_F(InstanceMods, DropCopiesJarsByPathAndSkipsTheRest) {
  write_file(outside("Mod.Jar"), "new mod");
  write_file(outside("old.jar.disabled"), "off");
  write_file(outside("readme.txt"), "text");
  fs::create_directories(outside("dir.jar"));
  write_file(mods() / "Mod.Jar", "installed copy");
  const std::vector<std::string> paths = {outside("Mod.Jar").string(), outside("old.jar.disabled").string(),
                                          outside("readme.txt").string(), outside("dir.jar").string(),
                                          outside("missing.jar").string()};
  EXPECT_EQ(commands::handle_install_dropped_mods(kInstance, paths), (Json{{"success", true}, {"copiedCount", 2}}));
  EXPECT_EQ(read_file(mods() / "Mod.Jar"), "new mod");
  EXPECT_EQ(read_file(mods() / "old.jar.disabled"), "off");
  EXPECT_EQ(list(), Json(Names{"Mod.Jar", "old.jar.disabled"}));
}

// Neither path exists on this machine, yet the call succeeds with a count of 0 and the mods folder
// is created.
TEST_F(InstanceMods, DropWithNothingUsableStillSucceedsAndCreatesTheFolder) {
  EXPECT_EQ(commands::handle_install_dropped_mods(kInstance, {"C:\\Downloads\\Mod.Jar", ""}),
            (Json{{"success", true}, {"copiedCount", 0}}));
  EXPECT_TRUE(fs::is_directory(mods()));
}

TEST_F(InstanceMods, DroppedDataIsWrittenByteForByteUnderItsSafeName) {
  std::string big(1024 * 1024 + 17, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 131) % 256);
  const std::string encoded = text::base64_encode(big);
  const std::vector<Json> items = {
      {{"name", "Mod.JAR"}, {"dataBase64", encoded}},
      {{"name", "Mod.jar.disabled"}, {"dataBase64", text::base64_encode("off")}},
      {{"name", "sub\\Nested.jar"}, {"dataBase64", text::base64_encode("nested")}},
      {{"name", "evil..jar"}, {"dataBase64", encoded}},
      {{"name", "../../escape.jar"}, {"dataBase64", text::base64_encode("kept inside")}},
      {{"name", "notes.txt"}, {"dataBase64", encoded}},
      {{"name", "broken.jar"}, {"dataBase64", "not base64!"}},
      {{"name", 7}, {"dataBase64", encoded}},
      "not an object",
  };
  EXPECT_EQ(commands::handle_install_dropped_mods_data(kInstance, items),
            (Json{{"success", true}, {"copiedCount", 4}}));
  EXPECT_EQ(read_file(mods() / "Mod.JAR"), big);
  EXPECT_EQ(read_file(mods() / "Nested.jar"), "nested");
  EXPECT_EQ(read_file(mods() / "escape.jar"), "kept inside");
  EXPECT_EQ(list(), Json(Names{"Mod.JAR", "Mod.jar.disabled", "Nested.jar", "escape.jar"}));
}

TEST_F(InstanceMods, HostileNamesNeverReachOutsideTheModsFolder) {
  write_file(mods() / "x.jar", "mod");
  write_file(instance() / "keep.jar", "instance file");
  // These names are refused outright, so delete and toggle both answer with the invalid-name error
  // before touching the disk.
  for (const std::string& name : {std::string(".."), std::string("a..b.jar"), std::string("C:"), std::string(),
                                  std::string("x.jar\0.txt", 10)}) {
    EXPECT_EQ(commands::handle_delete_mod(kInstance, name), failed("Geçersiz dosya adı")) << name;
    EXPECT_EQ(commands::handle_toggle_mod_state(kInstance, name, false), failed("Geçersiz dosya adı")) << name;
  }
  // Reduced to a bare name, which the mods folder does not hold.
  for (const char* name : {"../keep.jar", "C:keep.jar", "a\\keep.jar"}) {
    EXPECT_EQ(commands::handle_delete_mod(kInstance, name), failed("Dosya bulunamadı")) << name;
    EXPECT_EQ(commands::handle_toggle_mod_state(kInstance, name, false), failed("Mod dosyası bulunamadı")) << name;
  }
  std::vector<Json> items;
  // Three of these names reduce to outside.jar and all land on the same file in mods. The bare
  // ".." is refused.
  for (const char* name : {"../../../outside.jar", "C:..\\outside.jar", "..", "/etc/outside.jar"}) {
    items.push_back({{"name", name}, {"dataBase64", text::base64_encode("x")}});
  }
  commands::handle_install_dropped_mods_data(kInstance, items);
  EXPECT_EQ(list(), Json(Names{"outside.jar", "x.jar"}));
  EXPECT_EQ(read_file(instance() / "keep.jar"), "instance file");
  // Exactly three files exist in the whole home: mods/x.jar, the instance's keep.jar and the
  // single mods/outside.jar.
  EXPECT_EQ(all_files().size(), 3u) << testing::PrintToString(all_files());
}

// Disabling appends ".disabled", and disabling an already disabled file is a no-op that still
// succeeds. Enabling strips only the exact lower-case suffix, so x.jar.DISABLED keeps its name and
// still reports success.
TEST_F(InstanceMods, ToggleRenamesBothWaysWithTheExactLowerCaseSuffix) {
  write_file(mods() / "a.jar", "a");
  write_file(mods() / "x.jar.DISABLED", "x");
  using commands::handle_toggle_mod_state;
  EXPECT_EQ(handle_toggle_mod_state(kInstance, "a.jar", false), (Json{{"success", true}, {"newFilename", "a.jar.disabled"}}));
  EXPECT_EQ(handle_toggle_mod_state(kInstance, "a.jar.disabled", false),
            (Json{{"success", true}, {"newFilename", "a.jar.disabled"}}));
  EXPECT_EQ(handle_toggle_mod_state(kInstance, "a.jar.disabled", true), (Json{{"success", true}, {"newFilename", "a.jar"}}));
  EXPECT_EQ(handle_toggle_mod_state(kInstance, "x.jar.DISABLED", true),
            (Json{{"success", true}, {"newFilename", "x.jar.DISABLED"}}));
  EXPECT_EQ(handle_toggle_mod_state(kInstance, "missing.jar", true), failed("Mod dosyası bulunamadı"));
  EXPECT_EQ(list(), Json(Names{"a.jar", "x.jar.DISABLED"}));
  EXPECT_EQ(read_file(mods() / "a.jar"), "a");
}

// A directory with a .jar name counts as not found and is left in place.
TEST_F(InstanceMods, DeleteRemovesOnlyARegularFile) {
  write_file(mods() / "a.jar", "a");
  fs::create_directories(mods() / "folder.jar");
  EXPECT_EQ(commands::handle_delete_mod(kInstance, "a.jar"), (Json{{"success", true}}));
  EXPECT_EQ(commands::handle_delete_mod(kInstance, "a.jar"), failed("Dosya bulunamadı"));
  EXPECT_EQ(commands::handle_delete_mod(kInstance, "folder.jar"), failed("Dosya bulunamadı"));
  EXPECT_TRUE(fs::is_directory(mods() / "folder.jar"));
}

// The chooser is passed in as a callable, which stands in for the file dialog. An empty choice
// answers canceled rather than a count of 0.
TEST_F(InstanceMods, TheDialogCopiesWhatWasChosenAndAnswersACancel) {
  write_file(outside("picked.jar"), "picked");
  auto chosen = [&] { return std::vector<fs::path>{outside("picked.jar")}; };
  EXPECT_EQ(commands::handle_add_mods_dialog(kInstance, chosen), (Json{{"success", true}, {"copiedCount", 1}}));
  EXPECT_EQ(read_file(mods() / "picked.jar"), "picked");
  auto nothing = [] { return std::vector<fs::path>{}; };
  EXPECT_EQ(commands::handle_add_mods_dialog(kInstance, nothing), (Json{{"success", false}, {"canceled", true}}));
}

// Listing works on the pack, but every change is refused before the chooser runs (asked stays
// false) and before anything is written. That is why the home ends with only sodium.jar and
// extra.jar, and no "default" instance folder.
TEST_F(InstanceMods, TheProtectedPackListsButRefusesEveryChangeWithoutTouchingTheDisk) {
  const std::string pack = "26.2-Sodium-zarno-pack-default";
  const fs::path pack_mods = config::instance_dir(pack) / "mods";
  write_file(pack_mods / "sodium.jar", "core");
  write_file(outside("extra.jar"), "extra");
  bool asked = false;
  auto chooser = [&] {
    asked = true;
    return std::vector<fs::path>{outside("extra.jar")};
  };
  const Json refused_add = failed("Zarno Pack korumalı sürümdür; ekstra mod eklenemez.");
  EXPECT_EQ(commands::handle_get_installed_mods(pack), Json(Names{"sodium.jar"}));
  // Ids spelled differently that lead to the pack's folder (or to "default") are the pack too.
  for (const std::string& id : {pack, std::string("default"), std::string("26.2-Sodium-zarno-pack_default"),
                                std::string("26.2:Sodium:zarno:pack:default"), std::string("  ")}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(commands::handle_add_mods_dialog(id, chooser), refused_add);
    EXPECT_EQ(commands::handle_install_dropped_mods(id, {outside("extra.jar").string()}), refused_add);
    EXPECT_EQ(commands::handle_install_dropped_mods_data(id, {{{"name", "e.jar"}, {"dataBase64", ""}}}), refused_add);
    EXPECT_EQ(commands::handle_delete_mod(id, "sodium.jar"), failed("Zarno Pack korumalı sürümdür; mod silinemez."));
    EXPECT_EQ(commands::handle_toggle_mod_state(id, "sodium.jar", false),
              failed("Zarno Pack korumalı sürümdür; mod durumu değiştirilemez."));
  }
  EXPECT_FALSE(asked);
  EXPECT_EQ(read_file(pack_mods / "sodium.jar"), "core");
  EXPECT_FALSE(fs::exists(config::instance_dir("default")));
  EXPECT_EQ(all_files().size(), 2u);
}

// The pack check reads the game version and the edition flag from the version id.
class ProtectedPackCheck : public InstanceMods {
 protected:
  // touch writes a one-byte file and creates its parent folders via write_file.
  void touch(const fs::path& path) const { write_file(path, "x"); }
  // The per-version core folder below the data root. It is reported as zarno-core/<version>/... in
  // foreignMods.
  fs::path core(const std::string& version) const { return home_.data_root() / "zarno-core" / version; }
};

// The blank id is checked as the 26.2 edition pack. OptiFine in its mods folder and modmenu in its
// core folder are reported, while the sodium jar in core is accepted.
TEST_F(ProtectedPackCheck, ABlankIdChecksTheEditionProfile) {
  touch(config::instance_dir("26.2-Sodium-zarno-pack-default") / "mods" / "OptiFine.jar");
  touch(core("26.2") / "sodium-fabric-0.7.jar");
  touch(core("26.2") / "modmenu-13.jar");  // a client mod is foreign in the edition's core folder
  EXPECT_EQ(commands::handle_check_zarno_pack_mods("  "),
            (Json{{"blocked", true}, {"foreignMods", {"mods/OptiFine.jar", "zarno-core/26.2/modmenu-13.jar"}}}));
}

// For a classic version, a sodium jar in mods and modmenu in core both pass. Adding an OptiFine
// jar then blocks, and only that jar is reported.
TEST_F(ProtectedPackCheck, AClassicVersionAdmitsTheClientModsAndReportsAForeignJar) {
  const fs::path plain_mods = config::instance_dir("1.21.4-Vanilla") / "mods";
  touch(plain_mods / "sodium-fabric-0.6.jar");
  touch(core("1.21.4") / "modmenu-13.jar");
  EXPECT_EQ(commands::handle_check_zarno_pack_mods("1.21.4-Vanilla"), (Json{{"blocked", false}, {"foreignMods", Json::array()}}));
  touch(plain_mods / "OptiFine_1.21.4.jar");
  EXPECT_EQ(commands::handle_check_zarno_pack_mods("1.21.4-Vanilla"),
            (Json{{"blocked", true}, {"foreignMods", {"mods/OptiFine_1.21.4.jar"}}}));
}

// "Sodium-26.2" does not start with a digit, so the 26.2 core folder is checked. "1.20.1" is
// checked against its own version's folder.
TEST_F(ProtectedPackCheck, AnIdWithoutALeadingDigitFallsBackToTheEditionVersion) {
  touch(core("26.2") / "foreign.jar");
  touch(core("1.20.1") / "foreign.jar");
  EXPECT_EQ(commands::handle_check_zarno_pack_mods("Sodium-26.2")["foreignMods"], Json({"zarno-core/26.2/foreign.jar"}));
  EXPECT_EQ(commands::handle_check_zarno_pack_mods("1.20.1")["foreignMods"], Json({"zarno-core/1.20.1/foreign.jar"}));
}

class InstanceAssets : public InstanceMods {
 protected:
  // assets lists the fixture instance's folder for the given page type.
  Json assets(const std::string& type) const { return commands::handle_get_instance_assets(kInstance, type); }
};

// The type is trimmed and matched without regard to case. Shader spellings map to shaderpacks and
// pack spellings to resourcepacks. Anything else, including empty and texturepack, maps to mods.
TEST(ResolveAssetFolder, MapsThePageTypes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Shader", "shaderpacks"}, {"  shaders\t", "shaderpacks"}, {"SHADERPACK", "shaderpacks"},
      {"shaderpacks", "shaderpacks"}, {"Pack", "resourcepacks"}, {"resourcepack", "resourcepacks"},
      {"resourcepacks", "resourcepacks"}, {"", "mods"}, {"mod", "mods"}, {"texturepack", "mods"}};
  for (const auto& [type, folder] : cases) EXPECT_EQ(commands::resolve_asset_folder(type), folder) << type;
}

// Pack listing admits .zip and .zip.disabled in any case, orders names without regard to case,
// follows a symlink to a file, and skips the directory d.zip. This differs from the mods listing,
// which sorts by byte and keeps folders. The mod type still lists only c.jar from the mods folder.
TEST_F(InstanceAssets, ListsPacksCaseInsensitivelyWithTheSwitchedOffOnes) {
  EXPECT_EQ(assets("resourcepack"), Json::array());
  EXPECT_FALSE(fs::exists(instance() / "resourcepacks"));
  for (const char* name : {"b.zip", "A.ZIP.disabled", "c.jar", "x.disabled", "a.zip", ".zip", "zip", "PACK.ZIP.Disabled"}) {
    write_file(instance() / "resourcepacks" / name, "x");
    write_file(instance() / "mods" / name, "x");
  }
  fs::create_directories(instance() / "resourcepacks" / "d.zip");
  fs::create_symlink(instance() / "resourcepacks" / "b.zip", instance() / "resourcepacks" / "link.zip");
  EXPECT_EQ(assets("pack"), Json(Names{".zip", "a.zip", "A.ZIP.disabled", "b.zip", "link.zip", "PACK.ZIP.Disabled"}));
  EXPECT_EQ(assets("mod"), Json(Names{"c.jar"}));
  EXPECT_EQ(assets("shader"), Json::array());
}

// Enabling an already enabled x.zip succeeds unchanged. Delete removes x.jar even though the
// shader listing would not show it.
TEST_F(InstanceAssets, DeleteAndToggleWorkInThePackFolderAndHandModsToTheModCommands) {
  const fs::path packs = instance() / "shaderpacks";
  write_file(packs / "x.zip", "x");
  write_file(packs / "x.jar", "j");
  using commands::handle_toggle_instance_asset;
  EXPECT_EQ(handle_toggle_instance_asset(kInstance, "shader", "x.zip", true), (Json{{"success", true}, {"newFilename", "x.zip"}}));
  EXPECT_EQ(handle_toggle_instance_asset(kInstance, "shader", "x.zip", false),
            (Json{{"success", true}, {"newFilename", "x.zip.disabled"}}));
  EXPECT_EQ(assets("shaders"), Json(Names{"x.zip.disabled"}));
  EXPECT_EQ(handle_toggle_instance_asset(kInstance, "shader", "gone.zip", false), failed("Dosya bulunamadı"));
  EXPECT_EQ(handle_toggle_instance_asset(kInstance, "shader", "a..zip", false), failed("Geçersiz dosya adı"));
  EXPECT_EQ(commands::handle_delete_instance_asset(kInstance, "shader", "x.jar"), (Json{{"success", true}}));
  EXPECT_EQ(commands::handle_delete_instance_asset(kInstance, "shader", "x.jar"), failed("Dosya bulunamadı"));
  EXPECT_EQ(commands::handle_delete_instance_asset(kInstance, "shader", ".."), failed("Geçersiz dosya adı"));

  // The mod type answers exactly as the mod commands, protected pack included.
  EXPECT_EQ(handle_toggle_instance_asset(kInstance, "mod", "gone.jar", false), failed("Mod dosyası bulunamadı"));
  // Through the mods type, the "default" pack gets the mod commands' protected-pack refusal, which
  // shows the call is handed to them.
  EXPECT_EQ(commands::handle_delete_instance_asset("default", "mods", "a.jar"),
            failed("Zarno Pack korumalı sürümdür; mod silinemez."));
  EXPECT_EQ(commands::handle_toggle_instance_asset("default", "", "a.jar", true),
            failed("Zarno Pack korumalı sürümdür; mod durumu değiştirilemez."));
}

}  // namespace
