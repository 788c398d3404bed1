// What the social routes share besides the input rules of request_parts.h: the pooled connection they open
// with, and nullable texts of rows as JSON.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "server_api/db_helpers.h"
#include "server_api/request_parts.h"

namespace server_api {

// Unicode scalar values in a UTF-8 text (a stray byte counts as one).
std::size_t character_count(std::string_view s);

// Server names in pings and invitations keep this many characters.
inline constexpr std::size_t kMaxServerNameCharacters = 100;

// Direct messages and shoutbox posts keep at most this many characters.
inline constexpr std::size_t kMaxMessageCharacters = 500;
// The 400 answer for a message over that length; nullopt when it fits.
std::optional<std::string> message_too_long(std::string_view text);

struct OpenedForUsers {
  DbConnection connection;
  std::vector<std::uint64_t> ids;  // of the names, in their order
};
// The opening of the social routes: a pooled connection, then the names' user ids (made for new names).
// Fails with "MySQL bağlantısı başarısız." or "Kullanıcı hatası.".
Result<OpenedForUsers> open_for_users(std::initializer_list<std::string_view> names);

// The column's text, or null for NULL.
Json row_text_or_null(const DbRow& row, std::size_t column);

}  // namespace server_api
