#include "server_api/request_parts.h"

#include "common/text.h"
#include "server_api/db_helpers.h"

namespace server_api {

namespace {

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
  if (question == std::string_view::npos) return {std::string(target), {}};
  return {std::string(target.substr(0, question)), parse_query(target.substr(question + 1))};
}

std::string client_address(const std::optional<std::string>& forwarded_for, std::string_view peer_address) {
  if (forwarded_for) return *forwarded_for;
  return peer_address.empty() ? "127.0.0.1" : std::string(peer_address);
}

Json parse_request_body(std::string_view body) {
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

}  // namespace server_api
