// Stored passwords of the local accounts: "salthex32:hex128", PBKDF2-HMAC-SHA-512 with 1000 iterations
// and a 64-byte key, the salt's 32 hex characters (not its raw bytes) used as the salt. The network's
// other systems verify the same format, so none of it may change.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/result.h"

namespace server_api {

// Hex text (128 lower-case characters) of the derived key.
std::string pbkdf2_sha512_hex(std::string_view password, std::string_view salt);

// Hex text of `count` bytes from the system's cryptographic random source; fails only when it does.
Result<std::string> random_hex(std::size_t count);

// A fresh 16-byte salt and the stored text; fails only when the random source does.
Result<std::string> hash_password(std::string_view password);

// True only for a stored text of exactly 32 hex characters, ":" and 128 hex characters whose hash
// equals the password's (hex letter case ignored); compared in constant time.
bool verify_password(std::string_view password, std::string_view stored);

}  // namespace server_api
