/*
 * Exercises resolve_version, which reads versions/<id>/<id>.json under a data root, follows its
 * inheritsFrom chain and merges the files into one ResolvedVersion for a target platform. A
 * fixture copies prepared version folders into a temporary root, and each test can write more
 * files before resolving. The tests expect either a resolved result or an exact error text. They
 * cover per-platform library lists, how scalars, arguments and the client jar merge, cycles and
 * chain length, and refusal of identifiers that leave their directory. The rule, maven path,
 * deduplication key and argument item helpers are tested directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/version.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using platform::linux_x64;
using platform::windows_x64;
using version::ResolvedLibrary;
using version::ResolvedVersion;
using version::resolve_version;

// A data root holding the fixture versions, plus versions written by the test.
class VersionRoot : public ::testing::Test {
 protected:
  // Members are initialized before the constructor body, so dir_ already exists when the copy
  // runs. Each test gets its own copy of the fixture versions, so files written by one test do not
  // reach another.
  VersionRoot() { fs::copy(testkit::fixture_path("versions"), dir_ / "versions", fs::copy_options::recursive); }

  // Writes the same versions/<id>/<id>.json layout the resolver reads, as the padded-parent error
  // path in ChainEndsAndReadFailures shows.
  void write_version(const std::string& id, const std::string& json) {
    testkit::write_file(dir_ / "versions" / id / (id + ".json"), json);
  }

  // On failure this records a non-fatal test failure with the message and returns an empty
  // ResolvedVersion. The caller's later checks then fail on empty fields instead of touching a
  // missing value.
  ResolvedVersion resolve(const std::string& id, const platform::Target& target = windows_x64()) {
    auto result = resolve_version(dir_.path(), id, target);
    EXPECT_TRUE(result.ok()) << result.error();
    return result.ok() ? result.value() : ResolvedVersion{};
  }

  // If resolution unexpectedly succeeds, the failure is recorded and an empty string is returned,
  // which matches none of the expected messages.
  std::string resolve_error(const std::string& id, const platform::Target& target = windows_x64()) {
    auto result = resolve_version(dir_.path(), id, target);
    EXPECT_FALSE(result.ok());
    return result.ok() ? "" : result.error();
  }

  testkit::TempDir dir_;
};

// Prefixing native entries with "native " lets one vector comparison check order, filtering and
// the native flag together.
std::vector<std::string> library_paths_of(const ResolvedVersion& v) {
  std::vector<std::string> out;
  for (const ResolvedLibrary& lib : v.libraries) out.push_back((lib.is_native ? "native " : "") + lib.path);
  return out;
}

// Returns the first library whose coordinate name matches exactly. Throwing turns a missing
// library into a test error instead of leaving nothing to return.
const ResolvedLibrary& library_named(const ResolvedVersion& v, const std::string& name) {
  for (const ResolvedLibrary& lib : v.libraries) {
    if (lib.name == name) return lib;
  }
  throw std::runtime_error("no library " + name);
}

// Game arguments the 1.20.1 fixture yields on both targets; the loader profile appends its own
// flag to this list.
const std::vector<std::string> kVanillaGameArgs = {
    "--username", "${auth_player_name}", "--version",    "${version_name}",  "--gameDir",     "${game_directory}",
    "--assetsDir", "${assets_root}",     "--assetIndex", "${assets_index_name}", "--accessToken", "${auth_access_token}"};
// Jvm arguments shared by both targets; on Windows, kHeapDump comes before them, as
// PlainVersionOnWindows builds.
const std::vector<std::string> kVanillaJvmTail = {"-Djava.library.path=${natives_directory}", "-cp", "${classpath}"};
const std::string kHeapDump =
    "-XX:HeapDumpPath=MojangTricksIntelDriversForPerformance_javaw.exe_minecraft.exe.heapdump";

TEST_F(VersionRoot, PlainVersionOnWindows) {
  ResolvedVersion v = resolve("1.20.1");
  EXPECT_EQ(v.id, "1.20.1");  // not the file's own "id"
  EXPECT_EQ(v.jar, "1.20.1");
  EXPECT_EQ(v.main_class, "net.minecraft.client.main.Main");
  EXPECT_EQ(v.assets, "5");
  EXPECT_EQ(v.asset_index->id, "5");
  EXPECT_EQ(v.java_major, 17u);
  EXPECT_EQ(v.logging->argument, "-Dlog4j.configurationFile=${path}");
  EXPECT_EQ(v.logging->file->id, "client-1.12.xml");
  EXPECT_EQ(v.client_download->sha1, "0c3ec587af28e5a785c0b4a7b8a30f9a8f78f838");
  // The fixture's libraries keep file order, and the natives jar kept is the one for the target's
  // operating system.
  EXPECT_EQ(library_paths_of(v), (std::vector<std::string>{
                             "com/mojang/logging/1.1.1/logging-1.1.1.jar",
                             "org/ow2/asm/asm/9.3/asm-9.3.jar",
                             "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1.jar",
                             "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-windows.jar",
                         }));
  EXPECT_EQ(v.game_args, kVanillaGameArgs);
  std::vector<std::string> jvm = {kHeapDump};
  jvm.insert(jvm.end(), kVanillaJvmTail.begin(), kVanillaJvmTail.end());
  EXPECT_EQ(v.jvm_args, jvm);
  // has_jvm_args records that the chain supplied a jvm list at all. It is false for the legacy
  // 1.8.9 file, and true for jvm-dropped even though that list ends up empty.
  EXPECT_TRUE(v.has_jvm_args);
}

TEST_F(VersionRoot, PlainVersionOnLinux) {
  ResolvedVersion v = resolve("1.20.1", linux_x64());
  EXPECT_EQ(library_paths_of(v), (std::vector<std::string>{
                             "com/mojang/logging/1.1.1/logging-1.1.1.jar",
                             "org/ow2/asm/asm/9.3/asm-9.3.jar",
                             "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1.jar",
                             "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-linux.jar",
                         }));
  // On Linux the jvm list is only the shared tail; kHeapDump appears for the Windows target alone.
  EXPECT_EQ(v.jvm_args, kVanillaJvmTail);
}

TEST_F(VersionRoot, LoaderProfileOverPlainVersion) {
  // The comparisons with &linux_x64() below rely on that call returning the same object each time,
  // since the loop keeps only addresses.
  for (const platform::Target* target : {&windows_x64(), &linux_x64()}) {
    ResolvedVersion v = resolve("fabric-loader-0.16.10-1.20.1", *target);
    EXPECT_EQ(v.id, "fabric-loader-0.16.10-1.20.1");
    EXPECT_EQ(v.main_class, "net.fabricmc.loader.impl.launch.knot.KnotClient");
    EXPECT_EQ(v.jar, "1.20.1");
    EXPECT_EQ(v.client_download->url, "https://piston-data.mojang.com/v1/objects/0c3e/client.jar");
    EXPECT_EQ(v.assets, "5");
    EXPECT_EQ(v.java_major, 17u);
    EXPECT_TRUE(v.logging.has_value());
    // The child's libraries come first, then the parent's. asm 9.7.1 from the child takes the
    // deduplication key that the parent's asm 9.3 would use, so 9.3 no longer appears.
    std::vector<std::string> expected = {
        "org/ow2/asm/asm/9.7.1/asm-9.7.1.jar",
        "net/fabricmc/sponge-mixin/0.15.4+mixin.0.8.7/sponge-mixin-0.15.4+mixin.0.8.7.jar",
        "net/fabricmc/intermediary/1.20.1/intermediary-1.20.1.jar",
        "net/fabricmc/fabric-loader/0.16.10/fabric-loader-0.16.10.jar",
        "com/mojang/logging/1.1.1/logging-1.1.1.jar",
        "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1.jar",
        std::string("org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-") + (target == &linux_x64() ? "linux" : "windows") +
            ".jar",
    };
    EXPECT_EQ(library_paths_of(v), expected);
    // With a base url and no download entry, the url is that base followed by the maven path, and
    // no sha1 is known.
    EXPECT_EQ(library_named(v, "org.ow2.asm:asm:9.7.1").url,
              "https://maven.fabricmc.net/org/ow2/asm/asm/9.7.1/asm-9.7.1.jar");
    EXPECT_FALSE(library_named(v, "org.ow2.asm:asm:9.7.1").sha1.has_value());
    EXPECT_EQ(library_named(v, "net.fabricmc:sponge-mixin:0.15.4+mixin.0.8.7").url,
              "https://maven.fabricmc.net/net/fabricmc/sponge-mixin/0.15.4+mixin.0.8.7/"
              "sponge-mixin-0.15.4+mixin.0.8.7.jar");
    // Parent game arguments come first and the child's flag follows.
    std::vector<std::string> game = kVanillaGameArgs;
    game.push_back("--fabric.flag");
    EXPECT_EQ(v.game_args, game);
    // The child's jvm item comes last. With the three-item tail the list has 4 entries on Linux,
    // and on Windows kHeapDump makes 5.
    EXPECT_EQ(v.jvm_args.back(), "-DFabricMcEmu= net.minecraft.client.main.Main ");
    EXPECT_EQ(v.jvm_args.size(), target == &linux_x64() ? 4u : 5u);
  }
}

TEST_F(VersionRoot, LegacyVersionWithNatives) {
  ResolvedVersion win = resolve("1.8.9");
  // A legacy file's argument string is split on spaces into separate items.
  EXPECT_EQ(win.game_args, (std::vector<std::string>{"--username", "${auth_player_name}", "--version",
                                                     "${version_name}", "--gameDir", "${game_directory}",
                                                     "--userProperties", "${user_properties}"}));
  // No file in this chain supplies a jvm list, so has_jvm_args is false and the list stays empty.
  EXPECT_FALSE(win.has_jvm_args);
  EXPECT_TRUE(win.jvm_args.empty());
  EXPECT_EQ(win.assets, "1.8");
  // A library can give a plain jar, a native jar, or both in that order, as twitch-platform does
  // on Windows. On Linux no native twitch entry appears, and the other natives switch to their
  // linux classifier.
  EXPECT_EQ(library_paths_of(win),
            (std::vector<std::string>{
                "native org/lwjgl/lwjgl/lwjgl-platform/2.9.4-nightly-20150209/"
                "lwjgl-platform-2.9.4-nightly-20150209-natives-windows.jar",
                "tv/twitch/twitch-platform/6.5/twitch-platform-6.5.jar",
                "native tv/twitch/twitch-platform/6.5/twitch-platform-6.5-natives-windows-64.jar",
                "native net/java/jinput/jinput-platform/2.0.5/jinput-platform-2.0.5-natives-windows-64.jar",
                "com/paulscode/librarylwjglopenal/20100824/librarylwjglopenal-20100824.jar",
            }));
  // A native entry's name is the coordinate with the chosen classifier appended, and it carries
  // the extract exclude list and that classifier's own sha1.
  const ResolvedLibrary& platform_natives =
      library_named(win, "org.lwjgl.lwjgl:lwjgl-platform:2.9.4-nightly-20150209:natives-windows");
  EXPECT_EQ(platform_natives.extract_exclude, std::vector<std::string>{"META-INF/"});
  EXPECT_EQ(platform_natives.sha1, "b84d5102b9dbfabfeb5e43c7e2828d98a7fc80e0");
  EXPECT_EQ(library_named(win, "net.java.jinput:jinput-platform:2.0.5:natives-windows-64").url,
            "https://repo.example/maven/net/java/jinput/jinput-platform/2.0.5/"
            "jinput-platform-2.0.5-natives-windows-64.jar");
  EXPECT_FALSE(library_named(win, "com.paulscode:librarylwjglopenal:20100824").url.has_value());

  ResolvedVersion lin = resolve("1.8.9", linux_x64());
  EXPECT_EQ(library_paths_of(lin),
            (std::vector<std::string>{
                "native org/lwjgl/lwjgl/lwjgl-platform/2.9.4-nightly-20150209/"
                "lwjgl-platform-2.9.4-nightly-20150209-natives-linux.jar",
                "tv/twitch/twitch-platform/6.5/twitch-platform-6.5.jar",
                "native net/java/jinput/jinput-platform/2.0.5/jinput-platform-2.0.5-natives-linux-64.jar",
                "com/paulscode/librarylwjglopenal/20100824/librarylwjglopenal-20100824.jar",
            }));
}

// cycle-a comes from the fixtures. A file naming itself as parent is the shortest cycle and gets
// the same message.
TEST_F(VersionRoot, CyclesAndChainLimit) {
  EXPECT_EQ(resolve_error("cycle-a"), "Döngüsel inheritsFrom algılandı: cycle-a");
  write_version("self", R"({"inheritsFrom": "self", "mainClass": "M"})");
  EXPECT_EQ(resolve_error("self"), "Döngüsel inheritsFrom algılandı: self");

  // chain-1 inherits from chain-2 ... up to chain-<n>, which has no parent.
  auto write_chain = [&](int n) {
    // For i below n each file names chain-(i+1) as parent. For example, n = 3 gives chain-1 ->
    // chain-2 -> chain-3, where chain-3 has no inheritsFrom. Each mainClass is M plus the file's
    // index, so the result shows which file supplied it.
    for (int i = 1; i <= n; ++i) {
      std::string parent = i < n ? R"(, "inheritsFrom": "chain-)" + std::to_string(i + 1) + "\"" : "";
      write_version("chain-" + std::to_string(i), R"({"mainClass": "M)" + std::to_string(i) + "\"" + parent + "}");
    }
  };
  // Eight files is still accepted. write_chain(9) rewrites the same first seven files, points
  // chain-8 at a new chain-9, and so makes the chain one file too long.
  write_chain(8);
  // M1 shows that the child's mainClass wins over every ancestor.
  EXPECT_EQ(resolve("chain-1").main_class, "M1");
  write_chain(9);
  EXPECT_EQ(resolve_error("chain-1"), "Sürüm zinciri çok uzun (8 dosyadan fazla): chain-1");
}

TEST_F(VersionRoot, ChainEndsAndReadFailures) {
  // A parent id made only of spaces counts as no parent. A padded id is used as it stands, so the
  // read fails on a path that keeps the spaces.
  write_version("blank-parent", R"({"inheritsFrom": "  ", "mainClass": "M"})");
  EXPECT_EQ(resolve("blank-parent").main_class, "M");
  write_version("padded-parent", R"({"inheritsFrom": " 1.20.1 ", "mainClass": "M"})");
  std::string padded = resolve_error("padded-parent");
  EXPECT_EQ(padded.rfind("Sürüm JSON okunamadı (", 0), 0u);
  EXPECT_NE(padded.find("/versions/ 1.20.1 / 1.20.1 .json): "), std::string::npos) << padded;

  write_version("broken", R"({"mainClass": 1})");
  // Parse errors name the version id and keep the reader's own message with its position.
  EXPECT_EQ(resolve_error("broken"),
            "Sürüm JSON ayrıştırılamadı (broken): invalid type: integer `1`, expected a string at line 1 column 16");
  // The byte 0xFF is not valid UTF-8. That file fails with the read-failure message rather than
  // the parse one.
  write_version("not-utf8", "{\"mainClass\": \"\xff\"}");
  EXPECT_NE(resolve_error("not-utf8").find("Sürüm JSON okunamadı"), std::string::npos);

  // An empty mainClass in the child still fails although the parent 1.20.1 has one.
  write_version("empty-main", R"({"inheritsFrom": "1.20.1", "mainClass": ""})");
  EXPECT_EQ(resolve_error("empty-main"), "empty-main için mainClass bulunamadı");
  // Ids containing a separator are refused with the invalid-id message.
  EXPECT_EQ(resolve_error("../1.20.1"), "Geçersiz sürüm kimliği: ../1.20.1");
  EXPECT_EQ(resolve_error("a/b"), "Geçersiz sürüm kimliği: a/b");
}

TEST_F(VersionRoot, ArgumentMergeDirections) {
  write_version("legacy-parent", R"({"mainClass": "M", "minecraftArguments": "--a 1",
                                    "arguments": {"jvm": ["-Dp"]}})");
  write_version("modern-parent", R"({"mainClass": "M", "arguments": {"game": ["--g"], "jvm": ["-Dq"]}})");
  write_version("legacy-over-modern", R"({"inheritsFrom": "modern-parent", "minecraftArguments": "--c 3"})");
  write_version("modern-over-legacy",
                R"({"inheritsFrom": "legacy-parent", "arguments": {"game": ["--d"], "jvm": ["-Dc"]}})");
  write_version("both", R"({"mainClass": "M", "minecraftArguments": "--e 5", "arguments": {"game": ["--f"]}})");
  write_version("jvm-dropped", R"({"mainClass": "M", "arguments": {"jvm": [{"rules": [{"action": "disallow"}],
                                  "value": "-Dx"}]}})");

  // A legacy argument string in the child replaces the whole game list, dropping the parent's --g,
  // while jvm still comes from the parent.
  EXPECT_EQ(resolve("legacy-over-modern").game_args, (std::vector<std::string>{"--c", "3"}));
  EXPECT_EQ(resolve("legacy-over-modern").jvm_args, std::vector<std::string>{"-Dq"});
  // A child's modern game list is appended after the parent's, and the parent's legacy string is
  // split into items first.
  EXPECT_EQ(resolve("modern-over-legacy").game_args, (std::vector<std::string>{"--a", "1", "--d"}));
  EXPECT_EQ(resolve("modern-over-legacy").jvm_args, (std::vector<std::string>{"-Dp", "-Dc"}));
  // Within one file both forms combine: the legacy string's items first, then the game list.
  EXPECT_EQ(resolve("both").game_args, (std::vector<std::string>{"--e", "5", "--f"}));
  ResolvedVersion dropped = resolve("jvm-dropped");
  // The only jvm item is disallowed by its rule, yet has_jvm_args stays true, so presence is
  // tracked apart from content.
  EXPECT_TRUE(dropped.jvm_args.empty());
  EXPECT_TRUE(dropped.has_jvm_args);
}

TEST_F(VersionRoot, ScalarMergeOrder) {
  write_version("root", R"({"mainClass": "M", "type": "old_beta", "assetIndex": {"id": "X", "url": "u"}})");
  write_version("assets-child", R"({"inheritsFrom": "root", "assets": "Y", "type": ""})");
  write_version("index-child", R"({"inheritsFrom": "root", "assetIndex": {"id": "Z", "url": "v"}})");
  write_version("bare", R"({"mainClass": "M"})");

  ResolvedVersion assets_child = resolve("assets-child");
  // assets follows the nearest assetIndex id, here the root's X, ahead of the child's own assets
  // text Y.
  EXPECT_EQ(assets_child.assets, "X");
  EXPECT_EQ(assets_child.version_type, "");  // an empty text still counts as given
  ResolvedVersion index_child = resolve("index-child");
  // The child's assetIndex replaces the root's whole record, id and url together.
  EXPECT_EQ(index_child.assets, "Z");
  EXPECT_EQ(index_child.asset_index->url, "v");
  EXPECT_EQ(index_child.version_type, "old_beta");
  ResolvedVersion bare = resolve("bare");
  // With nothing given anywhere in the chain, type defaults to release, assets to legacy and jar
  // to the version's own id.
  EXPECT_EQ(bare.version_type, "release");
  EXPECT_EQ(bare.assets, "legacy");
  EXPECT_EQ(bare.jar, "bare");
}

TEST_F(VersionRoot, ClientJarComesWithItsDownload) {
  write_version("own-jar", R"({"inheritsFrom": "1.20.1", "jar": "custom"})");
  // The parent 1.20.1 supplies the client download, so the jar is that file's id and the child's
  // custom name is not used.
  EXPECT_EQ(resolve("own-jar").jar, "1.20.1");
  // The child has its own download; a jar named further up must not split jar and download.
  write_version("jar-parent", R"({"mainClass": "M", "jar": "elsewhere"})");
  write_version("download-child", R"({"inheritsFrom": "jar-parent",
                                      "downloads": {"client": {"url": "https://x.example/c.jar"}}})");
  ResolvedVersion v = resolve("download-child");
  EXPECT_EQ(v.jar, "download-child");
  EXPECT_EQ(v.client_download->url, "https://x.example/c.jar");
  // Without any download the jar still follows the files' "jar".
  write_version("jar-child", R"({"inheritsFrom": "jar-parent"})");
  EXPECT_EQ(resolve("jar-child").jar, "elsewhere");
}

TEST_F(VersionRoot, DuplicateLibrariesKeepTheFirst) {
  write_version("dup", R"({"mainClass": "M", "libraries": [
      {"name": "g:a:1"}, {"name": "g:a:2"}, {"name": "g:a:1:natives-x"}, {"name": "g:b:1", "url": "https://r.example/"},
      {"name": "g:c:1", "natives": {"osx": "natives-osx"}}]})");
  ResolvedVersion v = resolve("dup");
  // g:a:2 has the same key as g:a:1 and is dropped, while the natives-x classifier has its own key
  // and stays. g:c:1 lists natives only for osx, so it gives no entry on the Windows target.
  EXPECT_EQ(library_paths_of(v), (std::vector<std::string>{"g/a/1/a-1.jar", "g/a/1/a-1-natives-x.jar", "g/b/1/b-1.jar"}));
  // The url is the base followed by the maven path.
  EXPECT_EQ(library_named(v, "g:b:1").url, "https://r.example/g/b/1/b-1.jar");
}

// The hostile-library fixture's path leaves the libraries root and is refused with its name and
// path. The other cases refuse the same for a coordinate made of .. parts, a jar id, an asset
// index id and an absolute logging file id.
TEST_F(VersionRoot, HostileNamesAreRefused) {
  EXPECT_EQ(resolve_error("hostile-library"), "Geçersiz kütüphane yolu (evil:escape:1.0): ../../../.bashrc");
  write_version("hostile-maven", R"({"mainClass": "M", "libraries": [{"name": "..:..:..", "url": "https://r/"}]})");
  EXPECT_NE(resolve_error("hostile-maven").find("Geçersiz kütüphane yolu (..:..:..)"), std::string::npos);
  write_version("hostile-jar", R"({"mainClass": "M", "jar": "../x"})");
  EXPECT_EQ(resolve_error("hostile-jar"), "Geçersiz sürüm kimliği: ../x");
  write_version("hostile-index", R"({"mainClass": "M", "assetIndex": {"id": "../../i", "url": "u"}})");
  EXPECT_EQ(resolve_error("hostile-index"), "Geçersiz varlık dizini kimliği: ../../i");
  write_version("hostile-log", R"({"mainClass": "M", "logging": {"client": {"argument": "a",
                                  "file": {"id": "/etc/passwd"}}}})");
  EXPECT_EQ(resolve_error("hostile-log"), "Geçersiz günlük yapılandırma adı: /etc/passwd");
}

// One rule list and whether it allows on each of the two targets.
struct RulesCase {
  const char* name;
  const char* rules;
  bool windows;
  bool linux;
};

class RuleLists : public ::testing::TestWithParam<RulesCase> {};

TEST_P(RuleLists, EvaluateForEachTarget) {
  auto rules = version::read_rule_list(Json::parse(GetParam().rules));
  ASSERT_TRUE(rules.ok()) << rules.error();
  EXPECT_EQ(version::rules_allow(*rules, windows_x64()), GetParam().windows);
  EXPECT_EQ(version::rules_allow(*rules, linux_x64()), GetParam().linux);
}

// An empty list allows. Otherwise the last matching rule decides, and no match means disallow, as
// AllowOsx shows. A feature condition matches only when the wanted value equals the target's, and
// is_demo_user counts as off. The x86 arch matches neither x64 target. Action and os names are
// case-sensitive, so "Allow" and "Windows" never allow.
INSTANTIATE_TEST_SUITE_P(
    Cases, RuleLists,
    ::testing::Values(
        RulesCase{"Empty", "[]", true, true},
        RulesCase{"AllowOsx", R"([{"action": "allow", "os": {"name": "osx"}}])", false, false},
        RulesCase{"AllowThenDisallowWindows",
                  R"([{"action": "allow"}, {"action": "disallow", "os": {"name": "windows"}}])", false, true},
        RulesCase{"DisallowThenAllow", R"([{"action": "disallow"}, {"action": "allow"}])", true, true},
        RulesCase{"FeatureTrue", R"([{"action": "allow", "features": {"is_demo_user": true}}])", false, false},
        RulesCase{"FeatureFalse", R"([{"action": "allow", "features": {"is_demo_user": false}}])", true, true},
        RulesCase{"ArchX86", R"([{"action": "allow", "os": {"arch": "x86"}}])", false, false},
        RulesCase{"ArchAmd64", R"([{"action": "allow", "os": {"name": "linux", "arch": "amd64"}}])", false, true},
        RulesCase{"CaseSensitive", R"([{"action": "Allow"}, {"action": "allow", "os": {"name": "Windows"}}])", false,
                  false}),
    [](const ::testing::TestParamInfo<RulesCase>& info) { return info.param.name; });

TEST(MavenPaths, Coordinates) {
  // Dots in the group become slashes, followed by artifact, version and artifact-version.jar.
  EXPECT_EQ(version::maven_to_path("a.b:c:1.0"), "a/b/c/1.0/c-1.0.jar");
  // A fourth part is a classifier appended after a dash, and the text after @ replaces the jar
  // extension.
  EXPECT_EQ(version::maven_to_path("a.b:c:1.0:x@zip"), "a/b/c/1.0/c-1.0-x.zip");
  // An empty classifier adds nothing, and parts after the fourth are ignored.
  EXPECT_EQ(version::maven_to_path("a.b:c:1.0::extra"), "a/b/c/1.0/c-1.0.jar");
  // With only group and artifact the path has no version folder: group/artifact plus the
  // extension.
  EXPECT_EQ(version::maven_to_path("a:b@zip"), "a/b.zip");
  EXPECT_EQ(version::maven_to_path("single"), "single.jar");
  // The given classifier replaces the coordinate's own, and the extension goes back to jar.
  EXPECT_EQ(version::maven_with_classifier_to_path("a.b:c:1.0:old@zip", "natives-linux"),
            "a/b/c/1.0/c-1.0-natives-linux.jar");
  // Without a version there is no classifier slot, so the classifier is ignored and @zip still
  // applies.
  EXPECT_EQ(version::maven_with_classifier_to_path("a:b@zip", "n"), "a/b.zip");
  // The key is kind, group, artifact and classifier, without version or extension, so two versions
  // of one artifact share a key.
  EXPECT_EQ(version::library_dedup_key("g.x:a:1.0:cls@zip", false), "jar:g.x:a:cls");
  // A native entry with no classifier still gets a trailing separator, leaving an empty last
  // field.
  EXPECT_EQ(version::library_dedup_key("g:a", true), "native:g:a:");
}

// Only strings produce arguments, whether as items or as string elements of a value array;
// numbers, booleans, null, bare arrays and objects without value or values give nothing. A present
// value hides values, so value 5 yields nothing. Rules that fail to read, or are not a list, leave
// the item allowed.
TEST(ArgumentItems, TextsValuesAndRules) {
  Json items = Json::parse(R"([
    "plain", 3, true, null, [], {}, ["nested"],
    {"value": ["v1", 2, "v2"]},
    {"values": "from-values"},
    {"value": 5, "values": "ignored"},
    {"rules": [{"action": "allow", "os": {"name": "linux"}}], "value": "linux-only"},
    {"rules": [{"os": {}}], "value": "bad-rules-ignored"},
    {"rules": "not-a-list", "value": "also-allowed"},
    {"other": 1}
  ])");
  // The parsed array is copied element by element into the vector<Json> that eval_argument_items
  // takes.
  std::vector<Json> list(items.begin(), items.end());
  EXPECT_EQ(version::eval_argument_items(list, windows_x64()),
            (std::vector<std::string>{"plain", "v1", "v2", "from-values", "bad-rules-ignored", "also-allowed"}));
  EXPECT_EQ(version::eval_argument_items(list, linux_x64()),
            (std::vector<std::string>{"plain", "v1", "v2", "from-values", "linux-only", "bad-rules-ignored",
                                      "also-allowed"}));
}

}  // namespace
