#include "server_api/social_common.h"

#include "common/text.h"
#include "server_api/db_helpers.h"

namespace server_api {

std::optional<std::string> body_text(const Json& body, const char* key) {
  if (!body.is_object()) return std::nullopt;
  auto found = body.find(key);
  if (found == body.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

std::optional<std::string> body_user_name(const Json& body, const char* key) {
  auto raw = body_text(body, key);
  return raw ? normalize_username(std::string_view(*raw)) : std::nullopt;
}

std::optional<std::string> body_trimmed_text(const Json& body, const char* key) {
  auto raw = body_text(body, key);
  if (!raw) return std::nullopt;
  std::string_view trimmed = text::trim(*raw);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::optional<std::uint64_t> body_positive_integer(const Json& body, const char* key) {
  if (!body.is_object()) return std::nullopt;
  auto found = body.find(key);
  if (found == body.end() || !found->is_number_integer()) return std::nullopt;
  if (found->is_number_unsigned()) {
    auto value = found->get<std::uint64_t>();
    return value > 0 ? std::optional(value) : std::nullopt;
  }
  auto value = found->get<std::int64_t>();
  return value > 0 ? std::optional(static_cast<std::uint64_t>(value)) : std::nullopt;
}

std::size_t character_count(std::string_view s) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); i += text::utf8_char_length(s, i)) ++count;
  return count;
}

std::string first_characters(std::string_view s, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t taken = 0; end < s.size() && taken < count; ++taken) end += text::utf8_char_length(s, end);
  return std::string(s.substr(0, end));
}

Result<DbConnection> launcher_connection() {
  auto pool = launcher_pool();
  if (!pool) return pool.take_error();
  return (*pool)->get();
}

Result<OpenedForUsers> open_for_users(std::initializer_list<std::string_view> names) {
  auto connection = launcher_connection();
  if (!connection) return fail("MySQL bağlantısı başarısız.");
  std::vector<std::uint64_t> ids;
  for (std::string_view name : names) {
    auto id = upsert_user_id(*connection, name);
    if (!id) return fail("Kullanıcı hatası.");
    ids.push_back(*id);
  }
  return OpenedForUsers{std::move(*connection), std::move(ids)};
}

Json row_text_or_null(const DbRow& row, std::size_t column) {
  auto value = row_opt_str(row, column);
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace server_api
