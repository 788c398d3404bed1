// Deleting a file below a folder without being led elsewhere by a link on the way.
#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using platform::Removal;

// Each case gives remove_file_beneath a path relative to root and expects a successful call
// carrying removed, missing or refused. The repeated first path shows that a second removal
// reports missing, not an error. Refusals cover a linked folder, a file link, a plain folder, a
// path through a file link, a ".." detour, an absolute path and the empty string.
TEST(RemoveFileBeneath, NoLinkBelowTheRootIsFollowedAndOnlyRegularFilesGo) {
  testkit::TempDir elsewhere;
  testkit::write_file(elsewhere / "doc.txt", "precious");
  testkit::TempDir root;
  testkit::write_file(root / "a" / "b" / "file.txt", "x");
  fs::create_directories(root / "a" / "folder");
  fs::create_directory_symlink(elsewhere.path(), root / "linked");
  fs::create_symlink(elsewhere / "doc.txt", root / "a" / "link.txt");

  struct Case {
    const char* relative;
    Removal outcome;
  };
  const Case cases[] = {
      {"a/b/file.txt", Removal::removed},
      {"a/b/file.txt", Removal::missing},
      {"a/missing/file.txt", Removal::missing},
      {"linked/doc.txt", Removal::refused},
      {"a/link.txt", Removal::refused},
      {"a/folder", Removal::refused},
      {"a/link.txt/doc.txt", Removal::refused},
      {"a/../linked/doc.txt", Removal::refused},
      {"/etc/hostname", Removal::refused},
      {"", Removal::refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    auto removal = platform::remove_file_beneath(root.path(), c.relative);
    ASSERT_TRUE(removal.ok()) << removal.error();
    EXPECT_EQ(*removal, c.outcome);
  }
  // The refused cases leave everything in place: the outside file keeps its text, and the link and
  // the folder still stand.
  EXPECT_EQ(testkit::read_file(elsewhere / "doc.txt"), "precious");
  EXPECT_TRUE(fs::is_symlink(root / "a" / "link.txt"));
  EXPECT_TRUE(fs::is_directory(root / "a" / "folder"));

  // The root itself may be a link (a data root moved to another disk, say).
  testkit::write_file(root / "a" / "b" / "next.txt", "x");
  fs::create_directory_symlink(root.path(), elsewhere / "root-link");
  // value_or turns an error into refused, so a failure shows as a mismatch instead of an
  // exception.
  EXPECT_EQ(platform::remove_file_beneath(elsewhere / "root-link", "a/b/next.txt").value_or(Removal::refused),
            Removal::removed);
  EXPECT_FALSE(fs::exists(root / "a" / "b" / "next.txt"));
}

}  // namespace
