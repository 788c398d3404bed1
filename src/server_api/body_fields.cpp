/*
 * Reads single string members of a request body; trimmed_body_text builds on body_string.
 */
#include "server_api/body_fields.h"

#include "common/text.h"

namespace server_api {

std::optional<std::string> body_string(const Json& body, const char* key) {
  if (!body.is_object()) return std::nullopt;
  auto found = body.find(key);
  if (found == body.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

std::string trimmed_body_text(const Json& body, const char* key, const std::string& fallback) {
  auto value = body_string(body, key);
  // Missing, non-string and all-blank values all end at fallback.
  std::string trimmed = value ? std::string(text::trim(*value)) : std::string();
  return trimmed.empty() ? fallback : trimmed;
}

}  // namespace server_api
