/*
 * Integration tests for the game-file download layer against a fake file server: fetching and
 * checking the version manifest and version JSON, the download pool's concurrency limit and
 * progress reports, retries and mirror fallback, digest checks with ".part" files, and small file
 * helpers. Each test gets a fresh fake, a temp root and a client built by
 * mojang::build_http_client. The fixture resets the Fabric mirror preference, because a successful
 * mirror download switches it on and that state would otherwise carry into later tests and reorder
 * their candidate URLs.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <tuple>

#include "common/digest.h"
#include "common/network_config.h"
#include "fakes/game_files_fake.h"
#include "game/download.h"
#include "game/mojang.h"

namespace {

namespace fs = std::filesystem;
using fakes::Failure;
using fakes::Reply;

// Uses EXPECT rather than ASSERT because fatal assertions can only be used in functions returning
// void; a client that cannot be built marks the test as failed.
http::Client game_client() {
  auto client = mojang::build_http_client();
  EXPECT_TRUE(client.ok());
  return *client;
}

struct DownloadTest : ::testing::Test {
  fakes::GameFilesFake fake;
  testkit::TempDir root;
  http::Client client = game_client();

  // Without this reset, FabricMirrorSuccessTurnsThePreferenceOn would leave the mirror first in
  // candidate_urls for any test that runs after it.
  DownloadTest() { download::reset_fabric_maven_mirror_preference_for_tests(); }

  // Joins the configured libraries base and a relative path with one slash; the fake's rewrite
  // sends the result to the fake server.
  std::string lib_url(const std::string& rest) const {
    return std::string(network_config::mojang_libraries_base()) + "/" + rest;
  }
  std::string fabric_url(const std::string& rest) const {
    return std::string(network_config::fabric_maven_base()) + "/" + rest;
  }
};

// ---- Mojang metadata ----

TEST_F(DownloadTest, ManifestIsParsedAndTheClientIsBuiltOnce) {
  // The entry has a null sha1 and an extra unknown field; the parser must accept both, reading the
  // null as an absent digest.
  fake.serve_manifest({{{"id", "1.21.4"}, {"type", "release"}, {"url", "https://x/a.json"}, {"releaseTime", "t"},
                        {"sha1", nullptr}, {"unknown", {1, 2}}}});
  auto manifest = mojang::fetch_version_manifest(client);
  ASSERT_TRUE(manifest.ok()) << manifest.error();
  EXPECT_EQ(manifest->latest.snapshot, "25w01a");
  ASSERT_NE(manifest->find("1.21.4"), nullptr);
  EXPECT_FALSE(manifest->find("1.21.4")->sha1.has_value());
  // Lookup is exact: a trailing space finds nothing.
  EXPECT_EQ(manifest->find("1.21.4 "), nullptr);
  // A second client built later shares the first one's connection pool.
  EXPECT_TRUE(game_client().shares_pool_with(client));
}

TEST_F(DownloadTest, ManifestFailuresNameTheirCause) {
  // rfind(prefix, 0) == 0 checks that the error starts with the prefix, whatever serde-style
  // detail follows.
  auto missing_snapshot = mojang::parse_version_manifest(R"({"latest": {"release": "1"}, "versions": []})");
  ASSERT_FALSE(missing_snapshot.ok());
  EXPECT_EQ(missing_snapshot.error().rfind("missing field `snapshot`", 0), 0u);

  // The error text holds both the status code and its reason phrase.
  fake.server.on_get(fake.fake_path(fake.manifest_url()), Reply::status_only(503));
  auto down = mojang::fetch_version_manifest(client);
  ASSERT_FALSE(down.ok());
  EXPECT_EQ(down.error(), "Mojang manifest HTTP hatası: 503 Service Unavailable");

  fake.server.on_get(fake.fake_path(fake.manifest_url()), Reply::text("{not json"));
  auto broken = mojang::fetch_version_manifest(client);
  ASSERT_FALSE(broken.ok());
  // Only the prefix is fixed; the parser's own message follows it.
  EXPECT_EQ(broken.error().rfind("Mojang manifest JSON hatası: ", 0), 0u);
}

// The body is checked against the manifest's SHA-1 before it may replace the file on disk, so a
// mismatch or an HTTP error leaves the earlier file as it was.
TEST_F(DownloadTest, VersionJsonIsCheckedBeforeItReplacesTheFile) {
  const std::string body = R"({"mainClass": "a.B"})";
  const std::string url = std::string(network_config::mojang_meta_base()) + "/v1/packages/x/1.21.4.json";
  fake.serve(url, body);
  fs::path target = root.path() / "versions" / "1.21.4" / "1.21.4.json";

  // The expected digest is computed from the served body, so only its letter case differs from
  // what the code computes.
  mojang::ManifestVersion entry{"1.21.4", "release", url, "t", digest::sha1_hex(body)};
  for (auto& c : entry.sha1.value()) c = static_cast<char>(std::toupper(c));  // upper case still matches
  ASSERT_TRUE(mojang::download_version_json(client, root.path(), entry).ok());
  EXPECT_EQ(testkit::read_file(target), body);

  testkit::write_file(target, "previous");
  // Forty zeros are valid hex that cannot match this body, which forces the mismatch path.
  entry.sha1 = std::string(40, '0');
  auto mismatch = mojang::download_version_json(client, root.path(), entry);
  ASSERT_FALSE(mismatch.ok());
  EXPECT_EQ(mismatch.error(), "1.21.4 JSON SHA-1 uyuşmazlığı: beklenen " + std::string(40, '0') + ", gelen " +
                                  digest::sha1_hex(body));
  EXPECT_EQ(testkit::read_file(target), "previous");

  entry.url = std::string(network_config::mojang_meta_base()) + "/missing.json";
  auto missing = mojang::download_version_json(client, root.path(), entry);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "1.21.4 JSON HTTP hatası: 404 Not Found");
  EXPECT_EQ(testkit::read_file(target), "previous");
}

// A version JSON that no longer parses counts as missing and is fetched again. One that parses is
// kept, so a second call makes no request. An unknown id and an id that climbs out of the folder
// are both refused.
TEST_F(DownloadTest, EnsureVersionJsonRefetchesAFileThatNoLongerReads) {
  const std::string body = R"({"mainClass": "a.B"})";
  const std::string url = std::string(network_config::mojang_meta_base()) + "/v1/1.20.1.json";
  fake.serve(url, body);
  fake.serve_manifest({{{"id", "1.20.1"}, {"type", "release"}, {"url", url}, {"releaseTime", "t"}}});
  fs::path target = root.path() / "versions" / "1.20.1" / "1.20.1.json";
  testkit::write_file(target, "{\"mainClass\": ");  // cut short
  ASSERT_TRUE(mojang::ensure_version_json(client, root.path(), "1.20.1").ok());
  EXPECT_EQ(testkit::read_file(target), body);
  ASSERT_TRUE(mojang::ensure_version_json(client, root.path(), "1.20.1").ok());
  EXPECT_EQ(fake.count(url), 1u);  // a good file is kept
  auto unknown = mojang::ensure_version_json(client, root.path(), "9.9");
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error(), "Minecraft sürümü bulunamadı: 9.9");
  EXPECT_FALSE(mojang::ensure_version_json(client, root.path(), "../escape").ok());
}

// ---- The pool ----

std::vector<download::DownloadTask> serve_tasks(fakes::GameFilesFake& fake, const fs::path& root, int count,
                                                const std::string& prefix = "lib") {
  // Serves count small files named prefix/i.jar, each with body prefix+i, and returns matching
  // tasks that carry the body's SHA-1, so every task is verified.
  std::vector<download::DownloadTask> tasks;
  for (int i = 0; i < count; ++i) {
    std::string body = prefix + std::to_string(i);
    std::string url = std::string(network_config::mojang_libraries_base()) + "/" + prefix + "/" + std::to_string(i) + ".jar";
    fake.serve(url, body);
    tasks.push_back({url, root / prefix / (std::to_string(i) + ".jar"), prefix + std::to_string(i), digest::sha1_hex(body)});
  }
  return tasks;
}

// The number of tasks to run and the exact "done" values the callback must see, in order.
struct ProgressCase {
  int tasks;
  std::vector<unsigned> expected;
};

// Three tasks report each one; 41 report every fifth and then 41; 100 report every fifth, the last
// being a multiple of five and so not repeated; no tasks mean no reports.
TEST_F(DownloadTest, ProgressIsReportedForEachOrEveryFifthAndTheLast) {
  auto steps = [](unsigned from, unsigned to, unsigned by) {
    std::vector<unsigned> v;
    for (unsigned i = from; i <= to; i += by) v.push_back(i);
    return v;
  };
  std::vector<unsigned> for41 = steps(5, 40, 5);
  for41.push_back(41);
  for (const ProgressCase& c : {ProgressCase{3, {1, 2, 3}}, ProgressCase{41, for41}, ProgressCase{100, steps(5, 100, 5)},
                                ProgressCase{0, {}}}) {
    testkit::TempDir dir;
    // Each case gets its own prefix, because all cases serve from the same fake and would
    // otherwise serve the same URLs.
    auto tasks = serve_tasks(fake, dir.path(), c.tasks, "p" + std::to_string(c.tasks));
    std::mutex m;
    std::vector<unsigned> seen;
    // The callback can run on pool threads, hence the mutex around the shared vector.
    auto status = download::run_download_pool(client, tasks, true, [&](unsigned done, unsigned total, const std::string&) {
      std::lock_guard lock(m);
      EXPECT_EQ(total, static_cast<unsigned>(c.tasks));
      seen.push_back(done);
    });
    ASSERT_TRUE(status.ok()) << status.error();
    // Reports never go backwards, so what arrives is exactly the expected sequence.
    EXPECT_EQ(seen, c.expected) << c.tasks << " tasks";
  }
}

TEST_F(DownloadTest, AtMostTwelveDownloadsRunAtOnce) {
  // Each answer waits until twelve requests are in flight (or a second passes), so a slow machine
  // still reaches the limit, and a thirteenth request would show up in the peak.
  std::mutex m;
  std::condition_variable cv;
  int in_flight = 0;
  int peak = 0;
  std::vector<download::DownloadTask> tasks;
  for (int i = 0; i < 40; ++i) {
    std::string url = lib_url("slow/" + std::to_string(i) + ".jar");
    // Each handler counts itself in flight, records the peak and waits up to a second for twelve
    // to be in flight before it answers.
    fake.server.on_get(fake.fake_path(url), [&](const fakes::RecordedRequest&) {
      std::unique_lock lock(m);
      peak = std::max(peak, ++in_flight);
      cv.notify_all();
      cv.wait_for(lock, std::chrono::seconds(1), [&] { return in_flight >= 12; });
      --in_flight;
      return Reply::bytes("x");
    });
    // No digest is given, so the one-byte "x" answer is accepted as it is.
    tasks.push_back({url, root.path() / "slow" / (std::to_string(i) + ".jar"), "s", std::nullopt});
  }
  ASSERT_TRUE(download::run_download_pool(client, tasks, true, nullptr).ok());
  // Equality, not just at most twelve: with 40 tasks and each answer held back, the pool must
  // actually reach its limit, and a thirteenth request would raise the peak.
  EXPECT_EQ(peak, 12);
}

TEST_F(DownloadTest, FirstFailureStopsTheBatchAndNamesTheTask) {
  auto tasks = serve_tasks(fake, root.path(), 20);
  tasks[1].url = "https://files.elsewhere.example/missing.jar";  // no mirrors for other hosts
  // The foreign host is rewritten onto the fake under /elsewhere, where nothing is served, so that
  // task gets a 404.
  fake.rewrite.add("https://files.elsewhere.example", fake.server.origin() + "/elsewhere");
  tasks[1].label = "broken";
  // Only the first two tasks are run, so the broken one is reached early.
  auto status = download::run_download_pool(client, {tasks.begin(), tasks.begin() + 2}, true, nullptr);
  ASSERT_FALSE(status.ok());
  // The error names the task's label and its original URL, not the rewritten one.
  EXPECT_EQ(status.error(), "HTTP 404 Not Found (broken): https://files.elsewhere.example/missing.jar");
  EXPECT_EQ(fake.server.count("/elsewhere/missing.jar"), 1u);  // a 404 is not worth a second try
}

TEST_F(DownloadTest, TruncatedDownloadMovesToAMirrorAndNeverLandsUnderItsName) {
  const std::string body(200000, 'z');
  const std::string rest = "org/lib/1.0/lib-1.0.jar";
  // The fake cuts the body short, so every try at this URL fails.
  fake.serve(lib_url(rest), body).failure = Failure::truncate;
  download::DownloadTask task{lib_url(rest), root.path() / "lib.jar", "org:lib:1.0", digest::sha1_hex(body)};

  auto failed = download::download_single_with_retry(client, task, true);
  ASSERT_FALSE(failed.ok());
  // A download that failed leaves nothing under the target's name.
  EXPECT_FALSE(fs::exists(task.path));
  // The cut-short task URL is tried twice; CreeperHost and BMCLAPI answer 404 once each; nothing else.
  EXPECT_EQ(fake.count(lib_url(rest)), 2u);
  EXPECT_EQ(fake.count(std::string(network_config::creeperhost_maven_base()) + rest), 1u);
  EXPECT_EQ(fake.count(std::string(network_config::bmclapi_maven_base()) + rest), 1u);
  // Four requests in total: no other mirror is tried for a Mojang library URL.
  EXPECT_EQ(fake.server.total_count(), 4u);

  // Once the CreeperHost mirror serves the file, a retry succeeds through it, and the ".part" file
  // is moved into place.
  fake.serve(std::string(network_config::creeperhost_maven_base()) + rest, body);
  ASSERT_TRUE(download::download_single_with_retry(client, task, true).ok());
  EXPECT_EQ(testkit::read_file(task.path), body);
  EXPECT_FALSE(fs::exists(root.path() / "lib.jar.part"));
}

TEST_F(DownloadTest, DigestMismatchRemovesThePartFileAndKeepsTheOldTarget) {
  fake.serve(lib_url("a.jar"), "new content");
  // The forty-letter digest cannot match "new content", so the check fails after the whole body
  // has been downloaded.
  download::DownloadTask task{lib_url("a.jar"), root.path() / "a.jar", "a", std::string(40, 'A')};
  testkit::write_file(task.path, "old");
  auto status = download::download_single(client, task, true);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "SHA-1 uyuşmazlığı (a): beklenen " + std::string(40, 'A') + ", gelen " +
                                digest::sha1_hex("new content"));
  // The target keeps its earlier content because the new bytes only ever sat in the ".part" file.
  EXPECT_EQ(testkit::read_file(task.path), "old");
  EXPECT_FALSE(fs::exists(root.path() / "a.jar.part"));

  task.sha1 = "";  // empty counts as absent
  EXPECT_TRUE(download::download_single(client, task, true).ok());
  task.sha1 = std::string(40, 'A');
  EXPECT_TRUE(download::download_single(client, task, false).ok());  // no check without verify
}

// Cut short, blocked by a folder at the target, and failing its digest: whichever step fails, no
// ".part" file remains.
TEST_F(DownloadTest, EveryFailedDownloadRemovesItsPartFile) {
  const std::string body(200000, 'p');
  fake.serve(lib_url("cut.jar"), body).failure = Failure::truncate;
  fake.serve(lib_url("folder.jar"), body);
  fake.serve(lib_url("bad.jar"), body);
  fs::create_directories(root.path() / "folder.jar" / "inside");  // the finished file cannot take its place
  const std::tuple<const char*, std::string, std::string> cases[] = {
      {"cut short", "cut.jar", digest::sha1_hex(body)},
      {"target is a folder", "folder.jar", ""},
      {"digest differs", "bad.jar", std::string(40, 'A')},
  };
  // SCOPED_TRACE puts the case label on any failure in this iteration.
  for (const auto& [label, name, sha1] : cases) {
    SCOPED_TRACE(label);
    download::DownloadTask task{lib_url(name), root.path() / name, name, sha1};
    ASSERT_FALSE(download::download_single(client, task, true).ok());
    EXPECT_FALSE(fs::exists(root.path() / (name + ".part")));
  }
}

TEST_F(DownloadTest, FabricMirrorSuccessTurnsThePreferenceOn) {
  const std::string rest = "net/fabricmc/loader/0.16/loader-0.16.jar";
  // For a Fabric maven URL the order is the Fabric host, then Sponge, CreeperHost, Maven Central
  // and BMCLAPI, each with the same relative path.
  EXPECT_EQ(download::candidate_urls(fabric_url(rest)),
            (std::vector<std::string>{fabric_url(rest), std::string(network_config::sponge_maven_base()) + rest,
                                      std::string(network_config::creeperhost_maven_base()) + rest,
                                      std::string(network_config::maven_central_base()) + rest,
                                      std::string(network_config::bmclapi_maven_base()) + rest}));
  // The Fabric host answers 404, so the download falls through to the Sponge mirror.
  fake.server.on_get(fake.fake_path(fabric_url(rest)), Reply::status_only(404));
  fake.serve(std::string(network_config::sponge_maven_base()) + rest, "jar");
  ASSERT_TRUE(download::download_single_with_retry(client, {fabric_url(rest), root.path() / "l.jar", "l", std::nullopt}, true).ok());
  EXPECT_TRUE(download::prefers_fabric_maven_mirror());

  // Once a mirror has succeeded, the Sponge mirror comes first and the Fabric host moves to the
  // end.
  auto after = download::candidate_urls(fabric_url(rest));
  EXPECT_EQ(after.front(), std::string(network_config::sponge_maven_base()) + rest);
  EXPECT_EQ(after.back(), fabric_url(rest));

  // Other letter case or plain http gets no mirrors.
  EXPECT_EQ(download::candidate_urls("https://MAVEN.fabricmc.net/x.jar").size(), 1u);
  EXPECT_EQ(download::candidate_urls("http://maven.fabricmc.net/x.jar").size(), 1u);
}

TEST(DownloadFiles, ValidityMetadataAndGapCopies) {
  testkit::TempDir dir;
  fs::create_directory(dir / "folder");
  // A folder is never a valid file, even when there is no digest and no verification.
  EXPECT_FALSE(download::file_valid(dir / "folder", std::nullopt, false));
  testkit::write_file(dir / "f", "abc");
  // Without verification any digest passes, and with verification an empty digest counts as
  // absent. A digest passes whatever its letter case, and one that differs in its final digit
  // fails.
  EXPECT_TRUE(download::file_valid(dir / "f", "wrong", false));
  EXPECT_TRUE(download::file_valid(dir / "f", "", true));
  EXPECT_TRUE(download::file_valid(dir / "f", "A9993E364706816ABA3E25717850C26C9CD0D89D", true));
  EXPECT_FALSE(download::file_valid(dir / "f", "a9993e364706816aba3e25717850c26c9cd0d89e", true));

  // Sets the time about sixty years back, before the Unix epoch on a present-day clock;
  // file_meta_tuple reports such a time as 0 and still gives the length.
  fs::last_write_time(dir / "f", fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 60));
  EXPECT_EQ(download::file_meta_tuple(dir / "f")->mtime_ns, 0u);
  EXPECT_EQ(download::file_meta_tuple(dir / "f")->length, 3u);
  // A folder has no metadata tuple.
  EXPECT_FALSE(download::file_meta_tuple(dir / "folder").has_value());

  testkit::write_file(dir / "target", "kept");
  // An existing target is left untouched, and missing parent folders are created for a new one.
  ASSERT_TRUE(download::copy_if_missing(dir / "f", dir / "target").ok());
  EXPECT_EQ(testkit::read_file(dir / "target"), "kept");
  ASSERT_TRUE(download::copy_if_missing(dir / "f", dir / "new" / "sub" / "t").ok());
  EXPECT_EQ(testkit::read_file(dir / "new" / "sub" / "t"), "abc");
}

}  // namespace
