/*
 * Tests the file helpers that other code relies on. write_atomic must replace a file whole: it
 * creates parent folders, leaves no temporary files, honours owner-only mode and survives
 * concurrent writers. Its error text must start with a fixed prefix and the path. safe_join must
 * accept only plain relative paths, and is_within compares whole path components after links are
 * resolved.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>
#include <vector>
#include <vector>

#include "common/files.h"
#include "platform/atomic_write.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(AtomicWrite, ReplacesWholeFileAndLeavesNoTemporaries) {
  testkit::TempDir dir;
  fs::path target = dir / "sub" / "data.json";
  ASSERT_TRUE(files::write_atomic(target, "first").ok());
  ASSERT_TRUE(files::write_atomic(target, "second").ok());
  EXPECT_EQ(testkit::read_file(target), "second");
  // The parent folder was created, and only the target is left in it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "sub"), fs::directory_iterator()), 1);
}

TEST(AtomicWrite, PrivateFilesAreOwnerOnly) {
  testkit::TempDir dir;
  ASSERT_TRUE(files::write_atomic(dir / "secret.json", "{}", {.private_mode = true}).ok());
  struct stat st {};
  ASSERT_EQ(::stat((dir / "secret.json").c_str(), &st), 0);
  // POSIX stat; only the permission bits are compared, and they must be owner read/write only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(AtomicWrite, ConcurrentWritersNeverLeaveHalfAFile) {
  testkit::TempDir dir;
  std::vector<std::thread> writers;
  for (int i = 0; i < 8; ++i) {
    writers.emplace_back([&, i] {
      // Eight threads each write 20 times a 10000-byte run of their own letter; results are
      // ignored, since only the final file is judged.
      for (int k = 0; k < 20; ++k) (void)files::write_atomic(dir / "f", std::string(10000, static_cast<char>('a' + i)));
    });
  }
  for (auto& t : writers) t.join();
  std::string content = testkit::read_file(dir / "f");
  ASSERT_EQ(content.size(), 10000u);
  // The final file must be full length and hold one letter only, with no mix of two writers.
  EXPECT_EQ(content.find_first_not_of(content[0]), std::string::npos);
}

TEST(AtomicWrite, FailureNamesThePath) {
  testkit::TempDir dir;
  testkit::write_file(dir / "file", "x");
  // The parent "file" is a regular file, so the write must fail.
  auto written = files::write_atomic(dir / "file" / "below", "y");
  ASSERT_FALSE(written.ok());
  // rfind at position 0 checks that the message starts with the fixed prefix and the path in
  // parentheses.
  EXPECT_EQ(written.error().rfind("Dosya yazma hatası (" + (dir / "file" / "below").string() + "): ", 0), 0u);
}

TEST(SafeJoin, RefusesEverythingThatCouldLeaveTheBase) {
  fs::path base = "/data";
  // Refused are empty, absolute, dot-dot, escaping, "./"-prefixed, backslash, drive-like,
  // embedded-NUL and "./"-inside forms; the NUL case needs the explicit length 3 to keep the byte.
  for (std::string bad : std::vector<std::string>{"", "/etc/passwd", "..", "a/../../b", "./a", "a\\b", "C:x", std::string("a\0b", 3), "a/./b"}) {
    EXPECT_FALSE(files::safe_join(base, bad).ok()) << bad;
  }
  EXPECT_EQ(*files::safe_join(base, "mods/a.jar"), fs::path("/data/mods/a.jar"));
  // ".." inside a longer name such as "a..b" is an ordinary component and is allowed.
  EXPECT_EQ(*files::safe_join(base, "a..b/c"), fs::path("/data/a..b/c"));
}

TEST(IsWithin, ComparesWholeComponentsAfterResolvingLinks) {
  testkit::TempDir dir;
  fs::create_directories(dir / "root" / "in");
  fs::create_directories(dir / "rootx");
  fs::create_directory_symlink(dir / "rootx", dir / "root" / "link");
  EXPECT_TRUE(files::is_within(dir / "root", dir / "root" / "in" / "a.png"));
  // "rootx" shares the text prefix "root" but is a different component, so it is not inside.
  EXPECT_FALSE(files::is_within(dir / "root", dir / "rootx" / "a.png"));
  // The link sits under root but resolves to rootx, so it counts as outside.
  EXPECT_FALSE(files::is_within(dir / "root", dir / "root" / "link" / "a.png"));
  EXPECT_FALSE(files::is_within(dir / "root", dir / "root" / ".." / "rootx"));
}

}  // namespace
