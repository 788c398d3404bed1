#include "server_api/password_hash.h"

#include <exception>

#include "common/digest.h"
#include "common/text.h"

namespace server_api {

namespace {

constexpr int kIterations = 1000;
constexpr std::size_t kKeyBytes = 64;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kSaltHexLength = kSaltBytes * 2;
constexpr std::size_t kHashHexLength = kKeyBytes * 2;

// Both texts are hex of one length; OR-ing 0x20 folds A-F onto a-f and leaves digits alone, and the
// loop never stops early, so the time does not tell how many characters matched.
bool hex_equal_constant_time(std::string_view a, std::string_view b) {
  unsigned difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    difference |= static_cast<unsigned>((static_cast<unsigned char>(a[i]) | 0x20U) ^
                                        (static_cast<unsigned char>(b[i]) | 0x20U));
  }
  return difference == 0;
}

}  // namespace

std::string pbkdf2_sha512_hex(std::string_view password, std::string_view salt) {
  return text::hex_lower(digest::pbkdf2(digest::Algorithm::Sha512, password, salt, kIterations, kKeyBytes));
}

Result<std::string> random_hex(std::size_t count) {
  try {
    return text::hex_lower(digest::random_bytes(count));
  } catch (const std::exception&) {
    return fail("Güvenli rastgele değer üretilemedi.");
  }
}

Result<std::string> hash_password(std::string_view password) {
  auto salt = random_hex(kSaltBytes);
  if (!salt) return salt;
  return *salt + ":" + pbkdf2_sha512_hex(password, *salt);
}

bool verify_password(std::string_view password, std::string_view stored) {
  if (stored.size() != kSaltHexLength + 1 + kHashHexLength || stored[kSaltHexLength] != ':') return false;
  std::string_view salt = stored.substr(0, kSaltHexLength);
  std::string_view expected = stored.substr(kSaltHexLength + 1);
  if (!text::is_hex(salt) || !text::is_hex(expected)) return false;
  return hex_equal_constant_time(pbkdf2_sha512_hex(password, salt), expected);
}

}  // namespace server_api
