// Modrinth installs, the update lookup and applying updates, and pack installs, against the Modrinth fake.
#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "commands/instance_assets.h"
#include "commands/modrinth_mods.h"
#include "common/digest.h"
#include "common/network_config.h"
#include "core/config.h"
#include "core/debug_log.h"
#include "fakes/modrinth_fake.h"
#include "support/raw_zip.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using fakes::ModrinthFake;
using fakes::ModrinthFile;
using fakes::Reply;
using testkit::read_file;
using testkit::tiny_jar;
using testkit::write_file;
using Names = std::set<std::string>;

// Exercises the mod install, asset install, update check and update apply commands against a fake
// Modrinth server. The ModrinthMods fixture gives each test its own scoped home, then hands the
// URL rewrite to the fake in its constructor, so requests to Modrinth addresses land on the fake.
// serve() registers a reply on the fake's download host and returns the matching CDN address.
// Tests compare whole JSON answers and the folder contents afterwards, and they read the fake's
// request counters to show that refusals happen before any request. InstanceAssetInstall reuses
// the same fixture for resource and shader packs.
constexpr const char* kInstance = "1.21.4-Fabric-mine";
// Exact refusal text for an address that fails the Modrinth host check. Answers are compared as
// whole objects, so this string must match the command's wording byte for byte.
constexpr const char* kSecurityText = "Güvenlik nedeniyle yalnızca Modrinth (HTTPS) mod indirmelerine izin verilir.";
// Exact error text the jar install gives when the downloaded bytes are not a usable jar archive.
constexpr const char* kNotJarText = "İndirilen dosya geçerli bir .jar arşivi değil.";

// Builds the shape of every failure answer: success false plus the error text. Any extra field in
// a command's answer would make the equality checks fail.
Json failed(const std::string& error) { return Json{{"success", false}, {"error", error}}; }

// Turns a lowercase hex digest into upper case, for example "a9993e…" into "A9993E…". The cast to
// unsigned char keeps std::toupper defined for bytes above 127.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Lists the entry names in a folder as a sorted set. The error_code overloads make a missing
// folder give an empty set instead of throwing.
Names names_in(const fs::path& folder) {
  Names names;
  std::error_code ec;
  // The loop stops at the first iteration error, so a partly readable folder yields the names read
  // up to that point.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    names.insert(it->path().filename().string());
  }
  return names;
}

class ModrinthMods : public ::testing::Test {
 protected:
  // Members are built in declaration order (home, rewrite, modrinth), so all three exist when the
  // body runs. route() is called here so the fake is wired up before any test body sends a
  // request.
  ModrinthMods() { modrinth.route(rewrite); }

  fs::path instance() const { return config::instance_dir(kInstance); }
  fs::path mods() const { return instance() / "mods"; }
  // A file the fake serves from its download host, and its address.
  std::string serve(const std::string& path, Reply reply) {
    modrinth.server().on_get(path, std::move(reply));
    return std::string(network_config::modrinth_cdn_base()) + path;
  }
  // Defaults to the test instance. Passing another id tests how the command handles protected pack
  // ids.
  Json install(const std::string& url, const std::string& name, const std::string& id = kInstance) {
    return commands::handle_install_instance_mod(id, url, name);
  }
  // The default version and loader match the instance name in kInstance.
  Json check(const std::string& version = "1.21.4", const std::string& loader = "fabric") {
    return commands::handle_check_mod_updates(kInstance, version, loader);
  }

  // Members are destroyed in reverse order: the fake first, then the rewrite, then the scoped
  // home.
  testkit::ScopedHome home;
  fakes::UrlRewrite rewrite;
  ModrinthFake modrinth;
};

TEST(ModrinthAddress, OnlyHttpsOnTheThreeModrinthHostsFollowedByASlash) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://cdn.modrinth.com/data/x/a.jar", true},
      {"  https://api.modrinth.com/v2/x\n", true},
      {"https://modrinth.com/mod/x", true},
      {"http://cdn.modrinth.com/data/x/a.jar", false},
      {"https://cdn.modrinth.com", false},
      {"https://cdn.modrinth.com.evil.example/a.jar", false},
      {"https://cdn.modrinth.com@evil.example/a.jar", false},
      {"https://CDN.modrinth.com/a.jar", false},
      {"HTTPS://cdn.modrinth.com/a.jar", false},
      {"https://evil.example/https://cdn.modrinth.com/", false},
      {"", false}};
  // Streaming the url prints the failing case next to the assertion.
  for (const auto& [url, allowed] : cases) EXPECT_EQ(commands::is_allowed_modrinth_url(url), allowed) << url;
}

// "abc" is the standard SHA-1 test vector. A missing file gives a non-ok result rather than an
// empty digest.
TEST(ModrinthDigest, StreamsTheFileOrAnswersWhyNot) {
  testkit::TempDir dir;
  write_file(dir / "a.jar", "abc");
  EXPECT_EQ(commands::sha1_file_hex(dir / "a.jar").value_or(""), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_FALSE(commands::sha1_file_hex(dir / "missing.jar").ok());
}

// Two old copies exist: the enabled jar and its ".disabled" twin. A successful install overwrites
// the first and deletes the second, so only one name remains.
TEST_F(ModrinthMods, InstallReplacesTheJarAndItsSwitchedOffCopy) {
  const std::string jar = tiny_jar("sodium 0.6");
  const std::string url = serve("/data/sodium/sodium.jar", Reply::bytes(jar));
  write_file(mods() / "sodium.jar", "old");
  write_file(mods() / "sodium.jar.disabled", "off");
  // The spaces around the address check that the install trims it before the host check.
  const Json answer = install("  " + url + " ", "sodium.jar");
  EXPECT_EQ(answer, (Json{{"success", true}, {"filename", "sodium.jar"}, {"path", (mods() / "sodium.jar").string()}}));
  EXPECT_EQ(read_file(mods() / "sodium.jar"), jar);
  EXPECT_EQ(names_in(mods()), Names{"sodium.jar"});
  // The install also writes a log line naming the file and the instance.
  EXPECT_NE(read_file(debug_log::path()).find("[Mods] Installed Modrinth JAR 'sodium.jar' to instance '" +
                                                     std::string(kInstance) + "'."),
            std::string::npos);
}

// The address is checked before the file name. The second call has a bad host and a bad name, and
// it still gets the security text. No request is sent, and the mods folder is not created.
TEST_F(ModrinthMods, InstallRefusesBeforeSendingAnything) {
  const std::string good = serve("/data/x/x.jar", Reply::bytes(tiny_jar("x")));
  EXPECT_EQ(install("http://cdn.modrinth.com/data/x/x.jar", "x.jar"), failed(kSecurityText));
  EXPECT_EQ(install("https://evil.example/data/x/x.jar", "a..b.jar"), failed(kSecurityText));
  EXPECT_EQ(install(good, "a..b.jar"), failed("Geçersiz mod dosya adı."));
  EXPECT_EQ(install(good, "x.zip"), failed("Yalnızca .jar mod dosyaları kurulabilir."));
  // Both the plain "default" id and the longer colon-separated id count as protected packs.
  for (const char* pack : {"default", "26.2:Sodium:zarno:pack:default"}) {
    EXPECT_EQ(install(good, "x.jar", pack), failed("Zarno Pack korumalı sürümdür; harici mod kurulamaz.")) << pack;
  }
  // A zero request count on the fake is what proves every refusal happened before any download.
  EXPECT_EQ(modrinth.server().total_count(), 0u);
  EXPECT_FALSE(fs::exists(mods()));
}

// Each failing download must leave both existing copies with their old contents. This means the
// download goes somewhere other than the final file until the bytes are checked.
TEST_F(ModrinthMods, AFailedInstallKeepsTheInstalledAndTheSwitchedOffCopies) {
  write_file(mods() / "x.jar", "installed");
  write_file(mods() / "x.jar.disabled", "switched off");
  // 21 bytes that start with the zip signature "PK". The signature alone must not pass as a jar.
  const std::string zip_start_only = "PK" + std::string(19, '\0');
  const std::vector<std::pair<Reply, Json>> cases = {
      {Reply::status_only(404), failed("İndirme başarısız (HTTP 404)")},
      {Reply::text("<html>not found</html>"), failed(kNotJarText)},
      {Reply::bytes(zip_start_only), failed(kNotJarText)},
      {Reply::bytes("PK" + std::string(40, 'x')), failed(kNotJarText)},
  };
  // Serving the same path again replaces the previous reply, so each case gets a fresh response.
  for (const auto& [reply, expected] : cases) {
    EXPECT_EQ(install(serve("/data/x/x.jar", reply), "x.jar"), expected);
    EXPECT_EQ(names_in(mods()), (Names{"x.jar", "x.jar.disabled"}));
    EXPECT_EQ(read_file(mods() / "x.jar.disabled"), "switched off");
    EXPECT_EQ(read_file(mods() / "x.jar"), "installed");
  }
}

// Files ending in ".jar" in any letter case count as enabled (beta.JAR does). ".disabled" and
// ".txt" files are skipped. The two identical alpha copies are both sent, which makes checkedCount
// 3. Only one update comes back. Alpha's copies give one entry, and the primary file wins over the
// sources jar. Beta's newest file has the installed file's digest in upper case, so the digest
// comparison ignores case.
TEST_F(ModrinthMods, TheCheckSendsEveryEnabledJarOnceInOneLookup) {
  const std::string alpha = tiny_jar("alpha 1"), beta = tiny_jar("beta 1");
  write_file(mods() / "Alpha.jar", alpha);
  write_file(mods() / "alpha-copy.jar", alpha);
  write_file(mods() / "beta.JAR", beta);
  write_file(mods() / "gamma.jar.disabled", tiny_jar("gamma"));
  write_file(mods() / "notes.txt", "x");
  modrinth.publish_update(digest::sha1_hex(alpha), "alpha", "2.0",
                          {ModrinthFile{"alpha-sources.jar", tiny_jar("src"), false, std::nullopt},
                           ModrinthFile{"alpha-2.0.jar", tiny_jar("alpha 2"), true, std::nullopt}});
  // The newest beta is the installed file: Modrinth gives its digest in upper case.
  modrinth.publish_update(digest::sha1_hex(beta), "beta", "1.0",
                          {ModrinthFile{"beta.JAR", beta, true, std::nullopt, upper(digest::sha1_hex(beta))}});

  // The version is trimmed and the loader is trimmed and lowercased. The lookup below therefore
  // carries "neoforge".
  const Json answer = check(" 1.21.4 ", "  NeoForge ");
  ASSERT_EQ(answer.value("success", false), true) << answer.dump();
  EXPECT_EQ(answer["checkedCount"], 3);
  ASSERT_EQ(answer["updates"].size(), 1u) << answer.dump();
  const Json& entry = answer["updates"][0];
  // Either alpha copy may be reported, so the test accepts both names.
  EXPECT_TRUE(entry["currentFilename"] == "Alpha.jar" || entry["currentFilename"] == "alpha-copy.jar");
  EXPECT_EQ(entry["currentHash"], digest::sha1_hex(alpha));
  EXPECT_EQ(entry["newFilename"], "alpha-2.0.jar");
  EXPECT_EQ(entry["downloadUrl"], ModrinthFake::download_url("alpha", "alpha-2.0.jar"));
  EXPECT_EQ(entry["newSha1"], digest::sha1_hex(tiny_jar("alpha 2")));
  EXPECT_EQ(entry["fileSize"], tiny_jar("alpha 2").size());
  EXPECT_EQ(entry["projectId"], "alpha");
  EXPECT_EQ(entry["versionId"], "alpha-2.0");
  EXPECT_EQ(entry["versionName"], "alpha 2.0");
  EXPECT_EQ(entry["versionNumber"], "2.0");

  // All enabled jars go in one POST to the update endpoint, with sha1 as the algorithm.
  const std::vector<Json> lookups = modrinth.update_lookups();
  ASSERT_EQ(lookups.size(), 1u);
  EXPECT_EQ(lookups[0]["algorithm"], "sha1");
  EXPECT_EQ(lookups[0]["game_versions"], Json({"1.21.4"}));
  EXPECT_EQ(lookups[0]["loaders"], Json({"neoforge"}));
  // A multiset keeps duplicates, so it shows that the shared alpha digest was sent twice rather
  // than being de-duplicated.
  std::multiset<std::string> hashes;
  for (const Json& hash : lookups[0]["hashes"]) hashes.insert(hash.get<std::string>());
  EXPECT_EQ(hashes, (std::multiset<std::string>{digest::sha1_hex(alpha), digest::sha1_hex(alpha), digest::sha1_hex(beta)}));
  const auto request = modrinth.server().requests_to("/v2/version_files/update").at(0);
  // The API request carries a User-Agent built from the launcher name and version plus the
  // configured web origin.
  EXPECT_EQ(request.header("User-Agent").value_or(""), "ZarnoLauncher/2.7.0 (" + std::string(network_config::web_origin()) + ")");
}

// An empty or absent mods folder, and a folder holding only disabled jars, both answer at once
// with checkedCount 0. The protected pack adds protected and message fields. None of the three
// sends a request.
TEST_F(ModrinthMods, TheCheckAsksNothingWithoutEnabledJarsAndReportsTheProtectedPack) {
  EXPECT_EQ(check(), (Json{{"success", true}, {"checkedCount", 0}, {"updates", Json::array()}}));
  write_file(mods() / "off.jar.disabled", tiny_jar("off"));
  EXPECT_EQ(check(), (Json{{"success", true}, {"checkedCount", 0}, {"updates", Json::array()}}));
  EXPECT_EQ(commands::handle_check_mod_updates("default", "26.2", "fabric"),
            (Json{{"success", true},
                  {"protected", true},
                  {"message", "Zarno Pack modları otomatik yönetilir."},
                  {"checkedCount", 0},
                  {"updates", Json::array()}}));
  EXPECT_EQ(modrinth.server().total_count(), 0u);
}

// Three answer entries are dropped without failing the check: one whose url is not a Modrinth
// address, one whose file has no filename, and one for a digest that was never sent. checkedCount
// still counts both local jars.
TEST_F(ModrinthMods, TheCheckSkipsUnusableAnswersAndNamesAnErrorStatus) {
  const std::string one = tiny_jar("one"), two = tiny_jar("two");
  write_file(mods() / "one.jar", one);
  write_file(mods() / "two.jar", two);
  // One address off Modrinth, one file without a name, one digest nobody asked for.
  Json answer = Json::object();
  answer[digest::sha1_hex(one)] = {{"files", {{{"url", "https://evil.example/one.jar"}, {"filename", "one-2.jar"}}}}};
  answer[digest::sha1_hex(two)] = {{"files", {{{"url", ModrinthFake::download_url("two", "x.jar")}}}}};
  answer["unknown"] = {{"files", Json::array()}};
  modrinth.server().on_post("/v2/version_files/update", Reply::json(answer));
  EXPECT_EQ(check(), (Json{{"success", true}, {"checkedCount", 2}, {"updates", Json::array()}}));
  // Re-registering the route replaces the earlier reply. A 503 becomes a failure answer that still
  // carries an empty updates array.
  modrinth.server().on_post("/v2/version_files/update", Reply::text("down", 503));
  EXPECT_EQ(check(), (Json{{"success", false}, {"error", "Modrinth API hatası (HTTP 503)"}, {"updates", Json::array()}}));
}

// Each entry is applied on its own. Alpha's new jar is written under its new name and
// alpha-1.0.jar is removed. Beta's downloaded bytes do not hash to the published newSha1, so the
// old beta.jar stays untouched and a failure entry names it. One failure is enough to make success
// false, and updatedCount counts only the successes.
TEST_F(ModrinthMods, AppliedUpdatesReplaceTheOldJarsOnlyOnceVerified) {
  const std::string alpha = tiny_jar("alpha 1"), beta = tiny_jar("beta 1");
  write_file(mods() / "alpha-1.0.jar", alpha);
  write_file(mods() / "beta.jar", beta);
  modrinth.publish_update(digest::sha1_hex(alpha), "alpha", "2.0", {ModrinthFile{"alpha-2.0.jar", tiny_jar("alpha 2"), true, std::nullopt}});
  // The published digest does not belong to the bytes served: a broken or altered download.
  modrinth.publish_update(digest::sha1_hex(beta), "beta", "2.0",
                          {ModrinthFile{"beta.jar", tiny_jar("beta 2"), true, std::nullopt, digest::sha1_hex("other")}});
  const Json found = check();
  ASSERT_EQ(found["updates"].size(), 2u) << found.dump();

  // The entries from check() go straight into apply, so the two commands agree on field names.
  const Json applied = commands::handle_apply_mod_updates(kInstance, found["updates"].get<std::vector<Json>>());
  EXPECT_EQ(applied, (Json{{"success", false},
                           {"updatedCount", 1},
                           {"failed", {{{"error", "SHA-1 bütünlük doğrulaması başarısız"}, {"filename", "beta.jar"}}}}}));
  EXPECT_EQ(names_in(mods()), (Names{"alpha-2.0.jar", "beta.jar"}));
  EXPECT_EQ(read_file(mods() / "alpha-2.0.jar"), tiny_jar("alpha 2"));
  EXPECT_EQ(read_file(mods() / "beta.jar"), beta);
}

// Failures are collected per entry without stopping the loop. "../.." is an invalid new name.
// b.zip and the plain-http address both get the same address error text. A non-string
// currentFilename is reported as "". The last entry names "KEEP.jar", which is not the existing
// file's exact name, so keep.jar stays. Its empty newSha1 does not block the install.
TEST_F(ModrinthMods, ApplyJudgesEveryEntryOnItsOwn) {
  write_file(mods() / "keep.jar", "kept");
  const std::string url = serve("/data/n/new.jar", Reply::bytes(tiny_jar("new")));
  const std::vector<Json> entries = {
      {{"currentFilename", "a.jar"}, {"newFilename", "../.."}, {"downloadUrl", url}},
      {{"currentFilename", "b.jar"}, {"newFilename", "b.zip"}, {"downloadUrl", url}},
      {{"currentFilename", "c.jar"}, {"newFilename", "c.jar"}, {"downloadUrl", "http://cdn.modrinth.com/c.jar"}},
      {{"currentFilename", 5}, {"newFilename", "new.jar"}, {"downloadUrl", serve("/data/n/gone.jar", Reply::status_only(404))}},
      {{"currentFilename", "KEEP.jar"}, {"newFilename", "new.jar"}, {"downloadUrl", url}, {"newSha1", ""}},
  };
  EXPECT_EQ(commands::handle_apply_mod_updates(kInstance, entries),
            (Json{{"success", false},
                  {"updatedCount", 1},
                  {"failed",
                   {{{"error", "Geçersiz yeni dosya adı"}, {"filename", "a.jar"}},
                    {{"error", "Geçersiz Modrinth indirme adresi"}, {"filename", "b.jar"}},
                    {{"error", "Geçersiz Modrinth indirme adresi"}, {"filename", "c.jar"}},
                    {{"error", "İndirme başarısız (HTTP 404)"}, {"filename", ""}}}}}));
  EXPECT_EQ(names_in(mods()), (Names{"keep.jar", "new.jar"}));
  // An empty list succeeds with zero updates and no failures.
  EXPECT_EQ(commands::handle_apply_mod_updates(kInstance, {}),
            (Json{{"success", true}, {"updatedCount", 0}, {"failed", Json::array()}}));
  // The protected pack is refused as a whole before any entry is looked at.
  EXPECT_EQ(commands::handle_apply_mod_updates("default", entries),
            failed("Zarno Pack korumalı sürümdür; harici güncelleme uygulanamaz."));
}

// Installs through the generic asset command. The type defaults to resource packs, and packs() is
// that type's folder inside the instance.
class InstanceAssetInstall : public ModrinthMods {
 protected:
  Json install_pack(const std::string& url, const std::string& name, const std::string& type = "resourcepack") {
    return commands::handle_install_instance_asset(kInstance, type, url, name);
  }
  fs::path packs() const { return instance() / "resourcepacks"; }
};

// The ".ZIP" extension is accepted in upper case, and the file keeps the exact name it was given.
// The answer also names the target folder, and the old ".disabled" copy is removed.
TEST_F(InstanceAssetInstall, AZipPackLandsUnderItsOwnNameAndReplacesASwitchedOffCopy) {
  const std::string pack = tiny_jar("faithful");
  const std::string url = serve("/data/faithful/Faithful.ZIP", Reply::bytes(pack));
  write_file(packs() / "Faithful.ZIP.disabled", "old");
  EXPECT_EQ(install_pack(url, "Faithful.ZIP"), (Json{{"success", true},
                                                      {"folder", "resourcepacks"},
                                                      {"filename", "Faithful.ZIP"},
                                                      {"path", (packs() / "Faithful.ZIP").string()}}));
  EXPECT_EQ(names_in(packs()), Names{"Faithful.ZIP"});
  EXPECT_EQ(read_file(packs() / "Faithful.ZIP"), pack);
  EXPECT_NE(read_file(debug_log::path()).find("[Assets] Installed Modrinth resourcepacks 'Faithful.ZIP' to instance '"),
            std::string::npos);
}

// The pack refusals use their own texts, which differ from the mod ones, and none of them sends a
// request. After that, a 404 and an HTML page both fail without touching the existing ".disabled"
// copy.
TEST_F(InstanceAssetInstall, RefusalsAndFailedDownloadsLeaveThePackFolderAsItWas) {
  const std::string url = serve("/data/p/pack.zip", Reply::bytes(tiny_jar("p")));
  EXPECT_EQ(install_pack("http://cdn.modrinth.com/data/p/pack.zip", "pack.zip"),
            failed("Güvenlik nedeniyle yalnızca Modrinth (HTTPS) indirmelerine izin verilir."));
  EXPECT_EQ(install_pack(url, "a..zip"), failed("Geçersiz dosya adı."));
  EXPECT_EQ(install_pack(url, "pack.rar"), failed("Shader ve kaynak paketleri .zip formatında olmalıdır."));
  EXPECT_EQ(modrinth.server().total_count(), 0u);
  EXPECT_FALSE(fs::exists(packs()));

  write_file(packs() / "pack.zip.disabled", "off");
  EXPECT_EQ(install_pack(serve("/data/p/missing.zip", Reply::status_only(404)), "pack.zip"),
            failed("İndirme başarısız (HTTP 404)"));
  EXPECT_EQ(install_pack(serve("/data/p/page.zip", Reply::text("<html></html>")), "pack.zip"),
            failed("İndirilen dosya geçerli bir .zip paketi değil."));
  EXPECT_EQ(names_in(packs()), Names{"pack.zip.disabled"});
}

// The "mod" and "mods" types hand off to the jar install. The first call and the direct install
// give identical answers, and a ".zip" name gets the jar-only refusal.
TEST_F(InstanceAssetInstall, TheModTypeIsTheJarInstall) {
  const std::string url = serve("/data/m/m.jar", Reply::bytes(tiny_jar("m")));
  EXPECT_EQ(install_pack(url, "m.jar", "mod"), install(url, "m.jar"));
  EXPECT_EQ(install_pack(url, "m.zip", "mods"), failed("Yalnızca .jar mod dosyaları kurulabilir."));
  EXPECT_EQ(names_in(mods()), Names{"m.jar"});
}

}  // namespace
