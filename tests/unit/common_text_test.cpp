#include <gtest/gtest.h>

#include <vector>

#include "common/text.h"

namespace {

TEST(Text, TrimsAsciiAndUnicodeWhiteSpace) {
  EXPECT_EQ(text::trim("\xC2\xA0 \t name \xE3\x80\x80\n"), "name");
  EXPECT_EQ(text::trim_ascii("\xC2\xA0 x "), "\xC2\xA0 x");
  EXPECT_TRUE(text::is_blank(" \xE2\x80\x83 "));
  EXPECT_EQ(text::trim("\xff "), "\xff");  // invalid bytes are not white space
}

TEST(Text, ChangesTheCaseOfAsciiLettersOnly) {
  EXPECT_EQ(text::to_lower_ascii("AbÇ-Z"), "abÇ-z");
  EXPECT_EQ(text::to_upper_ascii("aBç-z"), "ABç-Z");
  EXPECT_TRUE(text::iequals_ascii("Notch", "nOTCH"));
  EXPECT_TRUE(text::starts_with_ci("ZARNO://x", "zarno://"));
}

TEST(Text, PercentEncodingRoundTripsAndFallsBackOnInvalidUtf8) {
  EXPECT_EQ(text::percent_encode("a b/ç"), "a%20b%2F%C3%A7");
  EXPECT_EQ(text::percent_decode_bytes("a%20b%zz%4"), "a b%zz%4");
  EXPECT_EQ(text::percent_decode_utf8_or_raw("%C3%A7"), "ç");
  EXPECT_EQ(text::percent_decode_utf8_or_raw("%FF%41"), "%FF%41");
  EXPECT_EQ(text::form_encode("a b&c"), "a+b%26c");
}

TEST(Text, Base64) {
  for (std::string s : std::vector<std::string>{"", "f", "fo", "foo", "foob", "fooba", "foobar", std::string("\0\xff", 2)}) {
    auto decoded = text::base64_decode(text::base64_encode(s));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, s);
  }
  EXPECT_EQ(text::base64_encode("foobar"), "Zm9vYmFy");
  EXPECT_EQ(text::base64_decode("Zm9vYg"), "foob");
  EXPECT_FALSE(text::base64_decode("Zm9v!").has_value());
  EXPECT_FALSE(text::base64_decode("Z").has_value());
}

TEST(Text, Utf8ValidationAndRepair) {
  EXPECT_TRUE(text::is_valid_utf8("çğ€😀"));
  EXPECT_FALSE(text::is_valid_utf8("\xC0\x80"));      // overlong
  EXPECT_FALSE(text::is_valid_utf8("\xED\xA0\x80"));  // surrogate
  EXPECT_EQ(text::to_valid_utf8("a\xffz"), "a\xEF\xBF\xBDz");
  EXPECT_EQ(text::utf8_encode(0x1F600), "😀");
}

TEST(Text, HexAndUuid) {
  EXPECT_EQ(text::hex_lower(std::string("\x01\xAB", 2)), "01ab");
  EXPECT_TRUE(text::is_hex_of_length("A1b2", 4));
  EXPECT_FALSE(text::is_hex_of_length("A1g2", 4));
  EXPECT_EQ(text::uuid_with_dashes("0123456789abcdef0123456789abcdef"), "01234567-89ab-cdef-0123-456789abcdef");
  std::string uuid = text::random_uuid();
  EXPECT_EQ(uuid.size(), 36u);
  EXPECT_EQ(uuid[14], '4');
  EXPECT_NE(uuid, text::random_uuid());
}

}  // namespace
