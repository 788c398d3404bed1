// Digests and randomness over OpenSSL; hex output is lower case.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace digest {

enum class Algorithm { Md5, Sha1, Sha256, Sha512 };

// Raw digest bytes.
std::string raw(Algorithm algorithm, std::string_view data);
std::string hex(Algorithm algorithm, std::string_view data);
inline std::string sha1_hex(std::string_view data) { return hex(Algorithm::Sha1, data); }
inline std::string sha256_hex(std::string_view data) { return hex(Algorithm::Sha256, data); }
inline std::string sha512_hex(std::string_view data) { return hex(Algorithm::Sha512, data); }
inline std::string md5_raw(std::string_view data) { return raw(Algorithm::Md5, data); }

// Hex digest of a whole file, streamed.
Result<std::string> file_hex(Algorithm algorithm, const std::filesystem::path& path);

// Incremental digest for data that arrives in pieces (downloads).
class Hasher {
 public:
  explicit Hasher(Algorithm algorithm);
  ~Hasher();
  Hasher(Hasher&&) noexcept;
  Hasher& operator=(Hasher&&) noexcept;
  void update(std::string_view data);
  std::string finish_hex();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

std::string hmac(Algorithm algorithm, std::string_view key, std::string_view data);
std::string pbkdf2(Algorithm algorithm, std::string_view password, std::string_view salt, int iterations,
                   std::size_t length);

// Cryptographically random bytes.
std::string random_bytes(std::size_t count);

// Compares hex digests regardless of letter case.
bool hex_equal(std::string_view a, std::string_view b);

}  // namespace digest
