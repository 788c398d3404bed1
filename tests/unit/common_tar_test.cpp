#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/tar.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "support/tar_builder.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class TarExtract : public ::testing::Test {
 protected:
  testkit::TempDir dir;
  fs::path target = dir / "out";

  Status extract(const std::string& gz_bytes) {
    testkit::write_file(dir / "a.tar.gz", gz_bytes);
    return tar::extract_tar_gz(dir / "a.tar.gz", target, platform::file_creation_mask());
  }

  // Nothing may appear beside the target folder but the archive itself.
  void expect_nothing_outside() {
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      EXPECT_TRUE(entry.path() == target || entry.path() == dir / "a.tar.gz") << entry.path();
    }
  }
};

fs::perms perms_of(const fs::path& path) { return fs::symlink_status(path).permissions(); }

TEST_F(TarExtract, UnpacksFilesFoldersLinksAndModes) {
  std::string long_name = "jdk/" + std::string(120, 'n') + "/file.txt";
  auto archive = testkit::TarBuilder()
                     .folder("./jdk/")
                     .file("./jdk/bin/java", "#!/bin/sh\n", 04755)
                     .file("jdk/release", "JAVA_VERSION=\"21\"", 0444)
                     .file(long_name, "long")
                     .symlink("jdk/lib/java-link", "../bin/java")
                     .hard_link("jdk/bin/java-copy", "jdk/bin/java")
                     .entry('3', "jdk/dev/tty", "", "", 0600)
                     .tar_gz();
  ASSERT_TRUE(extract(archive).ok());
  EXPECT_EQ(testkit::read_file(target / "jdk/bin/java"), "#!/bin/sh\n");
  EXPECT_EQ(perms_of(target / "jdk/bin/java"), static_cast<fs::perms>(0755));  // no set-user-id
  EXPECT_EQ(perms_of(target / "jdk/release"), static_cast<fs::perms>(0444));
  EXPECT_EQ(testkit::read_file(target / long_name), "long");
  EXPECT_EQ(fs::read_symlink(target / "jdk/lib/java-link"), "../bin/java");
  EXPECT_EQ(testkit::read_file(target / "jdk/bin/java-copy"), "#!/bin/sh\n");
  EXPECT_FALSE(fs::exists(target / "jdk/dev/tty"));
}

TEST_F(TarExtract, ReadsWhatGnuTarWritesInEveryFormat) {
  testkit::TempDir source;
  fs::create_directories(source / "jdk-17.0.9+9" / "bin");
  testkit::write_file(source / "jdk-17.0.9+9" / "bin" / "java", "run");
  fs::permissions(source / "jdk-17.0.9+9" / "bin" / "java", static_cast<fs::perms>(0750));
  std::string deep = "jdk-17.0.9+9/legal/" + std::string(90, 'm') + "/" + std::string(90, 'x') + ".txt";
  fs::create_directories((source / deep).parent_path());
  testkit::write_file(source / deep, "license");
  fs::create_symlink("bin/java", source / "jdk-17.0.9+9" / "java-link");
  for (const char* format : {"gnu", "pax", "ustar"}) {
    SCOPED_TRACE(format);
    fs::remove_all(target);
    platform::SpawnOptions options;
    options.argv = {"tar", std::string("--format=") + format, "-C", source.path().string(), "-czf",
                    (dir / "a.tar.gz").string(), "."};
    auto packed = platform::run_captured(options, 30s);
    ASSERT_TRUE(packed.ok() && packed->status.code == 0);
    ASSERT_TRUE(tar::extract_tar_gz(dir / "a.tar.gz", target, platform::file_creation_mask()).ok());
    EXPECT_EQ(testkit::read_file(target / deep), "license");  // ustar: split into prefix and name
    EXPECT_EQ(testkit::read_file(target / "jdk-17.0.9+9/java-link"), "run");
    EXPECT_EQ(perms_of(target / "jdk-17.0.9+9/bin/java"), static_cast<fs::perms>(0750));
  }
}

TEST_F(TarExtract, RefusesEntriesAndLinksThatLeaveTheTarget) {
  const std::pair<const char*, testkit::TarBuilder> cases[] = {
      {"climbs out", testkit::TarBuilder().file("jdk/../../evil", "x")},
      {"absolute name", testkit::TarBuilder().file("/tmp/evil", "x")},
      {"backslash", testkit::TarBuilder().file("..\\evil", "x")},
      {"link climbs out", testkit::TarBuilder().symlink("jdk/up", "../../outside")},
      {"absolute link", testkit::TarBuilder().symlink("jdk/passwd", "/etc/passwd")},
      {"chained links", testkit::TarBuilder().symlink("self", ".").symlink("parent", "self/..")},
      {"dangling chain out",
       testkit::TarBuilder().symlink("a/b/c/s", "../../..").symlink("a/b/c/esc", "s/../../outside/x")},
      {"chain out through a later link", testkit::TarBuilder().symlink("a/b/esc", "s/../../x").symlink("a/b/s", "../..")},
      {"link loop", testkit::TarBuilder().symlink("a", "b").symlink("b", "a")},
      {"write through a link", testkit::TarBuilder().folder("sub").symlink("lib", "sub").file("lib/x", "x")},
      {"hard link out", testkit::TarBuilder().hard_link("jdk/copy", "../a.tar.gz")},
      {"long name climbs out", testkit::TarBuilder().file(std::string(100, 'a') + "/../../../evil", "x")},
  };
  for (const auto& [label, builder] : cases) {
    SCOPED_TRACE(label);
    fs::remove_all(target);
    EXPECT_FALSE(extract(builder.tar_gz()).ok());
    expect_nothing_outside();
  }
}

TEST_F(TarExtract, KeepsLinkChainsThatStayInside) {
  auto archive = testkit::TarBuilder()
                     .symlink("jdk/lib/up", "..")
                     .symlink("jdk/lib/later", "up/bin/not-yet")  // dangles, but inside
                     .symlink("jdk/top", "lib/up/lib/up/..")
                     .file("jdk/bin/java", "run")
                     .tar_gz();
  ASSERT_TRUE(extract(archive).ok());
  EXPECT_EQ(fs::read_symlink(target / "jdk/lib/later"), "up/bin/not-yet");
  EXPECT_TRUE(fs::is_symlink(target / "jdk/top"));
}

TEST_F(TarExtract, ArchiveModesPassThroughTheUmask) {
  testkit::write_file(dir / "fresh", "x");  // what the umask leaves of a new file's 0666
  auto archive = testkit::TarBuilder().file("open", "x", 0666).file("run", "x", 0777).tar_gz();
  ASSERT_TRUE(extract(archive).ok());
  const auto mask = static_cast<fs::perms>(platform::file_creation_mask());
  EXPECT_EQ(perms_of(target / "open"), perms_of(dir / "fresh"));
  EXPECT_EQ(perms_of(target / "run"), static_cast<fs::perms>(0777) & ~mask);
}

TEST_F(TarExtract, ReportsBrokenArchives) {
  std::string good = testkit::TarBuilder().file("jdk/bin/java", std::string(5000, 'j')).tar_gz();
  std::string bad_checksum = testkit::TarBuilder().file("jdk/bin/java", "j").tar();
  bad_checksum[0] = 'k';
  const std::pair<const char*, std::string> cases[] = {
      {"cut short", good.substr(0, good.size() / 2)},
      {"bad header sum", testkit::gzip(bad_checksum)},
      {"not an archive", "<html>Service unavailable</html>"},
      {"data cut off", testkit::gzip(testkit::TarBuilder().file("a", std::string(2000, 'a')).tar().substr(0, 1024))},
  };
  for (const auto& [label, bytes] : cases) {
    SCOPED_TRACE(label);
    auto status = extract(bytes);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().rfind("Arşiv bozuk: ", 0), 0u) << status.error();
  }
  EXPECT_FALSE(tar::extract_tar_gz(dir / "missing.tar.gz", target, platform::file_creation_mask()).ok());
}

}  // namespace
