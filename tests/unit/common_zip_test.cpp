#include <gtest/gtest.h>

#include "common/zip.h"
#include "support/test_support.h"
#include "support/zip_builder.h"

namespace {

TEST(ZipArchive, ReadsEntriesFromFileAndBuffer) {
  testkit::TempDir dir;
  testkit::write_zip(dir / "a.jar", {{"META-INF/", ""}, {"sub/x.txt", "hello"}});
  auto from_file = zipfile::Archive::open_file(dir / "a.jar");
  ASSERT_TRUE(from_file.ok()) << from_file.error();
  auto from_buffer = zipfile::Archive::open_buffer(testkit::read_file(dir / "a.jar"));
  ASSERT_TRUE(from_buffer.ok()) << from_buffer.error();
  for (const zipfile::Archive* archive : {&from_file.value(), &from_buffer.value()}) {
    ASSERT_EQ(archive->entry_count(), 2u);
    EXPECT_TRUE(archive->entry(0)->is_dir);
    auto file = archive->entry(1);
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(file->name, "sub/x.txt");
    EXPECT_EQ(file->size, 5u);
    EXPECT_EQ(file->crc, 0x3610a686u);  // CRC-32 of "hello"
    EXPECT_EQ(archive->read_all(1).value_or(""), "hello");
    EXPECT_FALSE(archive->entry(2).ok());
  }
}

TEST(ZipArchive, RecognisesZipsAndRefusesOthers) {
  testkit::TempDir dir;
  testkit::write_zip(dir / "ok.zip", {{"a", "b"}});
  testkit::write_file(dir / "text.zip", "plain text, not an archive");
  EXPECT_TRUE(zipfile::is_zip_file(dir / "ok.zip"));
  EXPECT_FALSE(zipfile::is_zip_file(dir / "text.zip"));
  EXPECT_FALSE(zipfile::is_zip_file(dir / "missing.zip"));
  EXPECT_TRUE(zipfile::is_zip_buffer(testkit::read_file(dir / "ok.zip")));
  EXPECT_FALSE(zipfile::is_zip_buffer("PK\x03\x04 truncated"));
}

TEST(ZipArchive, DamagedContentFailsTheRead) {
  testkit::TempDir dir;
  std::string content(4096, 'z');
  testkit::write_zip(dir / "d.zip", {{"big.bin", content}});
  std::string bytes = testkit::read_file(dir / "d.zip");
  // Damage the entry's data, which follows its name in the local header.
  bytes[bytes.find("big.bin") + 9] ^= 0x55;
  auto archive = zipfile::Archive::open_buffer(bytes);
  ASSERT_TRUE(archive.ok());
  EXPECT_FALSE(archive->read_all(0).ok());
}

// A backslash separates like a slash and a "." segment is nothing, as Windows archivers write names.
TEST(ZipArchive, EntryNamesNeverLeaveTheTarget) {
  for (const char* name : {"../x", "/etc/passwd", "a/../../b", "C:/x", "", "..\\x", "\\abs", "C:\\x", "a\\..\\..\\b",
                           "./../x", ".", "./"}) {
    EXPECT_FALSE(zipfile::target_path("/base", name).ok()) << name;
  }
  const std::vector<std::pair<std::string, std::string>> landing = {
      {"a/b.so", "/base/a/b.so"}, {"a\\b.so", "/base/a/b.so"}, {"./dot.jar", "/base/dot.jar"},
      {"a/./b", "/base/a/b"},     {".\\sub\\", "/base/sub"},   {"sub\\c.jar", "/base/sub/c.jar"}};
  for (const auto& [name, path] : landing) {
    EXPECT_EQ(zipfile::target_path("/base", name).value_or("refused"), std::filesystem::path(path)) << name;
  }
}

}  // namespace
