/*
 * Tests the resource pack cache sync against a fake network site. On the first sync it downloads
 * the published zip, repairs it with sanitize_and_fix_zip and stores it scrambled in zarno-cache.
 * Beside it goes an information file holding the download's content length and ETag. Later syncs
 * download again only when those differ from what the site reports. The fixture routes the fake
 * site through a URL rewrite, collects each status message the sync reports and unsets
 * ZARNO_LOCAL_PACK, so only the test that sets it reads a local file. Network failures and answers
 * that are not a zip leave the cached pack in place, and the one failing result these tests expect
 * comes from an unwritable cache folder.
 */
#include <gtest/gtest.h>

#include "common/network_config.h"
#include "core/config.h"
#include "core/debug_log.h"
#include "fakes/network_site_fake.h"
#include "launch/pack_resource_cache.h"
#include "support/raw_zip.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testkit::read_file;
using testkit::write_file;

// Builds a small valid pack zip whose content differs by seed; seeds of equal length such as "one"
// and "two" give zips of equal size, which lets a test change only the ETag.
std::string pack_zip(const std::string& seed) {
  return testkit::RawZip().file("pack.mcmeta", "{\"pack\":{\"pack_format\":46}}").file("seed.txt", seed).bytes();
}

class PackCache : public ::testing::Test {
 protected:
  // Connects the fake site to the rewrite so requests reach it; the no-network test adds its own
  // rewrite of the web origin on the same object.
  PackCache() { site.route(rewrite); }

  Result<std::optional<fs::path>> sync() {
    // Each status text the sync reports is appended to statuses, so a test can check both the
    // wording and how many were sent.
    return pack::sync_zarno_pack_cache(root(), [this](std::string_view s) { statuses.emplace_back(s); });
  }
  // The cache file unscrambled.
  std::string cached_pack() const { return pack::scramble_buffer(read_file(cache_file())); }
  // A missing or unparsable information file reads as an empty Json, so a comparison fails as a
  // mismatch instead of stopping the test.
  Json info() const { return json_io::parse_lenient(read_file(cache_dir() / "morvadi_pack_info.json")).value_or(Json()); }
  fs::path root() const { return home.data_root(); }
  fs::path cache_dir() const { return root() / "zarno-cache"; }
  fs::path cache_file() const { return cache_dir() / "morvadi_pack.bin"; }
  std::string log() const { return read_file(debug_log::path()); }

  testkit::ScopedHome home;
  // Unsetting the variable for every test keeps a value from the surrounding environment from
  // replacing the download.
  testkit::ScopedEnv no_local_pack{"ZARNO_LOCAL_PACK", std::nullopt};
  fakes::UrlRewrite rewrite;
  fakes::NetworkSiteFake site;
  std::vector<std::string> statuses;
};

TEST_F(PackCache, FirstSyncDownloadsRepairsAndScramblesThePack) {
  // Junk before the entries and an archive comment make the published bytes differ from their
  // repaired form, so the test can tell the repaired copy was stored.
  const std::string published = testkit::RawZip().junk("JUNK").file("pack.mcmeta", "{}").comment("c").bytes();
  site.set_pack(published, "\"v1\"");
  Result<std::optional<fs::path>> path = sync();
  ASSERT_TRUE(path.ok()) << path.error();
  EXPECT_EQ(*path, cache_file());
  EXPECT_EQ(cached_pack(), pack::sanitize_and_fix_zip(published));
  // The stored bytes differ from the repaired zip, while applying scramble_buffer to them gives it
  // back, so what sits on disk is the scrambled form.
  EXPECT_NE(read_file(cache_file()), pack::sanitize_and_fix_zip(published));
  // contentLength is kept as a string and is the size of the published bytes as downloaded, not of
  // the repaired zip.
  EXPECT_EQ(info(), (Json{{"contentLength", std::to_string(published.size())}, {"etag", "\"v1\""}}));
  // The information file is written indented by two spaces.
  EXPECT_EQ(read_file(cache_dir() / "morvadi_pack_info.json").substr(0, 4), "{\n  ");
  EXPECT_EQ(statuses, std::vector<std::string>{"Zarno Pack kaynak paketi indiriliyor..."});
  EXPECT_NE(log().find("[ResourcePack] Downloaded and scrambled morvadi_pack.bin"), std::string::npos);
}

// The check runs once per sync, so two syncs give two checks; a GET follows only when the stored
// length or ETag no longer matches.
TEST_F(PackCache, TheCheckDecidesWhetherToDownloadAgain) {
  site.set_pack(pack_zip("one"), "\"v1\"");
  ASSERT_TRUE(sync().ok());
  EXPECT_EQ(site.gets(), 1u);

  ASSERT_TRUE(sync().ok());  // same length and ETag
  EXPECT_EQ(site.gets(), 1u);
  EXPECT_EQ(site.heads(), 2u);

  site.set_pack(pack_zip("two"), "\"v2\"");  // same length, other ETag
  ASSERT_TRUE(sync().ok());
  EXPECT_EQ(site.gets(), 2u);
  EXPECT_EQ(cached_pack(), pack_zip("two"));
  EXPECT_EQ(info()["etag"], "\"v2\"");

  // The longer seed changes the size, and with no ETag published the stored etag becomes null.
  site.set_pack(pack_zip("three, longer"), std::nullopt);  // other length, no ETag
  ASSERT_TRUE(sync().ok());
  EXPECT_EQ(cached_pack(), pack_zip("three, longer"));
  EXPECT_EQ(info()["etag"], nullptr);

  fs::remove(cache_dir() / "morvadi_pack_info.json");  // without the information file the cache stays
  site.set_pack(pack_zip("four"), "\"v4\"");
  ASSERT_TRUE(sync().ok());
  EXPECT_EQ(cached_pack(), pack_zip("three, longer"));
}

TEST_F(PackCache, NetworkTroubleKeepsTheCachedPack) {
  site.set_pack(pack_zip("good"), "\"v1\"");
  ASSERT_TRUE(sync().ok());
  const std::string good = read_file(cache_file());

  site.set_pack(pack_zip("next"), "\"v2\"");
  // With the download failing, sync still succeeds and returns the old cache file unchanged.
  site.fail_downloads_with(503);
  Result<std::optional<fs::path>> path = sync();
  ASSERT_TRUE(path.ok());
  EXPECT_EQ(*path, cache_file());
  EXPECT_EQ(read_file(cache_file()), good);
  EXPECT_NE(log().find("[ResourcePack] Download HTTP error 503 Service Unavailable, using cache if available"),
            std::string::npos);

  site.set_pack("<html>maintenance</html>", "\"v3\"");  // an answer that is no zip never replaces the pack
  ASSERT_TRUE(sync().ok());
  EXPECT_EQ(read_file(cache_file()), good);
  // The non-zip answer leaves both the cached bytes and the stored ETag "v1" unchanged.
  EXPECT_EQ(info()["etag"], "\"v1\"");
}

TEST_F(PackCache, NoCacheAndNoNetworkGivesNoPath) {
  // Sending the web origin to port 1 on loopback makes every request fail to connect, with no
  // cache to fall back on.
  rewrite.add(std::string(network_config::web_origin()), "http://127.0.0.1:1");  // nothing listens there
  Result<std::optional<fs::path>> path = sync();
  ASSERT_TRUE(path.ok());
  EXPECT_EQ(*path, std::nullopt);
  EXPECT_EQ(statuses.size(), 1u);
  const std::string text = log();
  const std::size_t first = text.find("[ResourcePack] Download failed: ");
  ASSERT_NE(first, std::string::npos);
  // Searching again from just past the first hit shows the failure was logged only once.
  EXPECT_EQ(text.find("[ResourcePack] Download failed: ", first + 1), std::string::npos);
  EXPECT_NE(text.find(", using cache if available"), std::string::npos);
  EXPECT_FALSE(fs::exists(cache_file()));
}

// A local pack named by ZARNO_LOCAL_PACK is stored scrambled like a download but writes no
// information file, and the site is never asked.
TEST_F(PackCache, LocalPackReplacesTheDownloadAndLeavesTheInformationFile) {
  testkit::TempDir local;
  write_file(local / "pack.zip", pack_zip("local"));
  {
    testkit::ScopedEnv env("ZARNO_LOCAL_PACK", (local / "pack.zip").string());
    Result<std::optional<fs::path>> path = sync();
    ASSERT_TRUE(path.ok());
    EXPECT_EQ(*path, cache_file());
  }
  EXPECT_EQ(cached_pack(), pack_zip("local"));
  EXPECT_FALSE(fs::exists(cache_dir() / "morvadi_pack_info.json"));
  {
    // A local path that does not exist keeps the pack already cached and still returns its path.
    testkit::ScopedEnv env("ZARNO_LOCAL_PACK", (local / "missing.zip").string());
    Result<std::optional<fs::path>> path = sync();
    ASSERT_TRUE(path.ok());
    EXPECT_EQ(*path, cache_file());
  }
  EXPECT_EQ(cached_pack(), pack_zip("local"));
  EXPECT_EQ(site.server().total_count(), 0u);

  // The cache without an information file is kept whatever the site publishes.
  site.set_pack(pack_zip("remote"), "\"r\"");
  ASSERT_TRUE(sync().ok());
  EXPECT_EQ(site.gets(), 0u);
}

TEST_F(PackCache, AnUnwritableCacheFolderIsTheOnlyError) {
  // A plain file where the cache folder belongs makes the folder impossible to create, and sync
  // reports failure.
  write_file(root() / "zarno-cache", "a file where the folder belongs");
  EXPECT_FALSE(sync().ok());
}

}  // namespace
