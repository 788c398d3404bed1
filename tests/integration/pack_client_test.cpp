/*
 * Tests the client pack installer and the single-mod fetch against the fake Modrinth server. The
 * ClientPack fixture publishes lists of slug and file pairs, runs the installer for a version and
 * an instance, and collects each status callback in statuses. For the year-numbered version
 * "26.2", the tests expect a core folder under the data root with a sealed core jar and the listed
 * mods, while the instance's public mods folder is removed. For "1.21.4", the tests expect the
 * client jar and the mods inside the instance, with a download cache shared between instances.
 * ensure() drives the single-mod fetch through its present-file, cache, download and rejection
 * paths.
 */
#include <gtest/gtest.h>

#include <set>

#include "common/digest.h"
#include "core/assets.h"
#include "core/config.h"
#include "core/debug_log.h"
#include "fakes/modrinth_fake.h"
#include "launch/pack_client.h"
#include "support/raw_zip.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using fakes::ModrinthFile;
using fakes::Reply;
using testkit::read_file;
using testkit::tiny_jar;
using testkit::write_file;
using Names = std::set<std::string>;

// Mods published for "26.2". Every file name listed here is expected in the core folder after
// install, and the list's size (7) is also the expected number of status lines.
const std::vector<std::pair<std::string, std::string>> kCoreMods = {
    {"fabric-api", "fabric-api-0.130.0+26.2.jar"}, {"sodium", "sodium-fabric-0.7.0+mc26.2.jar"},
    {"iris", "iris-fabric-1.9.0+mc26.2.jar"},      {"lithium", "lithium-fabric-0.16.0+mc26.2.jar"},
    {"ferrite-core", "ferritecore-8.0.0-fabric.jar"}, {"entityculling", "entityculling-fabric-1.8.0-mc26.2.jar"},
    {"krypton", "krypton-0.3.0.jar"}};

// Mods published for "1.21.4". The install expects these five names in the instance's mods folder.
const std::vector<std::pair<std::string, std::string>> kClientMods = {
    {"fabric-api", "fabric-api-0.119.2+1.21.4.jar"}, {"sodium", "sodium-fabric-0.6.13+mc1.21.4.jar"},
    {"iris", "iris-fabric-1.8.8+mc1.21.4.jar"},      {"lithium", "lithium-fabric-0.15.0+mc1.21.4.jar"},
    {"modmenu", "modmenu-13.0.3.jar"}};

Names file_names_in(const fs::path& folder) {
  Names names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    names.insert(it->path().filename().string());
  }
  return names;
}

// Counts matches, including overlapping ones, because the search resumes one character after each
// hit. For example, "aaa" searched for "aa" gives 2.
std::size_t occurrences(const std::string& haystack, const std::string& needle) {
  std::size_t count = 0;
  for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++count;
  return count;
}

class ClientPack : public ::testing::Test {
 protected:
  // Same wiring as the mods fixture: the fake takes over Modrinth addresses before any test body
  // runs.
  ClientPack() { modrinth.route(rewrite); }

  // Each file's bytes are tiny_jar of its own name, so every published jar has distinct contents
  // and a distinct digest.
  void publish(const std::vector<std::pair<std::string, std::string>>& mods, const std::string& version) {
    for (const auto& [slug, file] : mods) modrinth.publish(slug, version, file, tiny_jar(file));
  }
  // The status callback appends to statuses, and tests check both the number of lines and their
  // text.
  Status install(const std::string& version, const fs::path& instance) {
    return pack::install_zarno_client(root(), instance, version, [this](std::string_view s) { statuses.emplace_back(s); });
  }
  // Creates the target and cache folders before the call. The version defaults to 1.21.4.
  std::optional<std::string> ensure(const std::string& slug, const std::string& key, const std::string& version = "1.21.4") {
    fs::create_directories(target());
    fs::create_directories(cache());
    return pack::ensure_modrinth_mod(slug, key, version, target(), cache(), [this](std::string_view s) { statuses.emplace_back(s); });
  }
  fs::path root() const { return home.data_root(); }
  fs::path instance(const std::string& id = "pack") const { return root() / "instances" / id; }
  fs::path target() const { return root() / "target"; }
  fs::path cache() const { return root() / "cache"; }
  std::string log() const { return read_file(debug_log::path()); }

  testkit::ScopedHome home;
  fakes::UrlRewrite rewrite;
  fakes::ModrinthFake modrinth;
  std::vector<std::string> statuses;
};

// Seeds entries that should be cleared: a foreign jar and a subfolder in the core folder, a public
// instance mods folder, one file in each pack folder, and a guard jar under the root mods folder.
// After install, the core folder holds only the core jar plus the published mods, and the
// per-version cache holds one copy of each download.
TEST_F(ClientPack, EditionOfAYearNumberedVersionLivesInTheCoreFolder) {
  publish(kCoreMods, "26.2");
  const fs::path core = root() / "zarno-core" / "26.2";
  write_file(core / "OptiFine.jar", "x");
  write_file(core / "old" / "a.txt", "x");
  write_file(instance() / "mods" / "sodium-fabric-0.6.jar", tiny_jar("public"));
  for (const char* folder : {"resourcepacks", "shaderpacks", "datapacks"}) write_file(instance() / folder / "x.zip", "x");
  write_file(root() / "mods" / "zarno-guard-26.2-1.0.0.jar", "x");

  ASSERT_TRUE(install("26.2", instance()).ok());

  Names expected = {"zarno-core-26.2-1.0.0.jar"};
  for (const auto& [slug, file] : kCoreMods) expected.insert(file);
  EXPECT_EQ(file_names_in(core), expected);
  // The core jar written to disk is byte for byte the embedded asset.
  EXPECT_EQ(read_file(core / "zarno-core-26.2-1.0.0.jar"), assets::zarno_core_26_2_jar_bytes());
  EXPECT_EQ(file_names_in(root() / "zarno-cache" / "mods" / "26.2").size(), kCoreMods.size());
  EXPECT_FALSE(fs::exists(instance() / "mods"));
  for (const char* folder : {"resourcepacks", "shaderpacks", "datapacks"}) EXPECT_TRUE(fs::is_empty(instance() / folder));
  EXPECT_FALSE(fs::exists(root() / "mods" / "zarno-guard-26.2-1.0.0.jar"));
  // One status line per core mod. The first one names fabric-api, so mods are fetched in list
  // order.
  EXPECT_EQ(statuses.size(), kCoreMods.size());
  EXPECT_EQ(statuses[0], "Mod indiriliyor (26.2): fabric-api...");
  // Each removal and deployment step writes its own log line, checked below.
  const std::string first_log = log();
  for (const char* line : {"[ZarnoLock] Removed unauthorized zarno-core entry: OptiFine.jar",
                           "[ZarnoLock] Removed unauthorized zarno-core entry: old",
                           "[ZarnoLock] Removing public instance mods directory for sealed Zarno Edition.",
                           "[ZarnoCore] Deployed updated sealed zarno-core-26.2-1.0.0.jar.",
                           "[Modrinth] Installed krypton-0.3.0.jar (krypton / 26.2)"}) {
    EXPECT_NE(first_log.find(line), std::string::npos) << line;
  }

  // A second launch finds everything in place: no request, no redeployment.
  const std::size_t requests = modrinth.server().total_count();
  ASSERT_TRUE(install("26.2", instance()).ok());
  EXPECT_EQ(modrinth.server().total_count(), requests);
  EXPECT_EQ(occurrences(log(), "[ZarnoCore] Deployed"), 1u);
}

// Everything in the instance's mods folder that is not on the kept list is removed: the
// ".disabled" jar, other.jar, and a folder whose name is the upper-case form of a kept file.
TEST_F(ClientPack, ClientVersionKeepsItsJarAndModsInTheInstanceAndSharesTheCache) {
  publish(kClientMods, "1.21.4");
  write_file(instance() / "mods" / "sodium-fabric-0.5.jar.disabled", "x");
  write_file(instance() / "mods" / "other.jar", tiny_jar("other"));
  write_file(instance() / "mods" / "MODMENU-13.0.3.JAR" / "inner", "a folder named like a kept file");

  ASSERT_TRUE(install("1.21.4", instance()).ok());
  Names expected = {"zarno-client-1.0.0.jar"};
  for (const auto& [slug, file] : kClientMods) expected.insert(file);
  EXPECT_EQ(file_names_in(instance() / "mods"), expected);
  EXPECT_EQ(read_file(instance() / "mods" / "zarno-client-1.0.0.jar"), assets::zarno_client_jar_bytes());
  // No core folder is created for a client version.
  EXPECT_FALSE(fs::exists(root() / "zarno-core"));

  // Another instance of the same version copies every mod from the cache.
  const std::size_t downloads = modrinth.download_requests();
  ASSERT_TRUE(install("1.21.4", instance("second")).ok());
  EXPECT_EQ(file_names_in(instance("second") / "mods"), expected);
  EXPECT_EQ(modrinth.download_requests(), downloads);

  // Other launches take the network jar out again.
  pack::disable_zarno_client(instance("second"));
  expected.erase("zarno-client-1.0.0.jar");
  EXPECT_EQ(file_names_in(instance("second") / "mods"), expected);
}

// The fake lists nothing for 1.20.1, so every mod lookup fails. The install still succeeds, with
// one status line for each of the five attempts and zero downloads. With nothing kept, the mods
// folder is removed.
TEST_F(ClientPack, UnreachableModsAreLeftOutAndAnEmptyKeptListRemovesTheModsFolder) {
  write_file(instance() / "mods" / "foreign.jar", "x");
  ASSERT_TRUE(install("1.20.1", instance()).ok());  // the fake lists nothing for 1.20.1
  EXPECT_FALSE(fs::exists(instance() / "mods"));
  EXPECT_NE(log().find("[ZarnoLock] Removing public instance mods directory"), std::string::npos);
  EXPECT_EQ(statuses.size(), kClientMods.size());
  EXPECT_EQ(modrinth.download_requests(), 0u);
}

// "..", "../..", "a/b" and "" are all refused, and keep.txt at the root survives, so nothing
// outside a plain version folder is touched.
TEST_F(ClientPack, AVersionThatIsNoPlainFolderNameIsRefused) {
  write_file(root() / "keep.txt", "x");
  for (const char* version : {"..", "../..", "a/b", ""}) {
    Status result = install(version, instance());
    EXPECT_FALSE(result.ok()) << version;
  }
  EXPECT_TRUE(fs::exists(root() / "keep.txt"));
}

// A plain file where the cache folder belongs makes folder creation fail. That failure ends the
// install with an error starting with the cache-folder prefix.
TEST_F(ClientPack, FailingFolderCreationEndsTheInstallation) {
  write_file(root() / "zarno-cache", "a file where the cache folder belongs");
  Status result = install("1.21.4", instance());
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().starts_with("Mod cache klasörü hatası: ")) << result.error();
}

// A valid jar already in the target folder is returned even though its name differs in letter case
// from the slug. For iris, the target file is not a zip and is passed over, and the valid cached
// jar is copied into the target instead. Neither case sends a request or reports a status.
TEST_F(ClientPack, PresentOrCachedJarsCostNoRequest) {
  write_file(target() / "Sodium-Fabric-0.6.jar", tiny_jar("present"));
  EXPECT_EQ(ensure("sodium", "sodium"), "Sodium-Fabric-0.6.jar");
  write_file(target() / "iris-fabric-1.8.jar", "not a zip");
  write_file(cache() / "iris-fabric-1.8.8.jar", tiny_jar("cached"));
  EXPECT_EQ(ensure("iris", "iris"), "iris-fabric-1.8.8.jar");
  EXPECT_EQ(read_file(target() / "iris-fabric-1.8.8.jar"), tiny_jar("cached"));
  EXPECT_EQ(modrinth.server().total_count(), 0u);
  EXPECT_TRUE(statuses.empty());
}

// The primary file wins over the sources jar. It is written to both the target and the cache, and
// one status names the version and slug. The listing query percent-encodes the quotes as %22,
// leaves the brackets as they are, and fixes the loader to fabric.
TEST_F(ClientPack, DownloadsThePrimaryFileOfTheNewestVersion) {
  modrinth.publish("sodium", "1.21.4",
                   {ModrinthFile{"sodium-sources.jar", tiny_jar("sources"), false, std::nullopt},
                    ModrinthFile{"sodium-fabric-0.6.jar", tiny_jar("main"), true, std::nullopt}});
  EXPECT_EQ(ensure("sodium", "sodium"), "sodium-fabric-0.6.jar");
  EXPECT_EQ(read_file(target() / "sodium-fabric-0.6.jar"), tiny_jar("main"));
  EXPECT_EQ(read_file(cache() / "sodium-fabric-0.6.jar"), tiny_jar("main"));
  EXPECT_EQ(statuses, std::vector<std::string>{"Mod indiriliyor (1.21.4): sodium..."});
  const auto listing = modrinth.server().requests_to("/v2/project/sodium/version");
  ASSERT_EQ(listing.size(), 1u);
  EXPECT_EQ(listing[0].query, "game_versions=[%221.21.4%22]&loaders=[%22fabric%22]");
}

// With no primary file the first file is taken, and its empty filename becomes "mod.jar".
TEST_F(ClientPack, WithoutAPrimaryFileTheFirstIsTakenAndAMissingNameBecomesModJar) {
  modrinth.publish("lithium", "1.21.4",
                   {ModrinthFile{"", tiny_jar("first"), false, std::nullopt},
                    ModrinthFile{"lithium-other.jar", tiny_jar("second"), false, std::nullopt}});
  EXPECT_EQ(ensure("lithium", "lithium"), "mod.jar");
  EXPECT_EQ(read_file(target() / "mod.jar"), tiny_jar("first"));
}

// The space and "&" in the version must be encoded, or the query would split at "&" and the
// listing would not be found.
TEST_F(ClientPack, TheGameVersionIsEncodedInTheQuery) {
  modrinth.publish("sodium", "1.21.4 pre&x=1", "sodium-fabric-0.6.jar", tiny_jar("pre"));
  EXPECT_EQ(ensure("sodium", "sodium", "1.21.4 pre&x=1"), "sodium-fabric-0.6.jar");
}

// Each bad answer makes ensure() return nullopt: an empty version list, a 503 page, bytes that are
// not a zip, a sha512 that does not match, a file name that climbs out with "..", and a download
// address off Modrinth. Nothing lands in the target, in the cache, or one level above.
TEST_F(ClientPack, BadAnswersAndBadFilesInstallNothing) {
  modrinth.answer("fabric-api", Reply::json(Json::array()));
  modrinth.answer("modmenu", Reply::text("<html>busy</html>", 503));
  modrinth.publish("sodium", "1.21.4", "sodium-fabric-0.6.jar", "not a zip at all");
  modrinth.publish("iris", "1.21.4",
                   {ModrinthFile{"iris-fabric-1.8.jar", tiny_jar("real"), true, digest::sha512_hex("other bytes")}});
  modrinth.publish("lithium", "1.21.4", "../lithium-fabric-0.15.jar", tiny_jar("escape"));
  modrinth.answer("krypton", Reply::json(Json::array(
                                 {{{"files", {{{"url", "https://elsewhere.example/krypton.jar"},
                                               {"filename", "krypton-0.3.jar"},
                                               {"hashes", {{"sha1", digest::sha1_hex(tiny_jar("k"))}}}}}}}})));
  for (const auto& [slug, key] : std::vector<std::pair<std::string, std::string>>{
           {"fabric-api", "fabric-api"}, {"modmenu", "modmenu"}, {"sodium", "sodium"}, {"iris", "iris"},
           {"lithium", "lithium"}, {"krypton", "krypton"}}) {
    EXPECT_EQ(ensure(slug, key), std::nullopt) << slug;
  }
  EXPECT_TRUE(file_names_in(target()).empty());
  EXPECT_TRUE(file_names_in(cache()).empty());
  EXPECT_FALSE(fs::exists(root() / "lithium-fabric-0.15.jar"));
  EXPECT_NE(log().find("[Modrinth] Rejected iris-fabric-1.8.jar"), std::string::npos);
}

}  // namespace
