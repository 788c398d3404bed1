/*
 * Checks the password hashing against a fixed salt and hash value, and checks which stored strings
 * `verify_password` accepts. A stored password is 32 lowercase hex characters of salt, one ":",
 * and the 128 hex characters of `pbkdf2_sha512_hex` taken over the salt's text. Hashing the same
 * password twice must give different salts, and each result must still verify.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "common/text.h"
#include "server_api/password_hash.h"

namespace {

const std::string kSalt = "00112233445566778899aabbccddeeff";
const std::string kHash =
    "7786545b1dd8b7c801812600716f0349a7d2c150cf7fa2b428ee936e0a01d28e13f897eeb1962411ffa432f31c9fc0b090e110ea2af7ebeafb"
    "d230d5ad2e3899";

// Takes the string by value, so the caller's copy is left as it was.
std::string upper(std::string value) {
  std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::toupper(c); });
  return value;
}

// The value the network's other systems compute for "test1234" with this salt text.
TEST(PasswordHash, DerivesTheNetworksCheckValueFromTheSaltText) {
  EXPECT_EQ(server_api::pbkdf2_sha512_hex("test1234", kSalt), kHash);
  EXPECT_TRUE(server_api::verify_password("test1234", kSalt + ":" + kHash));
  // The salt's text is the salt, not the bytes it spells.
  std::string raw_salt;
  for (int i = 0; i < 16; ++i) raw_salt += static_cast<char>(i * 0x11);
  EXPECT_NE(server_api::pbkdf2_sha512_hex("test1234", raw_salt), kHash);
}

TEST(PasswordHash, OnlyTheExactFormatWithTheRightPasswordMatches) {
  struct Case {
    std::string password;
    std::string stored;
    bool matches;
  };
  // The first case shows the hash part is compared without regard to case. Every other case breaks
  // exactly one rule of the format or uses the wrong password.
  const Case cases[] = {
      {"test1234", kSalt + ":" + upper(kHash), true},
      {"test1235", kSalt + ":" + kHash, false},
      {"", kSalt + ":" + kHash, false},
      {"", "", false},
      {"test1234", kSalt + kHash, false},                                // no ":"
      {"test1234", ":" + server_api::pbkdf2_sha512_hex("test1234", ""), false},  // empty salt
      {"test1234", kSalt + ":" + kHash + ":", false},                    // an extra ":"
      {"test1234", kSalt + "::" + kHash, false},
      {"test1234", kSalt + ":" + kHash + " ", false},                    // trailing blank
      {"test1234", kSalt + ":" + kHash.substr(0, 127), false},
      {"test1234", "zz" + kSalt.substr(2) + ":" + kHash, false},         // salt not hex
      {"test1234", kSalt + ":" + kHash.substr(0, 126) + "zz", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(server_api::verify_password(c.password, c.stored), c.matches) << "'" << c.password << "' " << c.stored;
  }
}

TEST(PasswordHash, EachHashHasAFreshSaltAndVerifies) {
  auto first = server_api::hash_password("şifre 1");
  auto second = server_api::hash_password("şifre 1");
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_NE(*first, *second);
  for (const std::string& stored : {*first, *second}) {
    // 32 salt characters + 1 ":" + 128 hash characters = 161.
    ASSERT_EQ(stored.size(), 161u);
    EXPECT_TRUE(text::is_hex_of_length(stored.substr(0, 32), 32));
    EXPECT_EQ(stored.substr(0, 32), text::to_lower_ascii(stored.substr(0, 32)));
    EXPECT_EQ(stored.substr(33), server_api::pbkdf2_sha512_hex("şifre 1", stored.substr(0, 32)));
    EXPECT_TRUE(server_api::verify_password("şifre 1", stored));
    EXPECT_FALSE(server_api::verify_password("şifre 2", stored));
  }
}

}  // namespace
