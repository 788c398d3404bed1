/*
 * Answers every action of one endpoint, for both POST and GET, from tables of accounts, one-time
 * codes and fixed replies kept under one mutex. handle picks a fixed reply first, then a
 * per-action method; those methods read JSON bodies, so a GET sign-in sees empty fields. inputs
 * rebuilds what each call sent from the server's own request record.
 */
#include "fakes/web_api_fake.h"

#include "common/network_config.h"

namespace fakes {

namespace {

std::string text_of(const Json& body, const char* key) {
  // A missing or non-string field reads as an empty string rather than failing.
  return body.is_object() && body.contains(key) && body[key].is_string() ? body[key].get<std::string>() : "";
}

Reply refused(int status, const std::string& message) {
  return Reply::json({{"success", false}, {"message", message}}, status);
}

}  // namespace

WebApiFake::WebApiFake(UrlRewrite& rewrite) {
  rewrite.add(std::string(network_config::web_origin()), server);
  server.on_post(kPath, [this](const RecordedRequest& request) { return handle(request); });
  server.on_get(kPath, [this](const RecordedRequest& request) { return handle(request); });
}

void WebApiFake::add_account(const std::string& name, const std::string& password, Json user) {
  if (!user.contains("username")) user["username"] = name;
  std::lock_guard lock(mutex_);
  accounts_[name] = Account{password, std::move(user)};
}

void WebApiFake::add_sso_code(const std::string& code, const std::string& name, std::optional<std::string> token) {
  std::lock_guard lock(mutex_);
  codes_[code] = {name, std::move(token)};
}

void WebApiFake::answer(const std::string& action, Reply reply) {
  std::lock_guard lock(mutex_);
  fixed_[action] = std::move(reply);
}

std::size_t WebApiFake::calls(const std::string& action) const { return inputs(action).size(); }

std::vector<Json> WebApiFake::inputs(const std::string& action) const {
  std::vector<Json> found;
  for (const RecordedRequest& request : server.requests_to(kPath)) {
    // A request with no action parameter never matches.
    if (request.param("action") != action) continue;
    if (request.method == "POST") {
      found.push_back(request.json());
    } else {
      Json params = Json::object();
      // Query and form fields become string members; a repeated name keeps its last value.
      for (const auto& [name, value] : request.params) params[name] = value;
      found.push_back(std::move(params));
    }
  }
  return found;
}

Reply WebApiFake::handle(const RecordedRequest& request) {
  const std::string action = request.param("action").value_or("");
  {
    std::lock_guard lock(mutex_);
    // The lock is dropped before dispatch because each action method locks the same non-recursive
    // mutex itself.
    if (auto fixed = fixed_.find(action); fixed != fixed_.end()) return fixed->second;
  }
  if (action == "auth_login") return login(request.json());
  if (action == "auth_register") return register_account(request.json());
  if (action == "auth_sso_exchange") return exchange(request.json());
  if (action == "get_user") return get_user(request);
  return refused(400, "Bilinmeyen işlem.");
}

Reply WebApiFake::login(const Json& body) {
  std::lock_guard lock(mutex_);
  auto account = accounts_.find(text_of(body, "username"));
  // An unknown name and a wrong password get the same 401.
  if (account == accounts_.end() || account->second.password != text_of(body, "password")) {
    return refused(401, "Web: kullanıcı adı veya şifre yanlış.");
  }
  return Reply::json({{"success", true}, {"data", {{"user", account->second.user}}}});
}

Reply WebApiFake::register_account(const Json& body) {
  const std::string name = text_of(body, "username");
  std::lock_guard lock(mutex_);
  // An existing name answers 409 and leaves the stored account unchanged; a new one gets a fixed
  // role, and a null email when none is sent.
  if (accounts_.contains(name)) return refused(409, "Bu kullanıcı adı zaten kayıtlı.");
  Json user = {{"username", name}, {"email", body.value("email", Json())}, {"role", "Oyuncu"}};
  accounts_[name] = Account{text_of(body, "password"), user};
  return Reply::json({{"success", true}, {"data", {{"user", user}}}});
}

Reply WebApiFake::exchange(const Json& body) {
  std::lock_guard lock(mutex_);
  auto code = codes_.find(text_of(body, "code"));
  if (code == codes_.end()) return refused(401, "Web: kod kullanılmış.");
  // Name and token are copied out before erase, which invalidates the iterator; the code's account
  // must exist, since at throws std::out_of_range otherwise.
  auto [name, token] = code->second;
  codes_.erase(code);  // one use only
  Json data = {{"user", accounts_.at(name).user}};
  if (token) data["token"] = *token;
  return Reply::json({{"success", true}, {"data", data}});
}

Reply WebApiFake::get_user(const RecordedRequest& request) {
  std::lock_guard lock(mutex_);
  // The name comes from the query or form fields rather than from the body.
  auto account = accounts_.find(request.param("username").value_or(""));
  if (account == accounts_.end()) return refused(404, "Kullanıcı bulunamadı.");
  return Reply::json({{"success", true}, {"data", {{"user", account->second.user}}}});
}

}  // namespace fakes
