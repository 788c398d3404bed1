// Addresses of the network's web API and of the local API server, and the few answer readings that
// every web API call shares.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"

namespace zarno_api {

// The web site's /launcher/api.php with the operation in "action" (the action is a fixed name).
std::string web_api_url(std::string_view action);
// The same with the user's name as "username", percent-encoded.
std::string web_api_user_url(std::string_view action, std::string_view username);
// config::friends_api_base() followed by the path.
std::string local_api_url(std::string_view path);

// Only the JSON value true counts as success.
bool answer_succeeded(const Json& answer);
// The answer's "message" when it is a text, else the fallback.
std::string answer_message(const Json& answer, std::string_view fallback);
// The value at a JSON pointer; nullptr when there is none.
const Json* value_at(const Json& value, const char* pointer);
// A text at the JSON pointer that is not blank after trimming, as it stands.
std::optional<std::string> filled_text_at(const Json& answer, const char* pointer);

}  // namespace zarno_api
