// What the social routes share: the input rules of their JSON bodies, the pooled connection they open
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
#include "server_api/database.h"

namespace server_api {

// The field when it is a JSON string; nullopt when absent, of another kind, or the body is no object.
std::optional<std::string> body_text(const Json& body, const char* key);
// The field as a user name (trimmed, 1 to 32 bytes).
std::optional<std::string> body_user_name(const Json& body, const char* key);
// The field trimmed, when it is a string that is not blank.
std::optional<std::string> body_trimmed_text(const Json& body, const char* key);
// The field when it is a JSON integer above 0.
std::optional<std::uint64_t> body_positive_integer(const Json& body, const char* key);

// Unicode scalar values in a UTF-8 text (a stray byte counts as one).
std::size_t character_count(std::string_view s);
// The first count characters.
std::string first_characters(std::string_view s, std::size_t count);

// Server names in pings and invitations keep this many characters.
inline constexpr std::size_t kMaxServerNameCharacters = 100;

// A connection of the launcher database's pool.
Result<DbConnection> launcher_connection();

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
