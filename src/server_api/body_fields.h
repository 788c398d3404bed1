// Input rules of the social routes' JSON bodies, and the pooled connection every social route opens with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// A connection of the launcher database's pool.
Result<DbConnection> launcher_connection();

}  // namespace server_api
