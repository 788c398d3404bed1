// Private folders and files created fresh: what the self-update writes a program into.
#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Two calls with the same prefix must give two different folders, both directly under the parent.
// A missing parent is an error and is not created.
TEST(PrivateDir, EachCallMakesANewFolderOpenToItsOwnerOnly) {
  testkit::TempDir parent;
  auto first = platform::make_private_dir(parent.path(), "zarno-x-");
  auto second = platform::make_private_dir(parent.path(), "zarno-x-");
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_NE(*first, *second);
  EXPECT_EQ(first->parent_path(), parent.path());
  EXPECT_TRUE(first->filename().string().starts_with("zarno-x-"));
  // Masking with `perms::all` drops the setuid, setgid and sticky bits, so only the mode 0700 is
  // compared.
  EXPECT_EQ(fs::status(*first).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_FALSE(platform::make_private_dir(parent / "missing", "x-").ok());
}

// Writes append in the order they are made, and a write after `close` fails.
TEST(NewFile, CreatedOnceWithItsModeAndNeverThroughALink) {
  testkit::TempDir dir;
  auto file = platform::NewFile::create(dir / "program", 0700);
  ASSERT_TRUE(file.ok()) << file.error();
  ASSERT_TRUE(file->write("ab").ok());
  ASSERT_TRUE(file->write("cd").ok());
  ASSERT_TRUE(file->close().ok());
  EXPECT_FALSE(file->write("late").ok());
  EXPECT_EQ(testkit::read_file(dir / "program"), "abcd");
  EXPECT_EQ(fs::status(dir / "program").permissions() & fs::perms::all, fs::perms::owner_all);

  // Creation is exclusive, so the same path is never opened twice.
  EXPECT_FALSE(platform::NewFile::create(dir / "program", 0700).ok());  // exists already
  fs::create_symlink(dir / "target", dir / "link");
  EXPECT_FALSE(platform::NewFile::create(dir / "link", 0600).ok());
  // The link's target was not created, so `create` refused the link instead of following it.
  EXPECT_FALSE(fs::exists(dir / "target"));
}

}  // namespace
