/*
 * Implements the helpers the social routes share. It counts UTF-8 characters for the message
 * length rule, opens a pooled launcher connection and resolves each given name to a user id, and
 * turns a nullable row text into JSON.
 */
#include "server_api/social_common.h"

#include "common/text.h"
#include "server_api/db_helpers.h"
#include "server_api/json_answer.h"

namespace server_api {

std::size_t character_count(std::string_view s) {
  std::size_t count = 0;
  // Steps forward by each character's encoded length, so "aç" (three bytes) counts 2.
  for (std::size_t i = 0; i < s.size(); i += text::utf8_char_length(s, i)) ++count;
  return count;
}

std::optional<std::string> message_too_long(std::string_view text) {
  if (character_count(text) <= kMaxMessageCharacters) return std::nullopt;
  return "Mesaj en fazla " + std::to_string(kMaxMessageCharacters) + " karakter olabilir.";
}

Result<OpenedForUsers> open_for_users(std::initializer_list<std::string_view> names) {
  auto connection = launcher_connection();
  if (!connection) return fail("MySQL bağlantısı başarısız.");
  std::vector<std::uint64_t> ids;
  for (std::string_view name : names) {
    // The first name that cannot be resolved fails the whole call, and the connection and the ids
    // gathered so far are dropped.
    auto id = upsert_user_id(*connection, name);
    if (!id) return fail("Kullanıcı hatası.");
    ids.push_back(*id);
  }
  return OpenedForUsers{std::move(*connection), std::move(ids)};
}

Json row_text_or_null(const DbRow& row, std::size_t column) { return text_or_null(row_opt_str(row, column)); }

}  // namespace server_api
