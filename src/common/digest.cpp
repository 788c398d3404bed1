/*
 * Wraps OpenSSL's EVP functions for one-shot and streamed digests, HMAC, PBKDF2 and random bytes.
 * Hasher hides an EVP context behind its State: the constructor initialises it, update feeds data,
 * and finish_hex finalises it. file_hex streams a file through a Hasher in 64 KiB reads, and every
 * hex output goes through text::hex_lower.
 */
#include "common/digest.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <fstream>
#include <stdexcept>
#include <vector>

#include "common/text.h"

namespace digest {

namespace {

// A value outside the four enumerators falls back to SHA-256.
const EVP_MD* md_of(Algorithm algorithm) {
  switch (algorithm) {
    case Algorithm::Md5: return EVP_md5();
    case Algorithm::Sha1: return EVP_sha1();
    case Algorithm::Sha256: return EVP_sha256();
    case Algorithm::Sha512: return EVP_sha512();
  }
  return EVP_sha256();
}

}  // namespace

// State owns the context and frees it when destroyed. Moving a Hasher moves this pointer, which
// leaves the moved-from Hasher with no state.
struct Hasher::State {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ~State() { EVP_MD_CTX_free(ctx); }
};

Hasher::Hasher(Algorithm algorithm) : state_(std::make_unique<State>()) {
  EVP_DigestInit_ex(state_->ctx, md_of(algorithm), nullptr);
}
Hasher::~Hasher() = default;
Hasher::Hasher(Hasher&&) noexcept = default;
Hasher& Hasher::operator=(Hasher&&) noexcept = default;

void Hasher::update(std::string_view data) { EVP_DigestUpdate(state_->ctx, data.data(), data.size()); }

std::string Hasher::finish_hex() {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(state_->ctx, out, &length);
  // OpenSSL reports the digest length; for SHA-256 that is 32 bytes, which becomes 64 hex
  // characters.
  return text::hex_lower(std::string_view(reinterpret_cast<const char*>(out), length));
}

std::string raw(Algorithm algorithm, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(data.data(), data.size(), out, &length, md_of(algorithm), nullptr);
  // The bytes may contain zeros, so the string is built with an explicit length.
  return std::string(reinterpret_cast<const char*>(out), length);
}

std::string hex(Algorithm algorithm, std::string_view data) { return text::hex_lower(raw(algorithm, data)); }

Result<std::string> file_hex(Algorithm algorithm, const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("Dosya okunamadı: " + path.string());
  Hasher hasher(algorithm);
  std::vector<char> buffer(1 << 16);
  // The last read sets failbit but gcount still holds the partial chunk, which is hashed. A
  // 100000-byte file is hashed as 65536 bytes and then 34464. An empty file gives one read of 0
  // bytes and hence the digest of empty input.
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    hasher.update(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
  }
  // bad() separates a real read error from the normal end of file.
  if (in.bad()) return fail("Dosya okunamadı: " + path.string());
  return hasher.finish_hex();
}

std::string hmac(Algorithm algorithm, std::string_view key, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(md_of(algorithm), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
       data.size(), out, &length);
  return std::string(reinterpret_cast<const char*>(out), length);
}

std::string pbkdf2(Algorithm algorithm, std::string_view password, std::string_view salt, int iterations,
                   std::size_t length) {
  // The output is sized to the requested length up front, and PBKDF2 fills it in place.
  std::string out(length, '\0');
  PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                    reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()), iterations,
                    md_of(algorithm), static_cast<int>(length), reinterpret_cast<unsigned char*>(out.data()));
  return out;
}

std::string random_bytes(std::size_t count) {
  std::string out(count, '\0');
  // RAND_bytes returns 1 on success; anything else throws rather than return weak bytes.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1) {
    throw std::runtime_error("random source unavailable");  // never expected; the process cannot go on safely
  }
  return out;
}

// Letter case is ignored, so "AB12" and "ab12" compare equal.
bool hex_equal(std::string_view a, std::string_view b) { return text::iequals_ascii(a, b); }

}  // namespace digest
