/*
 * Tests four pack resource cache helpers: the byte scrambler, the zip repair that rewrites a
 * damaged archive as a plain one, the choice between keeping and downloading a cached pack, and
 * the options file edits that switch the active pack off. Zip inputs are built byte by byte with
 * RawZip so a test can set flags, extras, junk and comments that a normal writer would not
 * produce. Repaired bytes are checked at fixed offsets of the zip layout and by reading entries
 * back. The options tests work on a temporary game folder with its resourcepacks folder and
 * options.txt.
 */
#include <gtest/gtest.h>

#include "common/zip.h"
#include "launch/pack_resource_cache.h"
#include "support/raw_zip.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testkit::read_file;
using testkit::write_file;
using testkit::zip_u16;
using testkit::zip_u32;
using Action = pack::PackRefresh::Action;

// These are general-purpose flag bits of a zip entry: bit 0 marks an entry as encrypted, and bit 3
// says its sizes follow the data in a descriptor.
constexpr std::uint16_t kEncrypted = 1u << 0;
constexpr std::uint16_t kDescriptor = 1u << 3;

// Returns the text of entry index, or the open or read error wrapped in angle brackets, so a
// failed read shows up in the comparison message instead of aborting the test.
std::string entry_text(const std::string& zip, std::size_t index) {
  Result<zipfile::Archive> archive = zipfile::Archive::open_buffer(zip);
  if (!archive) return "<" + archive.error() + ">";
  Result<std::string> content = archive->read_all(index);
  return content ? *content : "<" + content.error() + ">";
}

// Writes the low two bytes of value at offset, little-endian; higher bits are dropped.
void set_u16(std::string& bytes, std::size_t offset, std::uint32_t value) {
  bytes[offset] = static_cast<char>(value & 0xff);
  bytes[offset + 1] = static_cast<char>(value >> 8);
}

// The archive's single central record repeated; the end record counts all copies.
std::string repeat_central_record(const std::string& zip, int copies) {
  // Takes the last 22 bytes as the end record, which holds only for an archive without a comment.
  // In that record, offset 16 is where the central directory starts and offset 12 is its size.
  const std::size_t end = zip.size() - 22;
  // With one entry, the whole central directory is that entry's single record.
  const std::string record = zip.substr(zip_u32(zip, end + 16), zip_u32(zip, end + 12));
  std::string out = zip.substr(0, zip_u32(zip, end + 16));
  for (int i = 0; i < copies; ++i) out += record;
  std::string end_record = zip.substr(end);
  // Offsets 8 and 10 hold the entry count on this disk and in total, and both are set to copies.
  set_u16(end_record, 8, copies);
  set_u16(end_record, 10, copies);
  // Offset 12 gets the new directory size, the record size times copies.
  set_u16(end_record, 12, static_cast<std::uint32_t>(record.size() * copies));
  return out + end_record;
}

TEST(PackScramble, TwiceGivesTheInputBackAndChangesEveryKeyedByte) {
  // The bytes 0, 7, 14 and so on make the input non-uniform.
  std::string input(100, '\0');
  for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<char>(i * 7);
  const std::string scrambled = pack::scramble_buffer(input);
  ASSERT_EQ(scrambled.size(), input.size());
  EXPECT_NE(scrambled, input);
  // On zeros the output is the pattern itself, and the pattern applied to bytes 38 to 75 equals
  // the one applied to bytes 0 to 37.
  EXPECT_EQ(pack::scramble_buffer(std::string(38, '\0')), pack::scramble_buffer(std::string(76, '\0')).substr(38));
  // Applying it twice restores the input, so one function serves both directions.
  EXPECT_EQ(pack::scramble_buffer(scrambled), input);
  EXPECT_EQ(pack::scramble_buffer(""), "");
}

TEST(PackRepair, EncryptionFlagsOnPlainEntriesAreCleared) {
  // Both entries carry the encrypted bit although their data is stored plain; the second one also
  // has bits 6 and 11 set.
  const std::string damaged = testkit::RawZip()
                                  .file("pack.mcmeta", "{\"pack\":{}}", kEncrypted)
                                  .file("assets/a.txt", "hello", kEncrypted | (1u << 6) | (1u << 11))
                                  .bytes();
  const std::string repaired = pack::sanitize_and_fix_zip(damaged);
  // The repair must change the bytes, and both entries must still read back as their plain text.
  ASSERT_NE(repaired, damaged);
  EXPECT_EQ(entry_text(repaired, 0), "{\"pack\":{}}");
  EXPECT_EQ(entry_text(repaired, 1), "hello");
  // Offset 6 of a local header holds its flags.
  EXPECT_EQ(zip_u16(repaired, 6), 0);             // first local header's flags
  // The second local header starts after the first's 30-byte header, 11-byte name and 11 bytes of
  // data. Only bit 11, the UTF-8 name flag, survives there, so bits 0 and 6 are cleared.
  EXPECT_EQ(zip_u16(repaired, 30 + 11 + 11 + 6), 1u << 11);  // second one keeps the UTF-8 flag
}

TEST(PackRepair, CommentJunkExtrasAndDataDescriptorsAreDropped) {
  testkit::RawZipEntry described;
  described.name = "b.txt";
  described.data = "second";
  described.flags = kDescriptor;
  described.local_extra = std::string(8, 'L');
  described.central_extra = std::string("\x99\x99\x04\x00" "CCCC", 8);
  // 17 junk bytes come before the first header and a 30-byte comment after the end record, so
  // every offset in the damaged input is shifted.
  const std::string damaged =
      testkit::RawZip().junk(std::string(17, 'J')).file("a.txt", "first").entry(described).comment(std::string(30, 'c')).bytes();
  const std::string repaired = pack::sanitize_and_fix_zip(damaged);

  EXPECT_EQ(zip_u32(repaired, 0), 0x04034b50u);  // the first local header now starts the file
  // The second header follows the first entry's 30-byte header, 5-byte name and 5 bytes of data,
  // so it starts at 40.
  const std::size_t second = 30 + 5 + 5;
  EXPECT_EQ(zip_u32(repaired, second), 0x04034b50u);
  EXPECT_EQ(zip_u16(repaired, second + 6), 0);        // no data descriptor flag
  // Offset 18 is the compressed size, which the descriptor flag had left to the descriptor; the
  // repair fills in 6 from the central record.
  EXPECT_EQ(zip_u32(repaired, second + 18), 6u);      // compressed size taken from the central record
  EXPECT_EQ(zip_u16(repaired, second + 28), 0);       // no extra field
  // The central directory starts right after the second entry's 30 + 5 + 6 bytes, so no descriptor
  // remains after its data.
  const std::size_t central = second + 30 + 5 + 6;    // no descriptor copied after the data
  EXPECT_EQ(zip_u32(repaired, central), 0x02014b50u);
  // Offset 42 of a central record is its local header offset. The first record is 46 bytes plus
  // its 5-byte name long, and the second record must point at the header's new position, 40.
  EXPECT_EQ(zip_u32(repaired, central + 46 + 5 + 42), second);  // second record points at its new header
  // The last two bytes are the comment length, and offset 10 of the 22-byte end record is the
  // total entry count.
  EXPECT_EQ(zip_u16(repaired, repaired.size() - 2), 0);         // no comment
  EXPECT_EQ(zip_u16(repaired, repaired.size() - 12), 2);        // two entries
  EXPECT_EQ(entry_text(repaired, 0), "first");
  EXPECT_EQ(entry_text(repaired, 1), "second");
}

TEST(PackRepair, UnsoundInputComesBackUnchanged) {
  testkit::RawZipEntry dangling;
  dangling.name = "a.txt";
  dangling.data = "data";
  // The central record points at offset 4000, past the end of the archive.
  dangling.local_offset = 4000;
  // Every central record points at the same large entry: the output would outgrow the input many times.
  const std::string overlap_zip = repeat_central_record(testkit::RawZip().file("a.txt", std::string(5000, 'x')).bytes(), 4);
  std::string truncated_central = testkit::RawZip().file("a.txt", "data").bytes();
  // Byte 12 of the end record is the low byte of the central directory size, and 0x7f makes it
  // claim more than the file holds.
  truncated_central[truncated_central.size() - 22 + 12] = 0x7f;  // central directory size beyond the file

  // The other inputs are an end signature alone, 21 bytes (too short for an end record), 200 bytes
  // with no signature, and empty input. Each fails a check and comes back byte for byte rather
  // than half repaired.
  for (const std::string& input : {testkit::RawZip().entry(dangling).bytes(), overlap_zip, truncated_central,
                                   std::string("PK\x05\x06", 4), std::string(21, 'x'), std::string(200, 'y'),
                                   std::string()}) {
    EXPECT_EQ(pack::sanitize_and_fix_zip(input), input);
  }
}

TEST(PackRepair, AnEmptyArchiveStaysAnEmptyArchive) {
  const std::string empty = testkit::RawZip().comment("note").bytes();
  const std::string repaired = pack::sanitize_and_fix_zip(empty);
  // The comment is dropped, leaving just the 22-byte end record, which is still recognised as a
  // zip.
  EXPECT_EQ(repaired.size(), 22u);
  EXPECT_TRUE(zipfile::is_zip_buffer(repaired));
}

TEST(PackRefreshDecision, FollowsLengthAndETagOfTheCheck) {
  // Stored info of a cached pack, with the length as text and either an etag or a null etag.
  const Json both = {{"contentLength", "100"}, {"etag", "\"a\""}};
  const Json no_etag = {{"contentLength", "100"}, {"etag", nullptr}};
  struct Case {
    const char* what;
    bool cache;
    std::optional<Json> info;
    pack::PackCheck check;
    Action expected;
  };
  // Without a cache every answer downloads. With a cache, a missing info file or a failed check
  // keeps it. A length or etag that differs from the stored one downloads, as does an etag where
  // none was stored. A length stored as a number never matches the checked text.
  for (const Case& c : {
           Case{"no cache", false, both, {"100", "\"a\""}, Action::download},
           Case{"no info file", true, std::nullopt, {"200", "\"b\""}, Action::keep},
           Case{"unchanged", true, both, {"100", "\"a\""}, Action::keep},
           Case{"same length, no etag", true, no_etag, {"100", std::nullopt}, Action::keep},
           Case{"other length", true, both, {"101", "\"a\""}, Action::download},
           Case{"other etag", true, both, {"100", "\"b\""}, Action::download},
           Case{"etag now, none stored", true, no_etag, {"100", "\"a\""}, Action::download},
           Case{"length stored as number", true, Json{{"contentLength", 100}}, {"100", std::nullopt}, Action::download},
           Case{"check failed", true, both, {std::nullopt, std::nullopt}, Action::keep},
           Case{"etag without length, nothing stored", true, no_etag, {std::nullopt, "\"a\""}, Action::download},
       }) {
    EXPECT_EQ(pack::decide_pack_refresh(c.cache, c.info, c.check).action, c.expected) << c.what;
  }
  // When the check brings an etag but no length and an etag is stored, the answer is a download
  // conditional on the stored etag, sent as If-None-Match.
  const pack::PackRefresh conditional = pack::decide_pack_refresh(true, both, {std::nullopt, "\"b\""});
  EXPECT_EQ(conditional.action, Action::conditional_download);
  EXPECT_EQ(conditional.if_none_match, "\"a\"");
}

TEST(PackOptions, ActivePackIsTakenOutOfBothListsAndNothingElseChanges) {
  testkit::TempDir folder;
  write_file(folder / "resourcepacks" / "morvadi_pack_active.zip", "zip");
  write_file(folder / "resourcepacks" / "other.zip", "zip");
  // Lines end in CRLF, and the active pack appears in both lists.
  write_file(folder / "options.txt",
             "version:3955\r\nresourcePacks:[\"vanilla\", \"file/morvadi_pack_active.zip\",\"file/x.zip\"]\r\n"
             "incompatibleResourcePacks:[\"file/morvadi_pack_active.zip\"]\r\nlang:tr_tr\r\n");
  // The active pack's file is deleted and other packs stay.
  pack::disable_resource_pack(folder.path());
  EXPECT_FALSE(fs::exists(folder / "resourcepacks" / "morvadi_pack_active.zip"));
  EXPECT_TRUE(fs::exists(folder / "resourcepacks" / "other.zip"));
  // Both lists lose the entry and are rewritten without spaces, other lines are kept, and line
  // ends become plain newlines with none at the end.
  EXPECT_EQ(read_file(folder / "options.txt"),
            "version:3955\nresourcePacks:[\"vanilla\",\"file/x.zip\"]\nincompatibleResourcePacks:[]\nlang:tr_tr");
}

TEST(PackOptions, GarbageListStaysOnSwitchOffAndIsReplacedByEnforcement) {
  testkit::TempDir folder;
  write_file(folder / "options.txt", "resourcePacks:garbage\nfov:0.5\n");
  write_file(folder / "resourcepacks" / "any.zip", "zip");
  write_file(folder / "resourcepacks" / "folder" / "pack.mcmeta", "{}");
  // A resourcePacks value that is not a list survives switch off; only the trailing newline goes.
  pack::disable_resource_pack(folder.path());
  EXPECT_EQ(read_file(folder / "options.txt"), "resourcePacks:garbage\nfov:0.5");

  // Enforcement empties the packs folder of files and folders alike and writes both lists anew,
  // while other settings stay.
  pack::enforce_no_resource_packs(folder.path());
  EXPECT_TRUE(fs::is_empty(folder / "resourcepacks"));
  const std::string options = read_file(folder / "options.txt");
  EXPECT_NE(options.find("resourcePacks:[\"vanilla\"]"), std::string::npos) << options;
  EXPECT_NE(options.find("incompatibleResourcePacks:[]"), std::string::npos) << options;
  EXPECT_NE(options.find("fov:0.5"), std::string::npos) << options;
}

TEST(PackOptions, SwitchOffNeverCreatesOptionsAndEnforcementDoes) {
  testkit::TempDir folder;
  // Switch off on a folder without options.txt creates none, while enforcement on a folder that
  // does not exist yet creates it together with an options.txt.
  pack::disable_resource_pack(folder.path());
  EXPECT_FALSE(fs::exists(folder / "options.txt"));
  pack::enforce_no_resource_packs(folder / "new");
  EXPECT_TRUE(fs::exists(folder / "new" / "options.txt"));
}

TEST(PackOptions, ArrayEditingKeepsAnythingThatIsNotAnArrayOfTexts) {
  // Blanks around the list go away along with the pack entry.
  EXPECT_EQ(pack::remove_pack_from_json_array(" [\"file/morvadi_pack_active.zip\", \"a\"] "), "[\"a\"]");
  EXPECT_EQ(pack::remove_pack_from_json_array("[]"), "[]");
  // A non-text item, an object, a plain string, or text that is not JSON makes the input come back
  // exactly, blanks included.
  for (const char* kept : {" garbage", "[1,\"file/morvadi_pack_active.zip\"]", "{\"a\":1}", "\"x\""}) {
    EXPECT_EQ(pack::remove_pack_from_json_array(kept), kept);
  }
}

}  // namespace
