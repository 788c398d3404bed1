/*
 * Tests download::ensure_version_files, which fetches a version's client jar, logging config,
 * libraries and assets into a temporary game root and records what it verified in a stamp file.
 * The fixture serves every file from a fake HTTP server and fills a ResolvedVersion whose hashes
 * match the served bytes. ensure then runs it with an optional ProgressLog. Tests alter the files
 * on disk, the stamp or the served answers, then show through the fake's request counts and the
 * disk contents when a call refetches, rehashes, trusts the stamp or fails.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "common/digest.h"
#include "common/network_config.h"
#include "fakes/game_files_fake.h"
#include "game/download.h"
#include "game/mojang.h"

namespace {

namespace fs = std::filesystem;
using fakes::Reply;

// Full URLs under the configured metadata and library bases; the same strings are served by the
// fake and written into the version, so both sides agree.
std::string meta(const std::string& path) { return std::string(network_config::mojang_meta_base()) + path; }
std::string lib(const std::string& path) { return std::string(network_config::mojang_libraries_base()) + "/" + path; }

// Progress reports are collected under a mutex, since the callback may be called from the download
// pool's threads.
struct ProgressLog {
  std::mutex mutex;
  std::vector<std::pair<unsigned, unsigned>> calls;
  std::vector<std::string> messages;
  // The callback captures this, so the log must outlive every ensure call that receives it.
  download::DownloadProgressCallback callback() {
    return [this](unsigned done, unsigned total, const std::string& message) {
      std::lock_guard lock(mutex);
      calls.emplace_back(done, total);
      messages.push_back(message);
    };
  }
};

// A small version served by the fake: client jar, logging file, two libraries with addresses, one
// without, and an asset index whose two names share one object.
struct VersionFilesTest : ::testing::Test {
  fakes::GameFilesFake fake;
  testkit::TempDir dir;
  fs::path root = dir.path();
  http::Client client = *mojang::build_http_client();
  version::ResolvedVersion v;
  std::string index_body;
  std::vector<std::string> hashes;

  VersionFilesTest() {
    v.id = "1.7.10";
    v.jar = "1.7.10";
    fake.serve(meta("/client.jar"), "client-bytes");
    v.client_download = version::DownloadArtifact{std::nullopt, digest::sha1_hex("client-bytes"), meta("/client.jar")};
    fake.serve(meta("/log.xml"), "<log/>");
    // The argument template carries ${path}; the file itself is expected under assets/log_configs
    // by its id.
    v.logging = version::LoggingClient{"-Dlog=${path}", version::LoggingFile{"client-1.7.xml", digest::sha1_hex("<log/>"), meta("/log.xml")}};
    for (std::string name : {"a", "b"}) {
      std::string path = "org/" + name + "/1/" + name + "-1.jar";
      fake.serve(lib(path), "lib-" + name);
      v.libraries.push_back({"org:" + name + ":1", path, lib(path), digest::sha1_hex("lib-" + name), false, {}});
    }
    // A library with neither URL nor hash cannot be fetched, which ensure reports as a warning
    // rather than an error.
    v.libraries.push_back({"org:local:1", "org/local/1/local-1.jar", std::nullopt, std::nullopt, false, {}});

    // add_asset returns each object's hash; two index names share hashes[0], so only two objects
    // exist for three names.
    hashes = {fake.add_asset("sound-one"), fake.add_asset("texture-two")};
    Json objects = {{"sounds/one.ogg", {{"hash", hashes[0]}, {"size", 9}}},
                    {"sounds/copy.ogg", {{"hash", hashes[0]}, {"size", 9}}},
                    {"textures/two.png", {{"hash", hashes[1]}, {"size", 11}}}};
    // virtual set to true asks for copies of each object under assets/virtual/<index id>/<name>.
    index_body = Json{{"objects", objects}, {"virtual", true}}.dump();
    fake.serve(meta("/indexes/legacy.json"), index_body);
    // The index SHA-1 is taken over the exact dumped text, so any change to index_body needs a new
    // hash, as the legacy-copies test does.
    v.asset_index = version::AssetIndexRef{"legacy", digest::sha1_hex(index_body), std::nullopt, std::nullopt,
                                           meta("/indexes/legacy.json")};
  }

  // verify false skips hashing and stamp writing; a null log passes no callback at all.
  Result<std::vector<std::string>> ensure(ProgressLog* log = nullptr, bool verify = true) {
    return download::ensure_version_files(client, root, v, verify, log ? log->callback() : nullptr);
  }
  fs::path stamp_file() const { return download::stamp_path(root, v.id); }
  // Objects sit in a folder named by the first two characters of their hash.
  fs::path object(int i) const { return root / "assets" / "objects" / hashes[i].substr(0, 2) / hashes[i]; }
};

TEST_F(VersionFilesTest, FreshInstallFetchesEverythingOnceAndWritesTheStamp) {
  ProgressLog log;
  auto warnings = ensure(&log);
  ASSERT_TRUE(warnings.ok()) << warnings.error();
  // The only warning is for the library without a URL, naming its path.
  EXPECT_EQ(*warnings, std::vector<std::string>{"Eksik kütüphane (URL yok): org/local/1/local-1.jar"});

  EXPECT_EQ(testkit::read_file(root / "versions" / "1.7.10" / "1.7.10.jar"), "client-bytes");
  EXPECT_EQ(testkit::read_file(root / "assets" / "log_configs" / "client-1.7.xml"), "<log/>");
  EXPECT_EQ(testkit::read_file(root / "libraries" / "org/b/1/b-1.jar"), "lib-b");
  EXPECT_EQ(testkit::read_file(object(1)), "texture-two");
  // Two names sharing one hash lead to a single request.
  EXPECT_EQ(fake.count(fake.asset_url(hashes[0])), 1u);  // two names, one object
  EXPECT_EQ(testkit::read_file(root / "assets" / "virtual" / "legacy" / "sounds" / "copy.ogg"), "sound-one");

  // The index comes first as (0, 1), then the pool reports its 6 tasks one by one.
  ASSERT_FALSE(log.calls.empty());
  EXPECT_EQ(log.calls.front(), std::make_pair(0u, 1u));
  EXPECT_EQ(log.messages.front(), "Asset indeksi indiriliyor: legacy.json");
  // Six pool tasks: jar, logging file, the two fetchable libraries and the two distinct objects.
  EXPECT_EQ(log.calls.back(), std::make_pair(6u, 6u));

  auto stamp = download::parse_stamp(testkit::read_file(stamp_file()));
  ASSERT_TRUE(stamp.ok()) << stamp.error();
  EXPECT_EQ(stamp->asset_count, 2u);
  EXPECT_EQ(stamp->asset_index_id, "legacy");
  EXPECT_EQ(stamp->files.size(), 5u);  // jar, log, two libraries, index
  EXPECT_TRUE(stamp->files.count("lib:org/a/1/a-1.jar"));
  EXPECT_EQ(testkit::read_file(stamp_file()).find(' '), std::string::npos);  // compact
  // The stamp starts with version_id and then asset_index_id, so key order is part of what the
  // test requires.
  EXPECT_EQ(testkit::read_file(stamp_file()).rfind("{\"version_id\":\"1.7.10\",\"asset_index_id\"", 0), 0u);
}

// After a full run, a second call with unchanged sizes and times makes no requests, reports no
// progress and leaves the stamp untouched.
TEST_F(VersionFilesTest, SecondCallMakesNoRequestAndTrustsTheStamp) {
  ASSERT_TRUE(ensure().ok());
  fake.server.clear_requests();
  auto stamp_time = fs::last_write_time(stamp_file());
  // Content changed in place with the old time restored is trusted: proof that nothing is hashed.
  fs::path jar = root / "libraries" / "org/a/1/a-1.jar";
  auto jar_time = fs::last_write_time(jar);
  testkit::write_file(jar, "lib-X");
  // Restoring the earlier mtime hides the change from any check based on size and time.
  fs::last_write_time(jar, jar_time);

  ProgressLog log;
  ASSERT_TRUE(ensure(&log).ok());
  EXPECT_EQ(fake.server.total_count(), 0u);
  EXPECT_TRUE(log.calls.empty());
  EXPECT_EQ(fs::last_write_time(stamp_file()), stamp_time);
}

// A changed mtime alone makes the library be hashed again; its content still matches, so nothing
// is fetched and the stamp takes the new time.
TEST_F(VersionFilesTest, ATouchedLibraryIsHashedAgainAndTheStampFollows) {
  ASSERT_TRUE(ensure().ok());
  fs::path jar = root / "libraries" / "org/a/1/a-1.jar";
  fs::last_write_time(jar, fs::last_write_time(jar) + std::chrono::seconds(5));
  fake.server.clear_requests();
  ASSERT_TRUE(ensure().ok());
  EXPECT_EQ(fake.server.total_count(), 0u);
  auto stamp = download::parse_stamp(testkit::read_file(stamp_file()));
  EXPECT_EQ(stamp->files["lib:org/a/1/a-1.jar"].mtime_ns, download::file_meta_tuple(jar)->mtime_ns);
}

// On the stamp path objects are compared by size only: SOUND-ONE has the 9 bytes of sound-one and
// passes, while short has 5 of the 11 bytes expected and is fetched again.
TEST_F(VersionFilesTest, FastPathChecksObjectSizesOnly) {
  ASSERT_TRUE(ensure().ok());
  testkit::write_file(object(0), "SOUND-ONE");  // same size, other content: not noticed
  testkit::write_file(object(1), "short");      // wrong size: fetched again
  fake.server.clear_requests();
  ASSERT_TRUE(ensure().ok());
  EXPECT_EQ(fake.server.total_count(), 1u);
  EXPECT_EQ(fake.count(fake.asset_url(hashes[1])), 1u);
  EXPECT_EQ(testkit::read_file(object(1)), "texture-two");
  EXPECT_EQ(testkit::read_file(object(0)), "SOUND-ONE");
}

// Broken JSON, a stamp for another version and a stamp without asset_count each force the full
// check, which hashes objects, so the altered object is fetched again and a valid stamp is
// written.
TEST_F(VersionFilesTest, UnusableStampMeansAFullCheck) {
  ASSERT_TRUE(ensure().ok());
  for (std::string bad : {"{not json", R"({"version_id":"other","asset_count":0,"files":{}})",
                          R"({"version_id":"1.7.10","files":{}})"}) {
    testkit::write_file(stamp_file(), bad);
    testkit::write_file(object(0), "SOUND-ONE");  // caught now that objects are hashed
    fake.server.clear_requests();
    ASSERT_TRUE(ensure().ok());
    EXPECT_EQ(fake.server.total_count(), 1u) << bad;
    EXPECT_TRUE(download::parse_stamp(testkit::read_file(stamp_file())).ok());
  }
}

// An empty client URL means neither a fetch nor a check of the jar. With no client download at all
// the jar must already exist, and since the first call fetched nothing, its absence is an error
// naming the path.
TEST_F(VersionFilesTest, ClientJarRules) {
  v.client_download->url = "";
  EXPECT_TRUE(ensure().ok());  // nothing to fetch, nothing checked
  v.client_download.reset();
  fs::remove(root / "versions" / "1.7.10" / "1.7.10.jar");
  auto missing = ensure();
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "Client JAR bulunamadı: " + (root / "versions" / "1.7.10" / "1.7.10.jar").string());
}

// Without verification an existing library file is kept whatever its content.
TEST_F(VersionFilesTest, WithoutVerificationNothingIsHashedAndNoStampIsWritten) {
  testkit::write_file(root / "libraries" / "org/a/1/a-1.jar", "damaged");
  ASSERT_TRUE(ensure(nullptr, false).ok());
  EXPECT_EQ(testkit::read_file(root / "libraries" / "org/a/1/a-1.jar"), "damaged");
  EXPECT_FALSE(fs::exists(stamp_file()));
}

// map_to_resources copies objects into root/resources. An existing copy is kept, a name climbing
// out with .. is never written, and a hash that is not a valid digest is skipped with a warning
// that comes last.
TEST_F(VersionFilesTest, LegacyCopiesNeverOverwriteAndStayInsideTheirFolders) {
  index_body = Json{{"objects", {{"sounds/one.ogg", {{"hash", hashes[0]}, {"size", 9}}},
                                 {"../../escape.ogg", {{"hash", hashes[1]}, {"size", 11}}},
                                 {"bad-hash", {{"hash", "../../../etc"}, {"size", 1}}}}},
                    {"map_to_resources", true}}
                   .dump();
  fake.serve(meta("/indexes/legacy.json"), index_body);
  // The index hash must follow the new body, or the index would fail its own check.
  v.asset_index->sha1 = digest::sha1_hex(index_body);
  testkit::write_file(root / "resources" / "sounds" / "one.ogg", "mine");
  auto warnings = ensure();
  ASSERT_TRUE(warnings.ok()) << warnings.error();
  EXPECT_EQ(testkit::read_file(root / "resources" / "sounds" / "one.ogg"), "mine");
  EXPECT_FALSE(fs::exists(root / "escape.ogg"));
  EXPECT_EQ(warnings->back(), "Geçersiz asset özeti atlandı: bad-hash");
}

// A 500 for the index ends the call with an error naming status, file and URL, and no stamp is
// written.
TEST_F(VersionFilesTest, AFailingIndexDownloadIsNotTriedOnMirrors) {
  fake.server.on_get(fake.fake_path(meta("/indexes/legacy.json")), Reply::status_only(500));
  auto failed = ensure();
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "HTTP 500 Internal Server Error (legacy.json): " + meta("/indexes/legacy.json"));
  EXPECT_FALSE(fs::exists(stamp_file()));
}

}  // namespace
