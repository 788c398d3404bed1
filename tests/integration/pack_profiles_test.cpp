/*
 * Tests Fabric loader resolution, Fabric profile files and the edition profiles built from them,
 * against a fake Fabric meta service with a primary host and a mirror.
 * resolve_fabric_loader_for_mc picks the first stable loader, tries the mirror when the primary
 * fails, and caches real answers but not the built-in defaults. ensure_fabric_profile downloads a
 * profile once and appends the base JVM flags. ensure_zarno_version_profile turns that profile
 * into an edition profile whose flags depend on the game version and the Java major version. The
 * last edition test checks that version::resolve_version can launch the result by inheriting from
 * a vanilla profile.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "common/json.h"
#include "core/config.h"
#include "core/debug_log.h"
#include "fakes/fabric_meta.h"
#include "game/version.h"
#include "launch/pack_profiles.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using fakes::FabricMeta;
using fakes::Reply;

// These names stand for the bool that selects the host in FabricMeta calls.
constexpr bool kPrimary = false;
constexpr bool kMirror = true;

// The flags the profile code adds after the downloaded profile's own JVM arguments. Tests compare
// whole vectors, so order matters.
const std::vector<std::string> kBaseFlags = {
    "-Dsodium.checks.issue899=false",  "-Dsodium.checks.issue1486=false", "-Dsodium.checks.issue2048=false",
    "-Dsodium.checks.issue2561=false", "-Dsodium.checks.issue2637=false", "-Dsodium.checks.issue2480=false",
    "-Djava.net.preferIPv4Stack=true",
};
// The JVM argument the fake's downloaded profile carries itself. It must come first, ahead of the
// added flags.
const std::string kFabricOwnFlag = "-DFabricMcEmu= net.minecraft.client.main.Main ";

Json read_json(const fs::path& file) { return Json::parse(testkit::read_file(file)); }

// Keeps only the plain string arguments and skips rule objects, so tests compare just the flag
// text.
std::vector<std::string> jvm_of(const Json& profile) {
  std::vector<std::string> out;
  for (const Json& item : profile["arguments"]["jvm"]) {
    if (item.is_string()) out.push_back(item.get<std::string>());
  }
  return out;
}

// The downloaded profile's own flag, the base flags, then these.
std::vector<std::string> expected_jvm(const std::vector<std::string>& tail) {
  std::vector<std::string> all = {kFabricOwnFlag};
  all.insert(all.end(), kBaseFlags.begin(), kBaseFlags.end());
  all.insert(all.end(), tail.begin(), tail.end());
  return all;
}

// root is declared after home, so it is set from the scoped home's data root after the home
// exists.
class FabricProfiles : public ::testing::Test {
 protected:
  testkit::ScopedHome home;
  FabricMeta meta;
  fs::path root = home.data_root();

  std::string debug_log() const { return testkit::read_file(debug_log::path()); }
  // Edition profiles live under versions/ in a folder whose name matches the file name.
  fs::path edition_file(const std::string& version) const {
    return root / "versions" / ("zarno-" + version) / ("zarno-" + version + ".json");
  }
};

// The primary's 500 sends the lookup to the mirror. The beta is skipped for the first stable
// entry, 0.16.14, and the input is trimmed. The second call is answered from the cache, which is
// why each host saw exactly one request.
TEST_F(FabricProfiles, LoaderFallsBackToTheMirrorAndIsCached) {
  meta.primary.on_get(meta.loader_list_path(kPrimary, "1.21.3"), Reply::status_only(500));
  meta.serve_loaders(kMirror, "1.21.3", {{"0.17.0-beta", false}, {"0.16.14", true}, {"0.16.13", true}});
  EXPECT_EQ(pack::resolve_fabric_loader_for_mc(" 1.21.3 "), "0.16.14");
  EXPECT_EQ(pack::resolve_fabric_loader_for_mc("1.21.3"), "0.16.14");
  EXPECT_EQ(meta.primary.total_count(), 1u);
  EXPECT_EQ(meta.mirror.total_count(), 1u);
}

// With the primary stopped and the mirror giving an empty list or HTML, the built-in defaults come
// back: 0.16.10 for 1.21.4 and 0.20.1 for 26.2. Once the mirror serves a real list, 0.20.4 wins,
// which shows the default was not cached.
TEST_F(FabricProfiles, NetworkDownGivesTheDefaultWithoutCachingIt) {
  meta.primary.stop();
  meta.mirror.on_get(meta.loader_list_path(kMirror, "1.21.4"), Reply::json(Json::array()));
  meta.mirror.on_get(meta.loader_list_path(kMirror, "26.2"), Reply::text("<html>busy</html>"));
  EXPECT_EQ(pack::resolve_fabric_loader_for_mc("1.21.4"), "0.16.10");
  EXPECT_EQ(pack::resolve_fabric_loader_for_mc("26.2"), "0.20.1");

  meta.serve_loaders(kMirror, "26.2", {{"0.20.4", true}});
  EXPECT_EQ(pack::resolve_fabric_loader_for_mc("26.2"), "0.20.4");
}

// With no stable entry, the first entry is taken, beta or not. A stable entry whose version is not
// a string is unusable, so the same first-entry rule picks 0.18.1.
TEST_F(FabricProfiles, LoaderListWithoutUsableStableEntryTakesTheFirst) {
  meta.serve_loaders(kPrimary, "1.20.1", {{"0.15.0-beta.2", false}, {"0.14.9-beta", false}});
  EXPECT_EQ(pack::resolve_fabric_loader_for_mc("1.20.1"), "0.15.0-beta.2");

  Json list = FabricMeta::loader_list({{"0.18.1", false}, {"ignored", true}});
  list[1]["loader"]["version"] = 18;
  meta.primary.on_get(meta.loader_list_path(kPrimary, "1.21.1"), Reply::json(list));
  EXPECT_EQ(pack::resolve_fabric_loader_for_mc("1.21.1"), "0.18.1");
}

// Loader names containing ".." or "/" from either host are rejected, which leaves the default.
// Both ensure functions refuse such names before writing, and no versions folder appears. The
// single primary request is the loader list.
TEST_F(FabricProfiles, UnsafeNamesNeverBecomeFolders) {
  meta.serve_loaders(kPrimary, "1.21.5", {{"../../evil", true}});
  meta.serve_loaders(kMirror, "1.21.5", {{"0.16.14/x", true}});
  EXPECT_EQ(pack::resolve_fabric_loader_for_mc("1.21.5"), "0.16.10");

  Result<std::string> refused = pack::ensure_fabric_profile(root, "1.21.5", "../../evil");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Geçersiz Fabric yükleyici sürümü: ../../evil");
  refused = pack::ensure_zarno_version_profile(root, "../26.2", "0.20.1", root / "zarno-core", 25);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Geçersiz oyun sürümü: ../26.2");
  EXPECT_FALSE(fs::exists(root / "versions"));
  EXPECT_EQ(meta.primary.total_count(), 1u);  // the loader list only
}

// The primary's 500 falls through to the mirror. The log line names the mirror's base address.
TEST_F(FabricProfiles, ProfileFromTheMirrorWhenThePrimaryFails) {
  meta.primary.on_get(meta.profile_path(kPrimary, "1.21.4", "0.16.10"), Reply::status_only(500));
  meta.serve_profile(kMirror, "1.21.4", "0.16.10");
  Result<Json> profile = pack::fetch_fabric_profile_json("1.21.4", "0.16.10");
  ASSERT_TRUE(profile.ok()) << profile.error();
  EXPECT_EQ((*profile)["id"], "fabric-loader-0.16.10-1.21.4");
  EXPECT_NE(debug_log().find("[Fabric] Downloaded profile from fallback mirror: "
                             "https://bmclapi2.bangbang93.com/fabric-meta/v2"),
            std::string::npos);
}

// Once both hosts fail, the error always describes the mirror's attempt: a profile missing
// mainClass, an HTTP status with its reason text, a parse failure, and a refused connection.
// rfind(…, 0) == 0 is a prefix test for texts whose tail comes from the parser or the network
// layer.
TEST_F(FabricProfiles, BothServicesFailingReportsTheMirrorsFailure) {
  const std::string mirror_url =
      std::string(FabricMeta::kMirrorBase) + "/versions/loader/1.21.4/0.16.10/profile/json";
  Json no_main_class = FabricMeta::profile("1.21.4", "0.16.10");
  no_main_class.erase("mainClass");
  meta.primary.on_get(meta.profile_path(kPrimary, "1.21.4", "0.16.10"), Reply::status_only(503));

  meta.mirror.on_get(meta.profile_path(kMirror, "1.21.4", "0.16.10"), Reply::json(no_main_class));
  EXPECT_EQ(pack::fetch_fabric_profile_json("1.21.4", "0.16.10").error(),
            "Geçersiz Fabric JSON yanıtı (" + mirror_url + ")");

  meta.mirror.on_get(meta.profile_path(kMirror, "1.21.4", "0.16.10"), Reply::status_only(404));
  EXPECT_EQ(pack::fetch_fabric_profile_json("1.21.4", "0.16.10").error(),
            "Fabric profil HTTP hatası (" + mirror_url + "): 404 Not Found");

  meta.mirror.on_get(meta.profile_path(kMirror, "1.21.4", "0.16.10"), Reply::text("{\"mainClass\": "));
  EXPECT_EQ(pack::fetch_fabric_profile_json("1.21.4", "0.16.10").error().rfind("Fabric profil JSON hatası: ", 0),
            0u);

  meta.mirror.stop();
  EXPECT_EQ(pack::fetch_fabric_profile_json("1.21.4", "0.16.10")
                .error()
                .rfind("Fabric profil indirilemedi (" + mirror_url + "): ", 0),
            0u);
}

// The id is built as "fabric-loader-<loader>-<game version>". Backdating the file two hours and
// checking the time is unchanged proves the second call neither rewrites the file nor downloads
// again.
TEST_F(FabricProfiles, FabricProfileIsDownloadedOnceAndFlagsAddedOnce) {
  meta.serve_profile(kPrimary, "1.21.4", "0.16.10");
  Result<std::string> id = pack::ensure_fabric_profile(root, "1.21.4", "0.16.10");
  ASSERT_TRUE(id.ok()) << id.error();
  EXPECT_EQ(*id, "fabric-loader-0.16.10-1.21.4");
  const fs::path file = root / "versions" / *id / (*id + ".json");
  const Json written = read_json(file);
  EXPECT_EQ(jvm_of(written), expected_jvm({}));
  EXPECT_EQ(written["libraries"], FabricMeta::profile("1.21.4", "0.16.10")["libraries"]);

  const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(2);
  fs::last_write_time(file, old_time);
  ASSERT_TRUE(pack::ensure_fabric_profile(root, "1.21.4", "0.16.10").ok());
  EXPECT_EQ(fs::last_write_time(file), old_time);
  EXPECT_EQ(read_json(file), written);
  EXPECT_EQ(meta.primary.total_count(), 1u);
}

// An unreadable existing profile is an error. It is not replaced by a fresh download, so no
// request is sent.
TEST_F(FabricProfiles, BrokenExistingProfileIsAnError) {
  testkit::write_file(root / "versions" / "fabric-loader-0.16.10-1.21.4" / "fabric-loader-0.16.10-1.21.4.json",
                      "{\"mainClass\": ");
  Result<std::string> failed = pack::ensure_fabric_profile(root, "1.21.4", "0.16.10");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().rfind("Fabric JSON geçersiz: ", 0), 0u);
  EXPECT_EQ(meta.primary.total_count(), 0u);
}

// The second call passes a different core folder, and the written profile points at the new one,
// so the modsFolder flag is rewritten. It is still rebuilt from the installed Fabric profile
// without a second request. The id is formed from the version, it inherits from the vanilla
// version, and it carries the locked flag, the mods folder, compact headers (Java 25 on 26.2) and
// string deduplication.
TEST_F(FabricProfiles, EditionProfileReplacesTheModsFolderAndAddsJava25Flags) {
  meta.serve_profile(kPrimary, "26.2", "0.20.1");
  const fs::path core = root / "zarno-core" / "26.2";
  ASSERT_TRUE(pack::ensure_zarno_version_profile(root, "26.2", "0.20.1", root / "old-core", 25).ok());
  Result<std::string> id = pack::ensure_zarno_version_profile(root, "26.2", "0.20.1", core, 25);
  ASSERT_TRUE(id.ok()) << id.error();
  EXPECT_EQ(*id, "zarno-26.2");

  const Json profile = read_json(edition_file("26.2"));
  EXPECT_EQ(profile["id"], "zarno-26.2");
  EXPECT_EQ(profile["inheritsFrom"], "26.2");
  EXPECT_EQ(profile["type"], "release");
  EXPECT_EQ(jvm_of(profile), expected_jvm({"-Dzarno.pack.locked=true", "-Dfabric.modsFolder=" + core.string(),
                                           "-XX:+UseCompactObjectHeaders", "-XX:+UseStringDeduplication"}));
  EXPECT_EQ(meta.primary.total_count(), 1u);  // rebuilt from its own file afterwards
  EXPECT_TRUE(pack::has_valid_zarno_profile(root, "26.2"));

  // A minimal vanilla profile for 26.2. resolve_version takes the Fabric main class and JVM
  // arguments from the edition, and the jar and Java major from the parent.
  testkit::write_file(root / "versions" / "26.2" / "26.2.json",
                      R"({"id": "26.2", "mainClass": "net.minecraft.client.main.Main", "type": "release",
                          "downloads": {"client": {"sha1": "0123456789abcdef0123456789abcdef01234567",
                                                   "size": 1, "url": "https://piston-data.mojang.com/c.jar"}},
                          "javaVersion": {"majorVersion": 25}})");
  Result<version::ResolvedVersion> resolved = version::resolve_version(root, "zarno-26.2");
  ASSERT_TRUE(resolved.ok()) << resolved.error();
  EXPECT_EQ(resolved->main_class, "net.fabricmc.loader.impl.launch.knot.KnotClient");
  EXPECT_EQ(resolved->jar, "26.2");
  EXPECT_EQ(resolved->java_major, 25u);
  EXPECT_EQ(resolved->jvm_args, jvm_of(profile));
}

// The later call with Java 21 drops compact headers from the rewritten file. Version 1.21.4 gets
// neither compact headers nor string deduplication, even with Java 25.
TEST_F(FabricProfiles, CompactHeadersOnlyForJava25AndNeverForLegacyVersions) {
  meta.serve_profile(kPrimary, "26.2", "0.20.1");
  const fs::path core = root / "zarno-core" / "26.2";
  ASSERT_TRUE(pack::ensure_zarno_version_profile(root, "26.2", "0.20.1", core, 25).ok());
  ASSERT_TRUE(pack::ensure_zarno_version_profile(root, "26.2", "0.20.1", core, 21).ok());
  EXPECT_EQ(jvm_of(read_json(edition_file("26.2"))),
            expected_jvm({"-Dzarno.pack.locked=true", "-Dfabric.modsFolder=" + core.string(),
                          "-XX:+UseStringDeduplication"}));

  meta.serve_profile(kPrimary, "1.21.4", "0.16.10");
  ASSERT_TRUE(pack::ensure_zarno_version_profile(root, "1.21.4", "0.16.10", core, 25).ok());
  EXPECT_EQ(jvm_of(read_json(edition_file("1.21.4"))),
            expected_jvm({"-Dzarno.pack.locked=true", "-Dfabric.modsFolder=" + core.string()}));
}

// The second call finds the file already correct and writes nothing, so the "Prepared" line
// appears exactly once. The search after the first hit must come up empty.
TEST_F(FabricProfiles, EditionIsBuiltFromTheInstalledFabricProfileAndLoggedOnlyWhenWritten) {
  meta.serve_profile(kPrimary, "26.2", "0.20.1");
  ASSERT_TRUE(pack::ensure_fabric_profile(root, "26.2", "0.20.1").ok());
  const fs::path core = root / "zarno-core" / "26.2";
  ASSERT_TRUE(pack::ensure_zarno_version_profile(root, "26.2", "0.20.1", core, 25).ok());
  ASSERT_TRUE(pack::ensure_zarno_version_profile(root, "26.2", "0.20.1", core, 25).ok());
  EXPECT_EQ(meta.primary.total_count(), 1u);
  const std::string log = debug_log();
  const std::string line = "[ZarnoVersion] Prepared custom version profile: zarno-26.2";
  ASSERT_NE(log.find(line), std::string::npos);
  EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos);
}

// An existing edition file without mainClass is treated as unusable and built again, which costs
// one download.
TEST_F(FabricProfiles, EditionFileWithoutMainClassIsFetchedAgain) {
  testkit::write_file(edition_file("26.2"), R"({"id": "zarno-26.2"})");
  meta.serve_profile(kPrimary, "26.2", "0.20.1");
  ASSERT_TRUE(pack::ensure_zarno_version_profile(root, "26.2", "0.20.1", root / "core", 25).ok());
  EXPECT_EQ(read_json(edition_file("26.2"))["mainClass"], "net.fabricmc.loader.impl.launch.knot.KnotClient");
  EXPECT_EQ(meta.primary.total_count(), 1u);
}

}  // namespace
