#include "services/zarno_api_auth.h"

#include <cstdint>
#include <string_view>

#include "common/text.h"
#include "core/config.h"
#include "core/config_accounts.h"
#include "core/debug_log.h"
#include "services/local_accounts.h"
#include "services/zarno_api_http.h"
#include "services/zarno_api_roles.h"
#include "services/zarno_api_urls.h"

namespace zarno_api {

namespace {

constexpr std::string_view kLoginPath = "/api/auth/login";
constexpr std::string_view kRegisterPath = "/api/auth/register";
constexpr std::string_view kMenuState = "Menüde Bekliyor";

constexpr std::string_view kLoginNeedsBoth = "Kullanıcı adı ve şifre gereklidir.";
constexpr std::string_view kWrongCredentials = "Kullanıcı adı veya şifre hatalı.";
constexpr std::string_view kSignInForbidden = "Bu hesapla giriş yapılamıyor: hesap engellenmiş veya yasaklanmış olabilir.";
constexpr std::string_view kLoginUnreachable = "Giriş yapılamadı. Sunucu bağlantısını kontrol edin.";
constexpr std::string_view kBadRegisterName = "Geçersiz kullanıcı adı (3-32 karakter).";
constexpr std::string_view kShortPassword = "Şifre en az 4 karakter olmalıdır.";
constexpr std::string_view kRegisterRefused = "Kayıt yapılamadı.";
constexpr std::string_view kRegisterUnreachable =
    "Sunucuya bağlanılamadı (zaman aşımı). Lütfen bağlantınızı kontrol edin.";
constexpr std::string_view kBadSsoCode = "Geçersiz SSO oturum kodu.";
constexpr std::string_view kSsoRefused = "SSO kodu geçersiz veya süresi dolmuş.";
constexpr std::string_view kSsoLocalRefused = "SSO kodu doğrulanamadı veya süresi doldu.";
constexpr std::string_view kSsoServerUnreachable =
    "Sunucuya ulaşılamadığı için SSO kodu doğrulanamadı. Bağlantınızı kontrol edip tekrar deneyin.";
constexpr std::string_view kSsoNoUser = "SSO kullanıcı verisi alınamadı.";
constexpr std::string_view kSsoSignedIn = "Web oturumu ile giriş yapıldı!";

Json failure(std::string_view message) { return Json{{"success", false}, {"message", message}}; }

// The user record of an answer: "/data/user", or (where allowed) "data" itself; an empty object when
// there is none or it is not an object.
const Json& user_record(const Json& answer, bool data_itself_counts) {
  static const Json empty = Json::object();
  const Json* record = value_at(answer, "/data/user");
  if (!record && data_itself_counts) record = value_at(answer, "/data");
  return record && record->is_object() ? *record : empty;
}

const Json* member(const Json& record, std::string_view key) {
  auto found = record.find(key);
  return found == record.end() ? nullptr : &*found;
}

struct SignedInUser {
  std::string username;
  std::string role;
  Json email;
  std::string credits;
  std::string token;

  Json to_json() const {
    return Json{{"username", username}, {"role", role}, {"email", email}, {"credits", credits}, {"token", token}};
  }
};

// Role, e-mail and credits follow one rule for every source; name and token are the caller's.
SignedInUser user_from_record(const Json& record, std::string username, std::string token) {
  SignedInUser user{std::move(username), std::string(kDefaultRole), nullptr, "0.00", std::move(token)};
  if (const Json* role = member(record, "role"); role && role->is_string()) user.role = role->get<std::string>();
  if (const Json* email = member(record, "email")) user.email = *email;
  if (const Json* credits = member(record, "credits"); credits && !credits->is_null()) {
    user.credits = credits->is_string() ? credits->get<std::string>() : json_io::dump(*credits);
  }
  return user;
}

std::optional<std::string> text_member(const Json& record, std::string_view key) {
  const Json* value = member(record, key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// Role cache and presence for a user who has just signed in.
void announce_sign_in(const SignedInUser& user, const DiscordRpcHandle& rpc) {
  cache_role(user.username, user.role, false);
  rpc.set_activity(user.username, std::string(kMenuState));
}

Json signed_in_answer(const SignedInUser& user) { return Json{{"success", true}, {"data", user.to_json()}}; }

// A local account route: in process when the local API base is a loopback address, else over HTTP
// with a client of the given time-out. nullopt when it could not be asked or its answer is not JSON.
std::optional<LocalAnswer> ask_local_account_route(LocalAccounts::AskWithBody LocalAccounts::*in_process,
                                                    std::string_view path, const Json& body,
                                                    std::uint64_t timeout_secs) {
  if (is_local_friends_api_base()) return ask_local(local_accounts().*in_process, body);
  auto client = http_client(timeout_secs);
  if (!client) return std::nullopt;
  auto response = client->send(http::Request::post_json(local_api_url(path), body));
  if (!response) return std::nullopt;
  auto parsed = response->json();
  if (!parsed) return std::nullopt;
  return LocalAnswer{static_cast<int>(response->status), std::move(*parsed)};
}

// Keeps the local store able to sign the account in while the web API is away; the answer is ignored.
void copy_to_local_store(const Json& registration, std::uint64_t timeout_secs) {
  (void)ask_local_account_route(&LocalAccounts::enroll, kRegisterPath, registration, timeout_secs);
}

// A POST to the web API. Any HTTP answer clears the back-off, no answer trips it. Error: the client's
// text when none could be built, else "network: " and why no answer arrived.
Result<http::Response> post_to_web_api(std::string_view action, const Json& body, std::uint64_t timeout_secs) {
  auto client = http_client(timeout_secs);
  if (!client) return client.take_error();
  auto response = client->send(http::Request::post_json(web_api_url(action), body));
  if (!response) {
    trip_zarno_web_cooldown();
    return fail("network: " + response.error());
  }
  clear_zarno_web_cooldown();
  return response;
}

bool is_network_failure(const std::string& error) { return error.starts_with("network: "); }

Json web_login_succeeded(const Json& body, const std::string& name, const std::string& password,
                         const DiscordRpcHandle& rpc) {
  const Json& record = user_record(body, false);
  std::string username = name;
  if (auto given = text_member(record, "username"); given && !given->empty()) username = *given;
  SignedInUser user = user_from_record(record, std::move(username), password);
  announce_sign_in(user, rpc);
  // The typed password goes only to a local store on this computer.
  if (is_local_friends_api_base()) {
    copy_to_local_store(Json{{"username", user.username}, {"password", password}, {"email", user.email}}, 3);
  }
  return signed_in_answer(user);
}

// The web API's text for a refused sign-in that carries no message of its own.
std::string web_refusal_text(long status) {
  if (status == 401) return std::string(kWrongCredentials);
  if (status == 403) return std::string(kSignInForbidden);
  return "Sunucu hatası (HTTP " + http::status_text(status) + ")";
}

// The web API's word on a code: the accepted answer or a refusal to pass on (401 or 403); no answer
// when the local store must decide, and whether the web API answered at all.
struct WebSsoWord {
  std::optional<Json> answer;
  bool reached = false;
};

WebSsoWord web_sso_exchange(const std::string& code) {
  auto response = post_to_web_api("auth_sso_exchange", Json{{"code", code}}, 4);
  if (!response) return {};
  WebSsoWord word{std::nullopt, true};
  auto body = response->json();
  if (!body) return word;
  if (answer_succeeded(*body)) word.answer = std::move(*body);
  else if (response->status == 401 || response->status == 403) word.answer = failure(answer_message(*body, kSsoRefused));
  return word;
}

// The record's "token", else (only when the record has no such key) "/data/token"; a text that is not
// blank is kept as it stands; anything else gives "ZARNO_SSO_" and the code.
std::string sso_token(const Json& record, const Json& answer, const std::string& code) {
  const Json* token = record.contains("token") ? &record["token"] : value_at(answer, "/data/token");
  if (token && token->is_string() && !text::is_blank(token->get_ref<const std::string&>())) {
    return token->get<std::string>();
  }
  return "ZARNO_SSO_" + code;
}

}  // namespace

Json leaderos_login(const std::string& username, const std::string& password, const DiscordRpcHandle& rpc) {
  const std::string name(text::trim(username));
  if (name.empty() || password.empty()) return failure(kLoginNeedsBoth);

  // The user's own sign-in always asks the web API: the back-off keeps only background calls quiet,
  // and the local store may not know an account the web knows.
  auto response = post_to_web_api("auth_login", Json{{"username", name}, {"password", password}}, 4);
  if (!response) {
    debug_log::info("[Auth] Web API unreachable (" + response.error() + "); switching to MySQL fallback.");
    if (!is_network_failure(response.error())) trip_zarno_web_cooldown();
    return try_local_login_fallback(name, password, rpc).value_or(failure(kLoginUnreachable));
  }

  auto body = response->json();
  if (response->success()) {
    if (!body) return failure(kLoginUnreachable);
    if (!answer_succeeded(*body)) return failure(answer_message(*body, kWrongCredentials));
    return web_login_succeeded(*body, name, password, rpc);
  }
  // Only a web API in trouble sends the user to the local store: a refusal (4xx) stands.
  if (response->status >= 500) {
    if (auto local = try_local_login_fallback(name, password, rpc)) return *local;
  }
  return failure(answer_message(body.value_or(Json()), web_refusal_text(response->status)));
}

std::optional<Json> try_local_login_fallback(const std::string& username, const std::string& password,
                                             const DiscordRpcHandle& rpc) {
  auto answer = ask_local_account_route(&LocalAccounts::login, kLoginPath, Json{{"username", username}, {"password", password}}, 10);
  if (!answer) return std::nullopt;
  if (answer_succeeded(answer->body)) {
    const Json& record = user_record(answer->body, true);
    SignedInUser user = user_from_record(record, text_member(record, "username").value_or(username), password);
    announce_sign_in(user, rpc);
    return signed_in_answer(user);
  }
  if (answer->status == 401 || answer->status == 403) return failure(answer_message(answer->body, kWrongCredentials));
  debug_log::info("[Auth] MySQL fallback returned status " + std::to_string(answer->status) + ": " +
                   answer_message(answer->body, "Veritabanı bağlantısı başarısız."));
  return std::nullopt;
}

Json leaderos_register(const std::string& username, const std::string& password,
                       const std::optional<std::string>& email) {
  const std::string name(text::trim(username));
  if (name.size() < 3 || name.size() > 32) return failure(kBadRegisterName);
  if (password.size() < 4) return failure(kShortPassword);
  const Json registration{{"username", name}, {"password", password}, {"email", email ? Json(*email) : Json(nullptr)}};

  // Asked by the user: the web API is tried even while it backs off.
  auto response = post_to_web_api("auth_register", registration, 5);
  if (response) {
    auto body = response->json();
    if (!body) return failure(body.error());
    if (!answer_succeeded(*body)) return failure(answer_message(*body, kRegisterRefused));
    copy_to_local_store(registration, 4);
    const Json* data = value_at(*body, "/data/user");
    if (!data) data = value_at(*body, "/data");
    return Json{{"success", true}, {"data", data ? *data : Json(nullptr)}};
  }
  debug_log::info("[Auth] Web API register unreachable (" + response.error() + "); trying MySQL fallback.");
  if (!is_network_failure(response.error())) trip_zarno_web_cooldown();
  auto local = ask_local_account_route(&LocalAccounts::enroll, kRegisterPath, registration, 10);
  if (!local) return failure(kRegisterUnreachable);
  return local->body;
}

Json exchange_web_sso_code(const std::string& code, const DiscordRpcHandle& rpc) {
  const std::string upper = text::to_upper_ascii(text::trim(code));
  if (upper.size() < 6 || upper.size() > 16) return failure(kBadSsoCode);

  WebSsoWord web = web_sso_exchange(upper);
  if (web.answer && !answer_succeeded(*web.answer)) return *web.answer;  // the web API refused the code
  std::optional<Json> accepted = std::move(web.answer);
  if (!accepted) {
    auto local = ask_local(local_accounts().redeem_sso_code, upper);
    if (!local || local->status >= 400 || !answer_succeeded(local->body)) {
      // A code the local store does not know may well be the web site's: unreachable, nobody judged it.
      if (!web.reached && (!local || local->status == 401)) return failure(kSsoServerUnreachable);
      return failure(answer_message(local ? local->body : Json(), kSsoLocalRefused));
    }
    accepted = std::move(local->body);
  }

  const Json& record = user_record(*accepted, true);
  const std::string username(text::trim(text_member(record, "username").value_or("")));
  if (username.empty()) return failure(kSsoNoUser);
  SignedInUser user = user_from_record(record, username, sso_token(record, *accepted, upper));
  announce_sign_in(user, rpc);
  config::upsert_saved_account(user.username, user.token, false, true);
  Json data = user.to_json();
  data["isOffline"] = false;
  data["viaWebSso"] = true;
  return Json{{"success", true}, {"message", kSsoSignedIn}, {"data", std::move(data)}};
}

}  // namespace zarno_api
