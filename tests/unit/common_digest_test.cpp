/*
 * Checks the digest helpers: one-shot SHA-1, SHA-256, SHA-512, MD5, HMAC and PBKDF2 against fixed
 * expected hex strings. It also checks that a streamed Hasher and a file digest agree with the
 * one-shot result, that a missing file gives an error result, and the small helpers hex_equal and
 * random_bytes.
 */
#include <gtest/gtest.h>

#include "common/digest.h"
#include "common/text.h"
#include "support/test_support.h"

namespace {

TEST(Digest, KnownVectors) {
  EXPECT_EQ(digest::sha1_hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(digest::sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(text::hex_lower(digest::md5_raw("")), "d41d8cd98f00b204e9800998ecf8427e");
  // Only the first 16 hex characters of the SHA-512 digest are compared.
  EXPECT_EQ(digest::sha512_hex("abc").substr(0, 16), "ddaf35a193617aba");
  // RFC 6070 PBKDF2-HMAC-SHA1, 2 iterations.
  EXPECT_EQ(text::hex_lower(digest::pbkdf2(digest::Algorithm::Sha1, "password", "salt", 2, 20)),
            "ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957");
  EXPECT_EQ(text::hex_lower(digest::hmac(digest::Algorithm::Sha256, "key", "The quick brown fox jumps over the lazy dog")),
            "f7bc83f430538424b13298e6aa6fb143ef4d59a14946175997479dbc2d1a3cd8");
}

TEST(Digest, StreamedAndFileDigestsMatchOneShot) {
  digest::Hasher hasher(digest::Algorithm::Sha1);
  hasher.update("a");
  hasher.update("bc");
  // Feeding "a" then "bc" must give the same digest as hashing "abc" in one call.
  EXPECT_EQ(hasher.finish_hex(), digest::sha1_hex("abc"));
  testkit::TempDir dir;
  std::string big(300000, 'x');
  testkit::write_file(dir / "f", big);
  EXPECT_EQ(*digest::file_hex(digest::Algorithm::Sha1, dir / "f"), digest::sha1_hex(big));
  // A missing file gives an error result rather than a digest of nothing.
  EXPECT_FALSE(digest::file_hex(digest::Algorithm::Sha1, dir / "missing").ok());
}

TEST(Digest, HexComparisonIgnoresCase) {
  EXPECT_TRUE(digest::hex_equal("ABCDEF", "abcdef"));
  EXPECT_FALSE(digest::hex_equal("abc", "abd"));
  // Only the length of the random output is checked.
  EXPECT_EQ(digest::random_bytes(32).size(), 32u);
}

}  // namespace
