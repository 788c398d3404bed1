/*
 * Integration tests for installing managed Java runtimes. The Vendor fixture serves an asset list
 * and a generated tar.gz from one fake server behind two rewritten origins, inside a private data
 * root. The route lambdas read Vendor's status, checksum and archive fields when each request
 * arrives, so a test changes those fields before it installs. Each test calls the installer, then
 * checks the returned path, the managed folder's contents and the requests that were recorded. The
 * cases cover reuse of an installed runtime, choice of major version, cleanup after failures and
 * concurrent installs of one major.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "common/digest.h"
#include "fakes/fake_server.h"
#include "game/java.h"
#include "support/tar_builder.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kArchivePath = "/adoptium/temurin21-binaries/releases/download/OpenJDK21U-jdk_x64_linux.tar.gz";

// A Temurin-like archive: everything under one top folder, with a bin/java that answers -version.
std::string temurin_archive(const std::string& version) {
  // The top folder name becomes part of the installed path, as the first test checks.
  std::string top = "jdk-" + version + "+13/";
  // bin/java is a shell script that prints a version banner to stderr, the way java -version does.
  // The relative symlink must survive unpacking as a link.
  return testkit::TarBuilder()
      .folder(top)
      .file(top + "bin/java",
            "#!/bin/sh\nprintf '%s\\n' 'openjdk version \"" + version + "\" 2024-01-16 LTS' "
            "'OpenJDK Runtime Environment Temurin-" + version + "+13' >&2\n",
            0755)
      .file(top + "release", "IMPLEMENTOR=\"Eclipse Adoptium\"\n")
      .symlink(top + "lib/java-link", "../bin/java")
      .tar_gz();
}

// A private data root, and the vendor's API and download host served by one fake.
struct Vendor {
  testkit::ScopedHome home;
  fakes::FakeServer server;
  fakes::UrlRewrite rewrite;
  // Members initialise in declaration order, so archive exists before its digest is computed on
  // the next line.
  std::string archive = temurin_archive("21.0.2");
  std::string published_sha256 = digest::sha256_hex(archive);
  int assets_status = 200;
  int archive_status = 200;
  // Kept so a failure case can set a failure mode on the archive route after construction.
  fakes::Route* archive_route = nullptr;

  Vendor() {
    // The API host and the download host both map to the same server.
    rewrite.add("https://api.adoptium.net", server).add("https://github.com", server);
    server.on_get("/v3/assets/latest/*", [this](const fakes::RecordedRequest&) { return assets_reply(); });
    // The lambdas reach Vendor through this, so later changes to its fields apply to every
    // following request.
    archive_route = &server.on_get(kArchivePath, [this](const fakes::RecordedRequest&) {
      return archive_status == 200 ? fakes::Reply::bytes(archive) : fakes::Reply::status_only(archive_status);
    });
  }

  fakes::Reply assets_reply() const {
    if (assets_status != 200) return fakes::Reply::status_only(assets_status);
    Json package = {{"checksum", published_sha256},
                    {"link", std::string("https://github.com") + kArchivePath},
                    {"name", "OpenJDK21U-jdk_x64_linux.tar.gz"}};
    // One entry whose binary.package holds the checksum, the link and the name. The link is the
    // download origin plus kArchivePath, so the download comes back to this same fake.
    return fakes::Reply::json(Json::array({{{"binary", {{"os", "linux"}, {"package", package}}}}}));
  }

  // declared_major stands for the major version a version file declares, when one is given.
  Result<fs::path> install(const char* version_id, std::optional<std::uint32_t> declared_major = std::nullopt) {
    return java::install_java_for_version(home.data_root(), version_id, declared_major);
  }

  fs::path java_dir() const { return home.data_root() / "java"; }

  // Only finished runtimes may be left in the managed folder: no archive, no half-unpacked folder.
  std::vector<std::string> managed_entries() const {
    std::vector<std::string> names;
    // A missing folder gives an empty list, so a failure that never created the folder still
    // counts as leaving nothing behind.
    if (!fs::exists(java_dir())) return names;
    for (const auto& entry : fs::directory_iterator(java_dir())) names.push_back(entry.path().filename().string());
    return names;
  }
};

TEST(JavaInstall, InstallsTheVendorArchiveOnceAndItProbesAsManaged) {
  Vendor vendor;
  auto installed = vendor.install("1.21.4");
  ASSERT_TRUE(installed.ok()) << installed.error();
  // The layout is java/java-<major>/<archive top folder>/bin/java.
  EXPECT_EQ(*installed, vendor.java_dir() / "java-21" / "jdk-21.0.2+13" / "bin" / "java");
  EXPECT_EQ(vendor.managed_entries(), std::vector<std::string>{"java-21"});
  // The relative link is unpacked as a link with its target unchanged.
  EXPECT_EQ(fs::read_symlink(vendor.java_dir() / "java-21" / "jdk-21.0.2+13" / "lib" / "java-link"), "../bin/java");

  auto probed = java::probe_java(*installed);
  EXPECT_EQ(probed.major, 21u);
  EXPECT_EQ(probed.version, "21.0.2");
  // The probe gives managed runtimes its own vendor label, not the archive's release file
  // implementor.
  EXPECT_EQ(probed.vendor, "Zarno Dahili");

  // The major version (21 for "1.21.4") is placed in the asset path.
  auto asked = vendor.server.requests_to("/v3/assets/latest/21/hotspot");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].param("image_type"), "jdk");
  EXPECT_EQ(asked[0].param("os"), "linux");
  EXPECT_EQ(asked[0].param("architecture"), "x64");
  EXPECT_EQ(asked[0].param("vendor"), "eclipse");
  EXPECT_EQ(asked[0].header("User-Agent"), "ZarnoLauncher/2.7.3");

  // Clearing the log lets the zero count below show that "1.21" reused the runtime already
  // installed for the same major.
  vendor.server.clear_requests();
  auto again = vendor.install("1.21");
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, *installed);
  EXPECT_EQ(vendor.server.total_count(), 0u);
  // check_java_for_version finds that runtime without installing anything.
  EXPECT_EQ(java::check_java_for_version(vendor.home.data_root(), "1.21").path, *installed);
}

TEST(JavaInstall, Java8IsAJreAndTheVersionFilesMajorIsHonoured) {
  Vendor vendor;
  ASSERT_TRUE(vendor.install("1.16.5").ok());
  // Major 8 is asked for as a jre image, while the later majors use jdk.
  EXPECT_EQ(vendor.server.requests_to("/v3/assets/latest/8/hotspot").at(0).param("image_type"), "jre");
  // A snapshot-style id gets its major only from the declared value.
  ASSERT_TRUE(vendor.install("24w14a", 21).ok());
  EXPECT_EQ(vendor.server.requests_to("/v3/assets/latest/21/hotspot").at(0).param("image_type"), "jdk");
  EXPECT_TRUE(fs::is_directory(vendor.java_dir() / "java-21"));
  // 1.17 declares Java 16; the id's 17 is the higher and is what gets installed.
  ASSERT_TRUE(vendor.install("1.17.1", 16).ok());
  // No request for 16 is made. The folder below is named after the chosen major even though the
  // fake always serves the same 21 archive.
  EXPECT_TRUE(vendor.server.requests_to("/v3/assets/latest/16/hotspot").empty());
  EXPECT_TRUE(fs::is_directory(vendor.java_dir() / "java-17"));
  EXPECT_FALSE(fs::exists(vendor.java_dir() / "java-16"));
}

TEST(JavaInstall, FailuresLeaveNothingBehind) {
  // Each case changes a fresh Vendor and then expects the install to fail.
  struct Case {
    const char* label;
    std::function<void(Vendor&)> arrange;
    std::string error;  // empty: any error
  };
  const Case cases[] = {
      {"vendor API 404", [](Vendor& v) { v.assets_status = 404; },
       "Adoptium Java indirme hatası: HTTP 404 Not Found"},
      {"archive 404", [](Vendor& v) { v.archive_status = 404; },
       "Adoptium Java indirme hatası: HTTP 404 Not Found"},
      {"bad checksum", [](Vendor& v) { v.published_sha256 = std::string(64, 'a'); },
       "Adoptium Java arşivinin SHA-256 özeti yayımlanan özetle uyuşmuyor"},
      {"no checksum", [](Vendor& v) { v.published_sha256 = ""; }, ""},
      {"cut-off download",
[](Vendor& v) { v.archive_route->failure = fakes::Failure::truncate; }, ""},
      {"archive without java",
       [](Vendor& v) {
         // The digest is recomputed so the checksum check passes, and the failure comes only from
         // the missing java executable.
         v.archive = testkit::TarBuilder().file("jdk/readme", "x").tar_gz();
         v.published_sha256 = digest::sha256_hex(v.archive);
       },
       "Java kuruldu ama " + std::string(java::executable_name()) + " bulunamadı"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A new Vendor per case gives each its own home and server, so no case sees another's files or
    // routes.
    Vendor vendor;
    c.arrange(vendor);
    auto installed = vendor.install("1.21");
    ASSERT_FALSE(installed.ok());
    if (!c.error.empty()) {
      EXPECT_EQ(installed.error(), c.error);
    }
    // After every kind of failure the managed folder must be empty: no archive and no
    // half-unpacked runtime.
    EXPECT_TRUE(vendor.managed_entries().empty());
  }
}

TEST(JavaInstall, ConcurrentInstallsOfOneMajorDownloadOnce) {
  Vendor vendor;
  auto first = std::async(std::launch::async, [&] { return vendor.install("1.21"); });
  // Two different ids that map to the same major, started at the same time.
  auto second = std::async(std::launch::async, [&] { return vendor.install("1.21.1"); });
  auto a = first.get();
  auto b = second.get();
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(*a, *b);
  // Only one download happens, and both calls return the same path.
  EXPECT_EQ(vendor.server.count(kArchivePath), 1u);
}

}  // namespace
