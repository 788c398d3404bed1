/*
 * Turns raw request pieces into the values routes use: the path and parsed query, a client address
 * with fallbacks, a body that is always JSON, and field readers. Each reader returns nullopt
 * instead of failing when its input has the wrong type or shape. Routes combine these readers, for
 * example body_user_name applies the user_name rule to body_text.
 */
#include "server_api/request_parts.h"

#include "common/text.h"
#include "server_api/db_helpers.h"

namespace server_api {

namespace {

// Example: "a=1&&b&a=2&c=x=y" gives a="2", b="" and c="x=y". A piece without '=' becomes a key
// with an empty value, and insert_or_assign lets the later repeat win.
QueryMap parse_query(std::string_view query) {
  QueryMap map;
  for (const std::string& piece : text::split(query, '&')) {
    if (piece.empty()) continue;
    auto equals = piece.find('=');
    std::string_view key = std::string_view(piece).substr(0, equals);
    std::string_view value = equals == std::string::npos ? std::string_view() : std::string_view(piece).substr(equals + 1);
    map.insert_or_assign(text::percent_decode_utf8_or_raw(key), text::percent_decode_utf8_or_raw(value));
  }
  return map;
}

}  // namespace

RequestTarget parse_request_target(std::string_view target) {
  auto question = target.find('?');
  // "/p?" splits into path "/p" and an empty query string, which yields no entries.
  if (question == std::string_view::npos) return {std::string(target), {}};
  return {std::string(target.substr(0, question)), parse_query(target.substr(question + 1))};
}

std::string client_address(const std::optional<std::string>& forwarded_for, std::string_view peer_address) {
  // A forwarded value that is present is returned even when it is an empty string.
  if (forwarded_for) return *forwarded_for;
  return peer_address.empty() ? "127.0.0.1" : std::string(peer_address);
}

Json parse_request_body(std::string_view body) {
  // Invalid UTF-8 is rejected before parsing. A valid body that is not an object, such as [1], is
  // returned as is, and the body readers then treat it as having no fields.
  if (!text::is_valid_utf8(body)) return Json::object();
  return json_io::parse_lenient(body).value_or(Json::object());
}

std::optional<std::string> query_value(const QueryMap& query, const std::string& key) {
  auto found = query.find(key);
  if (found == query.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> user_name(const std::optional<std::string>& raw) {
  return raw ? normalize_username(std::string_view(*raw)) : std::nullopt;
}

std::optional<std::string> body_text(const Json& body, const std::string& key) {
  if (!body.is_object()) return std::nullopt;
  auto found = body.find(key);
  if (found == body.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

std::optional<std::string> body_user_name(const Json& body, const std::string& key) {
  return user_name(body_text(body, key));
}

std::optional<std::string> body_trimmed_text(const Json& body, const std::string& key) {
  auto raw = body_text(body, key);
  if (!raw) return std::nullopt;
  std::string_view trimmed = text::trim(*raw);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::optional<std::uint64_t> body_positive_integer(const Json& body, const std::string& key) {
  if (!body.is_object()) return std::nullopt;
  auto found = body.find(key);
  if (found == body.end() || !found->is_number_integer()) return std::nullopt;
  // The unsigned branch accepts values above the int64 maximum. Floats such as 3.0, zero and
  // negatives all give nullopt.
  if (found->is_number_unsigned()) {
    auto value = found->get<std::uint64_t>();
    return value > 0 ? std::optional(value) : std::nullopt;
  }
  auto value = found->get<std::int64_t>();
  return value > 0 ? std::optional(static_cast<std::uint64_t>(value)) : std::nullopt;
}

std::string first_chars(std::string_view value, std::size_t count) {
  std::size_t end = 0;
  // Example: "çay" with count 2 takes 'ç' (two bytes) and 'a', so end is 3 and the result is "ça".
  // A count of 0 gives an empty string.
  for (std::size_t taken = 0; taken < count && end < value.size(); ++taken) end += text::utf8_char_length(value, end);
  return std::string(value.substr(0, end));
}

}  // namespace server_api
