// Readers of single fields of a JSON request body, with the fall-backs the routes share.
#pragma once

#include <optional>
#include <string>

#include "common/json.h"

namespace server_api {

// The member as sent when it is a string; nullopt when absent, not a string or the body is no object.
std::optional<std::string> body_string(const Json& body, const char* key);
// The string member without surrounding blanks, or fallback when that leaves nothing.
std::string trimmed_body_text(const Json& body, const char* key, const std::string& fallback);

}  // namespace server_api
