/*
 * Builds the web API and local API addresses from configuration and reads the fields that JSON
 * answers share, treating a value of any unexpected type as absent.
 */
#include "services/zarno_api_urls.h"

#include "common/network_config.h"
#include "common/text.h"
#include "core/config.h"

namespace zarno_api {

std::string web_api_url(std::string_view action) {
  // The action is appended without encoding; only web_api_user_url percent-encodes its name.
  return std::string(network_config::web_origin()) + "/launcher/api.php?action=" + std::string(action);
}

std::string web_api_user_url(std::string_view action, std::string_view username) {
  return web_api_url(action) + "&username=" + text::percent_encode(username);
}

std::string local_api_url(std::string_view path) { return config::friends_api_base() + std::string(path); }

bool answer_succeeded(const Json& answer) {
  if (!answer.is_object()) return false;
  auto found = answer.find("success");
  return found != answer.end() && found->is_boolean() && found->get<bool>();
}

std::string answer_message(const Json& answer, std::string_view fallback) {
  if (answer.is_object()) {
    auto found = answer.find("message");
    if (found != answer.end() && found->is_string()) return found->get<std::string>();
  }
  return std::string(fallback);
}

const Json* value_at(const Json& value, const char* pointer) {
  const Json::json_pointer at(pointer);
  // Checking contains before at makes a missing path give nullptr instead of the exception at
  // would throw.
  return value.contains(at) ? &value.at(at) : nullptr;
}

std::optional<std::string> filled_text_at(const Json& answer, const char* pointer) {
  const Json* value = value_at(answer, pointer);
  // A text that is empty after trimming counts as missing; a kept text is returned untrimmed.
  if (!value || !value->is_string() || text::is_blank(value->get_ref<const std::string&>())) return std::nullopt;
  return value->get<std::string>();
}

}  // namespace zarno_api
