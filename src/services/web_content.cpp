/*
 * Fetches web content and rewards for the page and always answers a JSON object. Most calls go
 * through run_web_call, which applies the shared web back-off, sends one request and maps results
 * through a WebCall's failure and success functions. The leaderboard and music calls try the web
 * API through fetch_web_json, which also feeds the back-off, and then a second source through
 * fetch_json, which ignores it; the heartbeat makes its own request outside the back-off.
 * music_list picks the track list out of the differently shaped bodies the sources return.
 */
#include "services/web_content.h"

#include <cstdint>
#include <functional>
#include <vector>

#include "common/network_config.h"
#include "common/text.h"
#include "core/config.h"
#include "services/zarno_api_http.h"
#include "services/zarno_api_urls.h"

namespace zarno_api {

namespace {

std::string news_url() { return std::string(network_config::web_origin()) + "/launcher/download/news.json"; }

// One request to the web API or the news file with the back-off rules of those calls: no answer trips
// the back-off, any answer clears it; the failure answer carries the error text.
struct WebCall {
  http::Request request;
  std::uint64_t timeout_secs;
  std::optional<Json> cooldown_answer;  // answered without a request while the back-off runs
  // Builds the answer from an error text; failure_with makes these.
  std::function<Json(std::string error)> failure;
  // By default the JSON body, whatever its status, is the answer unchanged.
  std::function<Json(Json body)> success = [](Json body) { return body; };
};

Json run_web_call(const WebCall& call) {
  // Calls without a cooldown_answer, such as promo codes and daily rewards, are sent even during
  // the back-off.
  if (call.cooldown_answer && zarno_web_in_cooldown()) return *call.cooldown_answer;
  auto client = http_client(call.timeout_secs);
  if (!client) {
    trip_zarno_web_cooldown();
    return call.failure(client.error());
  }
  auto response = client->send(call.request);
  if (!response) {
    trip_zarno_web_cooldown();
    return call.failure(response.error());
  }
  // Any response clears the back-off, so a body that is not JSON fails without tripping it.
  clear_zarno_web_cooldown();
  auto body = response->json();
  if (!body) return call.failure(body.error());
  return call.success(std::move(*body));
}

std::function<Json(std::string)> failure_with(std::string text_key, Json extra = Json::object()) {
  // Each call starts from a copy of extra, so the captured template is never changed; success is
  // forced false and the error goes under text_key.
  return [text_key = std::move(text_key), extra = std::move(extra)](std::string error) {
    Json answer = extra;
    answer["success"] = false;
    answer[text_key] = std::move(error);
    return answer;
  };
}

Json offline_list_answer(const std::string& list_key) {
  return Json{{"success", false}, {"message", "offline"}, {"data", {{list_key, Json::array()}}}};
}

// The base without any trailing "/"; none when missing or blank.
std::optional<std::string> filled_base(const std::optional<std::string>& base) {
  if (!base || text::is_blank(*base)) return std::nullopt;
  std::string trimmed = *base;
  while (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();
  return trimmed;
}

// A GET whose JSON answer (any status) is kept; no client, no answer or no JSON give nothing.
std::optional<Json> fetch_json(std::uint64_t timeout_secs, const std::string& url) {
  auto client = http_client(timeout_secs);
  if (!client) return std::nullopt;
  auto response = client->get(url);
  if (!response) return std::nullopt;
  auto body = response->json();
  if (!body) return std::nullopt;
  return std::move(*body);
}

// A web API GET for a second-source call: skipped while the back-off runs, and feeding it.
std::optional<Json> fetch_web_json(std::uint64_t timeout_secs, const std::string& url) {
  // Returns nothing without a request while the back-off runs, so the caller falls through to its
  // second source.
  if (zarno_web_in_cooldown()) return std::nullopt;
  auto client = http_client(timeout_secs);
  if (!client) return std::nullopt;
  auto response = client->get(url);
  if (!response) {
    trip_zarno_web_cooldown();
    return std::nullopt;
  }
  clear_zarno_web_cooldown();
  auto body = response->json();
  if (!body) return std::nullopt;
  return std::move(*body);
}

// The first of the places that exists decides: an array is the list, anything else is no list.
using JsonPath = std::vector<std::string>;
std::optional<Json> music_list(const Json& body, const std::vector<JsonPath>& places) {
  for (const JsonPath& path : places) {
    const Json* at = &body;
    for (const std::string& key : path) {
      // Walks one key per level; a missing key or a non-object on the way rejects that path only.
      if (!at->is_object()) {
        at = nullptr;
        break;
      }
      auto found = at->find(key);
      at = found == at->end() ? nullptr : &*found;
      if (!at) break;
    }
    if (!at) continue;
    // The first path that exists decides: {"musics": "x"} gives nothing without trying "music" or
    // "data".
    if (at->is_array()) return *at;
    return std::nullopt;
  }
  return std::nullopt;
}

Json musics_answer(Json list) { return Json{{"success", true}, {"musics", std::move(list)}}; }

}  // namespace

Json fetch_clans() {
  return run_web_call({.request = http::Request::get(web_api_url("get_clans")),
                       .timeout_secs = 5,
                       .cooldown_answer = offline_list_answer("clans"),
                       .failure = failure_with("message", {{"data", {{"clans", Json::array()}}}})});
}

Json fetch_quests(const std::string& username) {
  return run_web_call(
      {.request = http::Request::get(web_api_user_url("get_quests", username)),
       .timeout_secs = 5,
       .cooldown_answer = offline_list_answer("quests"),
       .failure = failure_with("message", {{"data", {{"quests", Json::array()}}}})});
}

Json fetch_db_news() {
  return run_web_call({.request = http::Request::get(news_url()),
                       .timeout_secs = 4,
                       .cooldown_answer = Json{{"success", false}, {"error", "zarno_web_cooldown"}},
                       .failure = failure_with("error"),
                       .success = [](Json body) {
                         // An array body is wrapped with success true; any other JSON passes
                         // through unchanged.
                         if (!body.is_array()) return body;
                         return Json{{"success", true}, {"news", std::move(body)}};
                       }});
}

Json redeem_promo_code(const std::string& username, const std::string& code) {
  return run_web_call({.request = http::Request::post_json(web_api_url("claim_promo"),
                                                           Json{{"promo_code", code}, {"username", username}}),
                       .timeout_secs = 6,
                       .cooldown_answer = std::nullopt,
                       .failure = failure_with("message")});
}

Json claim_daily_reward(const std::string& username) {
  return run_web_call({.request = http::Request::post_json(web_api_url("claim_daily_reward"),
                                                           Json{{"username", username}}),
                       .timeout_secs = 6,
                       .cooldown_answer = std::nullopt,
                       .failure = failure_with("message")});
}

Json fetch_top_loaders(const std::optional<std::string>& auth_base) {
  auto board = fetch_web_json(5, web_api_url("get_leaderboard"));
  if (!board) {
    // The second source is asked only when the web API gave no JSON, and its JSON is kept whatever
    // its status.
    if (auto base = filled_base(auth_base)) board = fetch_json(6, *base + "/api/top-loaders");
  }
  if (!board) return Json{{"success", false}, {"message", "Sıralama alınamadı."}};
  return Json{{"success", true}, {"data", std::move(*board)}};
}

Json ostrel_heartbeat(const std::string& username, const std::string& token,
                      const std::optional<std::string>& auth_base) {
  // Trailing slashes of the given base are removed; a missing or blank base uses the default
  // authentication address.
  std::string base = filled_base(auth_base).value_or(std::string(network_config::auth_default_url()));
  auto failure = failure_with("error");
  auto client = http_client(3);
  if (!client) return failure(client.error());
  auto response = client->send(http::Request::post_form(base + "/api/launch", {{"username", username}, {"token", token}}));
  if (!response) return failure(response.error());
  auto body = response->json();
  if (!body) return failure(body.error());
  return std::move(*body);
}

Json fetch_launcher_musics() {
  if (auto body = fetch_web_json(4, web_api_url("get_music"))) {
    // The web API's list may sit at top level or under "data"; the local API server's list is
    // looked for only at top level.
    if (auto list = music_list(*body, {{"musics"}, {"music"}, {"data", "musics"}, {"data", "music"}})) return musics_answer(*list);
  }
  if (auto body = fetch_json(3, config::friends_api_base() + "/api/music/list")) {
    if (auto list = music_list(*body, {{"musics"}, {"music"}})) return musics_answer(*list);
  }
  // Reached when neither source gave a list, including when a source answered JSON with no array
  // at the expected places.
  return Json{{"success", false}, {"musics", Json::array()}};
}

}  // namespace zarno_api
