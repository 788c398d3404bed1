// What the local API derives from a request before a route is chosen: path and query from the raw
// request target, the client address, the JSON body, and the shared input rules of the routes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"

namespace server_api {

using QueryMap = std::map<std::string, std::string>;

struct RequestTarget {
  std::string path;  // as received: not decoded
  QueryMap query;
};

// Splits at the first '?'. Query pieces are split at '&' (empty ones skipped) and at their first '=';
// keys and values are percent-decoded when the result is valid UTF-8 ('+' stays '+'); the last
// repeat of a key wins.
RequestTarget parse_request_target(std::string_view target);

// The first X-Forwarded-For value as received, else the peer's address, else "127.0.0.1".
// Only recorded by the routes that log it; never trusted for a decision.
std::string client_address(const std::optional<std::string>& forwarded_for, std::string_view peer_address);

// A POST body as JSON: an empty, unreadable or non-UTF-8 body is an empty object.
Json parse_request_body(std::string_view body);

// Input rules shared by the routes.
std::optional<std::string> query_value(const QueryMap& query, const std::string& key);
// Trimmed, 1 to 32 bytes; nullopt otherwise (also when absent).
std::optional<std::string> user_name(const std::optional<std::string>& raw);
// A body field that is a JSON string; nullopt when the body is no object, the key is missing or holds
// another type.
std::optional<std::string> body_text(const Json& body, const std::string& key);
// The field as a user name (the user_name rule).
std::optional<std::string> body_user_name(const Json& body, const std::string& key);
// The field trimmed, when it is a string that is not blank.
std::optional<std::string> body_trimmed_text(const Json& body, const std::string& key);
// A request or message id: a JSON integer above 0; nullopt for anything else.
std::optional<std::uint64_t> body_positive_integer(const Json& body, const std::string& key);
// The first `count` Unicode characters (not bytes).
std::string first_chars(std::string_view value, std::size_t count);

}  // namespace server_api
