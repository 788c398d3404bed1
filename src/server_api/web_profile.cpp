/*
 * Looks a user up in three tiers. The first is the launcher database's users table, the second is
 * the web API's get_user answer with a five-second timeout, and the third is fixed defaults. A
 * tier that fails at any step gives nullopt and the next one is tried, so every valid name gets
 * 200. Both lookups give credits as text and rawCredits as a number.
 */
#include "server_api/web_profile.h"

#include <cmath>
#include <optional>

#include "common/json.h"
#include "server_api/db_helpers.h"
#include "services/zarno_api_http.h"
#include "services/zarno_api_urls.h"

namespace server_api {

namespace {

constexpr std::uint64_t kWebTimeoutSeconds = 5;

const char* const kProfileDefaultRole = "Oyuncu";

// A number that is not finite has no JSON form: null.
Json finite_or_null(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

std::optional<Json> database_profile(const std::string& name) {
  auto connection = launcher_connection();
  if (!connection) return std::nullopt;
  // When several rows share the name, ORDER BY id makes the lowest id win.
  auto found = connection->execute(
      "SELECT id, username, role, credits, total_playtime_minutes FROM users WHERE username = ? "
      "ORDER BY id",
      {name});
  // A failed statement and an unknown name both fall through to the web API.
  if (!found || found->rows.empty()) return std::nullopt;
  const DbRow& row = found->rows[0];
  // credits keeps the stored text while rawCredits parses it, so "12.50" gives 12.5; text that
  // cannot be read gives 0, and a result that is not finite gives null.
  std::string credits = row_opt_str(row, 3).value_or("0");
  double raw_credits = DbValue(credits).as_double().value_or(0.0);
  return Json{{"success", true},
              {"username", row_str(row, 1)},
              {"credits", credits},
              {"rawCredits", finite_or_null(raw_credits)},
              {"role", row_opt_str(row, 2).value_or(kProfileDefaultRole)},
              {"playtime", row_i64(row, 4)}};
}

// A string stays as it is; any other value is its JSON text (12.5 gives "12.5").
std::string credits_text(const Json& credits) {
  return credits.is_string() ? credits.get<std::string>() : json_io::dump(credits);
}

std::optional<Json> web_api_profile(const std::string& name) {
  auto client = zarno_api::http_client(kWebTimeoutSeconds);
  if (!client) return std::nullopt;
  auto answer = client->get(zarno_api::web_api_user_url("get_user", name));
  if (!answer) return std::nullopt;
  auto body = json_io::parse_lenient(answer->body);
  if (!body || !body->is_object()) return std::nullopt;
  auto success = body->find("success");
  // Only a literal true counts; "success": 1 or "success": "true" is rejected.
  if (success == body->end() || *success != Json(true)) return std::nullopt;
  const auto user_pointer = Json::json_pointer("/data/user");
  // A body without /data/user is rejected rather than filled with defaults.
  if (!body->contains(user_pointer)) return std::nullopt;
  const Json& user = body->at(user_pointer);
  // A user that is not an object, or one without credits, gets the credits text "0".
  bool has_credits = user.is_object() && user.contains("credits");
  return Json{{"success", true},
              {"username", json_io::member_or(user, "username", name)},
              {"credits", has_credits ? credits_text(user.at("credits")) : "0"},
              {"rawCredits", json_io::member_or(user, "credits", 0)},
              {"role", json_io::member_or(user, "role", kProfileDefaultRole)},
              {"playtime", json_io::member_or(user, "total_playtime_minutes", 0)}};
}

}  // namespace

JsonAnswer route_leaderos_profile(const std::optional<std::string>& raw_name) {
  auto name = user_name(raw_name);
  // A name that fails user_name's check answers 400 before any lookup.
  if (!name) return json_failure(400, "Geçersiz kullanıcı adı.");
  if (auto profile = database_profile(*name)) return {200, std::move(*profile)};
  if (auto profile = web_api_profile(*name)) return {200, std::move(*profile)};
  // The default answer has no "playtime" member.
  return {200,
          {{"success", true}, {"username", *name}, {"credits", "0.00"}, {"rawCredits", 0}, {"role", kProfileDefaultRole}}};
}

HttpAnswer route_leaderos_profile(const RouteRequest& request) {
  return respond_json(route_leaderos_profile(query_value(request.target.query, "username")));
}

}  // namespace server_api
