// Web sign-in, registration and single sign-on against a fake web API and fake local account routes.
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>

#include "commands/app_backend.h"
#include "services/local_accounts.h"
#include "core/config_accounts.h"
#include "fakes/web_api_fake.h"
#include "services/zarno_api_auth.h"
#include "services/zarno_api_http.h"
#include "services/update_check.h"
#include "services/zarno_api_roles.h"
#include "support/test_support.h"

namespace {

using fakes::Reply;
using Answer = zarno_api::LocalAnswer;

// The presence commands queued by the code under test.
struct Presence {
  // The sink captures copies of these pointers rather than this, so it does not depend on the
  // Presence object's address.
  std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
  std::shared_ptr<std::condition_variable> changed = std::make_shared<std::condition_variable>();
  std::shared_ptr<std::vector<RpcCmd>> seen = std::make_shared<std::vector<RpcCmd>>();
  // Each presence command reaching the sink is appended under the mutex and wakes any waiter.
  DiscordRpcHandle handle = DiscordRpcHandle::start_with_sink([m = mutex, c = changed, s = seen](const RpcCmd& cmd) {
    std::lock_guard lock(*m);
    s->push_back(cmd);
    c->notify_all();
  });

  // Waits up to ten seconds for at least count commands and returns a copy of all seen so far,
  // which may be fewer after a timeout, so callers check the size.
  std::vector<RpcCmd> wait_for(std::size_t count) const {
    std::unique_lock lock(*mutex);
    changed->wait_for(lock, std::chrono::seconds(10), [&] { return seen->size() >= count; });
    return *seen;
  }
};

constexpr std::string_view kLogin = "/api/auth/login";
constexpr std::string_view kRegister = "/api/auth/register";
// The sign-on code exchange, which takes {"code"} here.
constexpr std::string_view kSsoExchange = "sso-exchange";

// The local API server's account functions as handed to the services, each recording its inputs.
struct LocalStore {
  using Handler = std::function<Answer(const Json& body)>;
  // Shared so the recording wrappers handed to the services append to the map this store reads,
  // even after later calls to on replace the installed functions.
  std::shared_ptr<std::map<std::string, std::vector<Json>>> calls =
      std::make_shared<std::map<std::string, std::vector<Json>>>();

  // The store starts and ends with no local account functions installed, which are process-wide.
  LocalStore() { zarno_api::use_local_accounts({}); }
  ~LocalStore() { zarno_api::use_local_accounts({}); }

  // A function without a handler is not handed over: the store counts as unreachable for it.
  void on(std::string_view key, Handler handler) {
    // Each call rebuilds LocalAccounts from every handler set so far and installs it, so a new
    // route adds to the earlier ones instead of removing them.
    handlers_[std::string(key)] = std::move(handler);
    zarno_api::LocalAccounts local;
    local.login = recorded(kLogin);
    local.enroll = recorded(kRegister);
    // The sign-on function takes a bare code, so it is wrapped to record and pass the body
    // {"code": code}.
    if (auto redeem = recorded(kSsoExchange)) {
      local.redeem_sso_code = [redeem](const std::string& code) { return redeem(Json{{"code", code}}); };
    }
    zarno_api::use_local_accounts(local);
  }
  // Installs a route that returns the same status and body for every call.
  void answer(std::string_view path, int status, Json body) {
    on(path, [status, body](const Json&) { return Answer{status, body}; });
  }
  // Bodies the path received, in call order; empty when it was never called.
  std::vector<Json> inputs(std::string_view path) const {
    auto found = calls->find(std::string(path));
    return found == calls->end() ? std::vector<Json>{} : found->second;
  }

 private:
  // Returns an empty function when no handler exists, leaving that member of LocalAccounts empty;
  // otherwise a wrapper that records the body under the key before calling the handler. The
  // handler is copied in, so a later on for the same key does not alter functions already
  // installed.
  Handler recorded(std::string_view key) const {
    auto found = handlers_.find(std::string(key));
    if (found == handlers_.end()) return {};
    return [calls = calls, key = std::string(key), handler = found->second](const Json& body) {
      (*calls)[key].push_back(body);
      return handler(body);
    };
  }

  std::map<std::string, Handler> handlers_;
};

// The local store's answer to a good sign-in, with credits as text and email as null.
Json local_signed_in(const std::string& name) {
  return {{"success", true},
          {"message", "Giriş başarılı!"},
          {"data", {{"username", name}, {"email", nullptr}, {"role", "VIP"}, {"credits", "7.50"}, {"token", "x"}}}};
}

Json failure(const std::string& message) { return {{"success", false}, {"message", message}}; }

// One table case's services, without the back-off: the web API answers the action with the reply or
// cannot be reached at all; the local store answers the path or has no route for it.
struct CaseServices {
  LocalStore local;
  fakes::UrlRewrite rewrite;
  fakes::WebApiFake web{rewrite};

  // The back-off is cleared first because a previous case with the web down starts it. The local
  // answer is installed only when given, and without a reply the web server is stopped so requests
  // to it fail to connect.
  CaseServices(const std::string& action, const std::optional<Reply>& reply, std::string_view path,
               const std::optional<Answer>& answer) {
    zarno_api::clear_zarno_web_cooldown();
    if (answer) local.answer(path, answer->status, answer->body);
    if (reply) {
      web.answer(action, *reply);
    } else {
      web.server.stop();
    }
  }
};

class WebAccount : public ::testing::Test {
 protected:
  // rewrite_ is declared before web_ and passed to it; the back-off is cleared around each test.
  WebAccount() : web_(rewrite_) { zarno_api::clear_zarno_web_cooldown(); }
  ~WebAccount() override { zarno_api::clear_zarno_web_cooldown(); }

  // Gives the saved accounts a fresh data root for each test.
  testkit::ScopedHome home_;
  // A loopback base, so the local account functions are called in process rather than over HTTP.
  testkit::ScopedEnv base_{"ZARNO_FRIENDS_API_BASE", "http://127.0.0.1:4545"};
  fakes::UrlRewrite rewrite_;
  fakes::WebApiFake web_;
  LocalStore local_;
  Presence presence_;
};

// Only the name is trimmed: the password keeps its blanks and comes back as the token, and the
// number 150 comes back as the text 150. After the web sign-in the account is registered in the
// local store with name, password and email, the local sign-in is never used, and one presence
// command for the user is queued.
TEST_F(WebAccount, AWebSignInAnswersTheUserAndCopiesItToTheLocalStore) {
  web_.add_account("Deniz", " pw with blanks ", {{"role", "Kurucu"}, {"credits", 150}, {"email", "d@example.org"}});
  local_.answer(kRegister, 200, {{"success", true}});

  Json answer = zarno_api::leaderos_login("  Deniz\t", " pw with blanks ", presence_.handle);

  EXPECT_EQ(answer, (Json{{"success", true},
                          {"data",
                           {{"username", "Deniz"},
                            {"token", " pw with blanks "},
                            {"role", "Kurucu"},
                            {"email", "d@example.org"},
                            {"credits", "150"}}}}));
  EXPECT_EQ(web_.inputs("auth_login"), (std::vector<Json>{{{"username", "Deniz"}, {"password", " pw with blanks "}}}));
  EXPECT_EQ(local_.inputs(kRegister),
            (std::vector<Json>{{{"username", "Deniz"}, {"password", " pw with blanks "}, {"email", "d@example.org"}}}));
  EXPECT_TRUE(local_.inputs(kLogin).empty());
  auto seen = presence_.wait_for(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].username, "Deniz");
  EXPECT_EQ(seen[0].state, "Menüde Bekliyor");
  // The role came with the sign-in: no look-up reaches the web API.
  EXPECT_EQ(zarno_api::fetch_user_role("Deniz"), "Kurucu");
  EXPECT_EQ(web_.calls("get_user"), 0u);
}

// An empty username in the record keeps the typed name, a missing role becomes the default,
// missing credits become 0.00, and a non-text email is passed through as it is.
TEST_F(WebAccount, AUserRecordWithoutRoleOrCreditsGetsTheDefaults) {
  web_.add_account("Ece", "pw", {{"username", ""}, {"email", 42}});
  Json answer = zarno_api::leaderos_login("Ece", "pw", presence_.handle);
  EXPECT_EQ(answer["data"],
            (Json{{"username", "Ece"}, {"token", "pw"}, {"role", "Oyuncu"}, {"email", 42}, {"credits", "0.00"}}));
}

TEST_F(WebAccount, OnlyAnUnreachableOrFailingWebApiSendsTheSignInToTheLocalStore) {
  struct Case {
    const char* name;
    std::optional<Reply> web;     // nullopt: the web API is not reachable
    std::optional<Answer> local;  // nullopt: no local route
    Json expected;
    std::size_t local_logins;
  };
  // What the caller gets from a local sign-in: data reduced to username, token (the password),
  // role, email and credits, without the store's message.
  Json signed_in_locally = {
      {"success", true},
      {"data", {{"username", "Kaan"}, {"token", "pw"}, {"role", "VIP"}, {"email", nullptr}, {"credits", "7.50"}}}};
  // Refusals from the web with 401, 403 or 429 are final and never reach the local store, with set
  // texts when no message comes. A failed connection, 500, 502 or 503 lets the local store try,
  // and a 503 message wins when the store also fails. success given as the text true counts as a
  // refusal, and a 200 body that is not JSON is final.
  const std::vector<Case> cases = {
      {"wrong password at the web", Reply::json(failure("Web: şifre yanlış."), 401),
       Answer{200, local_signed_in("Kaan")}, failure("Web: şifre yanlış."), 0},
      {"wrong password at the web without a message", Reply::text("", 401), Answer{200, local_signed_in("Kaan")},
       failure("Kullanıcı adı veya şifre hatalı."), 0},
      {"banned at the web", Reply::text("", 403), Answer{200, local_signed_in("Kaan")},
       failure("Bu hesapla giriş yapılamıyor: hesap engellenmiş veya yasaklanmış olabilir."), 0},
      {"another refusal at the web", Reply::text("", 429), std::nullopt,
       failure("Sunucu hatası (HTTP 429 Too Many Requests)"), 0},
      {"web down, local accepts", std::nullopt, Answer{200, local_signed_in("Kaan")}, signed_in_locally, 1},
      {"web down, local refuses", std::nullopt, Answer{401, failure("Kullanıcı adı veya şifre hatalı.")},
       failure("Kullanıcı adı veya şifre hatalı."), 1},
      {"web down, local refuses without a message", std::nullopt, Answer{403, {{"success", false}}},
       failure("Kullanıcı adı veya şifre hatalı."), 1},
      {"web down, local database down", std::nullopt, Answer{500, failure("MySQL bağlantısı başarısız.")},
       failure("Giriş yapılamadı. Sunucu bağlantısını kontrol edin."), 1},
      {"web down, no local store", std::nullopt, std::nullopt,
       failure("Giriş yapılamadı. Sunucu bağlantısını kontrol edin."), 0},
      {"web 502, local accepts", Reply::text("<html>", 502), Answer{200, local_signed_in("Kaan")}, signed_in_locally,
       1},
      {"web 500, no local store", Reply::text("<html>", 500), std::nullopt,
       failure("Sunucu hatası (HTTP 500 Internal Server Error)"), 0},
      {"web 503 with a message, local says no", Reply::json(failure("Bakımdayız."), 503),
       Answer{500, failure("Veritabanı bağlantısı başarısız.")}, failure("Bakımdayız."), 1},
      {"web 200 refusing without a message", Reply::json({{"success", "true"}}), std::nullopt,
       failure("Kullanıcı adı veya şifre hatalı."), 0},
      {"web 200 not JSON", Reply::text("<html>"), Answer{200, local_signed_in("Kaan")},
       failure("Giriş yapılamadı. Sunucu bağlantısını kontrol edin."), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CaseServices services("auth_login", c.web, kLogin, c.local);
    const LocalStore& local = services.local;
    // Each case builds fresh services; its LocalStore destructor clears the installed functions
    // before the next case.
    EXPECT_EQ(zarno_api::leaderos_login("Kaan", "pw", presence_.handle), c.expected);
    EXPECT_EQ(local.inputs(kLogin).size(), c.local_logins);
    // A sign-in from the local store is never copied back into it.
    EXPECT_TRUE(local.inputs(kRegister).empty());
    // The back-off starts only when the web could not be reached, never on an HTTP answer, even a
    // 500.
    EXPECT_EQ(zarno_api::zarno_web_in_cooldown(), !c.web.has_value());
  }
}

// The store's empty username is returned as it is rather than replaced by the typed name, while
// the request carried the trimmed name.
TEST_F(WebAccount, ALocalSignInKeepsTheStoresNameEvenWhenEmpty) {
  web_.server.stop();
  Json record = local_signed_in("")["data"];
  local_.answer(kLogin, 200, {{"success", true}, {"data", record}});
  Json answer = zarno_api::leaderos_login(" Kaan ", "pw", presence_.handle);
  EXPECT_EQ(answer["data"]["username"], "");
  EXPECT_EQ(local_.inputs(kLogin)[0], (Json{{"username", "Kaan"}, {"password", "pw"}}));
}

// The start-up update check failed (no answer at all) and started the back-off; the user's own sign-in
// right after still asks the web API, though the local store does not know the account.
TEST_F(WebAccount, ASignInRightAfterAFailedUpdateCheckAsksTheWebApi) {
  web_.add_account("Kaan", "pw");
  local_.answer(kLogin, 401, failure("Kullanıcı adı veya şifre hatalı."));
  testkit::ScopedEnv no_env_url("ZARNO_UPDATE_JSON_URL", std::nullopt);
  // The update file request is answered with a connection reset, which counts as no answer and
  // starts the back-off.
  web_.server.on_get("/launcher/download/update.json", Reply::status_only(200)).failure = fakes::Failure::reset;
  EXPECT_EQ(zarno_api::check_for_updates_with_options(false, std::nullopt)["success"], false);
  ASSERT_TRUE(zarno_api::zarno_web_in_cooldown());

  // A user's sign-in ignores the back-off and reaches the web, and its success ends the back-off.
  EXPECT_EQ(zarno_api::leaderos_login("Kaan", "pw", presence_.handle)["success"], true);
  EXPECT_EQ(web_.calls("auth_login"), 1u);
  EXPECT_TRUE(local_.inputs(kLogin).empty());
  EXPECT_FALSE(zarno_api::zarno_web_in_cooldown());

  // Registration and a sign-on code are the user's own too.
  zarno_api::trip_zarno_web_cooldown();
  web_.add_sso_code("AB12CD", "Kaan");
  // A sign-on exchange during the back-off also reaches the web.
  EXPECT_EQ(zarno_api::exchange_web_sso_code("AB12CD", presence_.handle)["success"], true);
  zarno_api::trip_zarno_web_cooldown();
  local_.answer(kRegister, 200, {{"success", true}});
  // So does a registration during the back-off.
  EXPECT_EQ(zarno_api::leaderos_register("Yeni", "pass", std::nullopt)["success"], true);
  EXPECT_EQ(web_.calls("auth_register"), 1u);

  // Web and local store both away: the web API is tried, then the local store.
  zarno_api::trip_zarno_web_cooldown();
  web_.server.stop();
  local_.answer(kLogin, 500, failure("MySQL bağlantısı başarısız."));
  const std::size_t before = local_.inputs(kLogin).size();
  // With both away, one local attempt is made and the generic connection text is returned.
  EXPECT_EQ(zarno_api::leaderos_login("Kaan", "pw", presence_.handle),
            failure("Giriş yapılamadı. Sunucu bağlantısını kontrol edin."));
  EXPECT_EQ(local_.inputs(kLogin).size(), before + 1);
}

TEST_F(WebAccount, ASignInNeedsANameAndAPassword) {
  // A name that is blank after trimming, or an empty password, is refused before any request.
  for (auto [name, password] : {std::pair{" \t", "pw"}, std::pair{"Kaan", ""}}) {
    EXPECT_EQ(zarno_api::leaderos_login(name, password, presence_.handle),
              failure("Kullanıcı adı ve şifre gereklidir."));
  }
  EXPECT_EQ(web_.server.total_count(), 0u);
}

// With a non-loopback base the local sign-in goes over HTTP to that host's login route, and a
// successful web sign-in does not post the password to its register route.
TEST_F(WebAccount, WithARemoteLocalApiTheFallbackGoesOverHttpAndNoPasswordIsCopied) {
  testkit::ScopedEnv remote("ZARNO_FRIENDS_API_BASE", "http://192.0.2.20:4545");
  fakes::FakeServer remote_api;
  remote_api.on_post(std::string(kLogin), Reply::json(local_signed_in("Kaan"), 200));
  remote_api.on_post(std::string(kRegister), Reply::json({{"success", true}}));
  rewrite_.add("http://192.0.2.20:4545", remote_api);
  web_.add_account("Deniz", "pw");

  EXPECT_EQ(zarno_api::leaderos_login("Deniz", "pw", presence_.handle)["success"], true);
  EXPECT_EQ(remote_api.count(kRegister), 0u);

  web_.server.stop();
  Json answer = zarno_api::leaderos_login("Kaan", "pw", presence_.handle);
  EXPECT_EQ(answer["data"]["role"], "VIP");
  ASSERT_EQ(remote_api.count(kLogin), 1u);
  EXPECT_EQ(remote_api.requests_to(kLogin)[0].json(), (Json{{"username", "Kaan"}, {"password", "pw"}}));
  // The in-process functions stay unused while the base is remote.
  EXPECT_TRUE(local_.inputs(kLogin).empty());
}

TEST_F(WebAccount, RegistrationChecksItsInputsBeforeAnyRequest) {
  // One character more than the 32 allowed.
  const std::string name33(33, 'a');
  // Length is measured after trimming, so the padded ab counts as two characters; the password
  // needs at least four.
  for (auto [name, password, message] : {std::tuple{"ab", "pass", "Geçersiz kullanıcı adı (3-32 karakter)."},
                                         std::tuple{name33.c_str(), "pass", "Geçersiz kullanıcı adı (3-32 karakter)."},
                                         std::tuple{"  ab  ", "pass", "Geçersiz kullanıcı adı (3-32 karakter)."},
                                         std::tuple{"abc", "pas", "Şifre en az 4 karakter olmalıdır."}}) {
    EXPECT_EQ(zarno_api::leaderos_register(name, password, std::nullopt), failure(message)) << name;
  }
  EXPECT_EQ(web_.server.total_count(), 0u);
  EXPECT_TRUE(local_.calls->empty());
}

// Registration trims the name, sends a null email when none is given, and on web success copies
// the same body to the local store.
TEST_F(WebAccount, ARegistrationAtTheWebIsCopiedToTheLocalStore) {
  local_.answer(kRegister, 200, {{"success", true}});
  Json answer = zarno_api::leaderos_register("  Ayşe ", "pass", std::nullopt);
  EXPECT_EQ(answer,
            (Json{{"success", true}, {"data", {{"username", "Ayşe"}, {"email", nullptr}, {"role", "Oyuncu"}}}}));
  Json sent = {{"username", "Ayşe"}, {"password", "pass"}, {"email", nullptr}};
  EXPECT_EQ(web_.inputs("auth_register"), std::vector<Json>{sent});
  EXPECT_EQ(local_.inputs(kRegister), std::vector<Json>{sent});

  // The second registration of the name is refused with the web's own text, and nothing is copied.
  EXPECT_EQ(zarno_api::leaderos_register("Ayşe", "pass", "a@example.org"), failure("Bu kullanıcı adı zaten kayıtlı."));
  EXPECT_EQ(local_.inputs(kRegister).size(), 1u);
}

// A web success is returned with the web's data as it stands, or with null data, and is still
// copied locally; a web refusal without a message gets a set text. With the web down, the local
// answer is the result whatever its status.
TEST_F(WebAccount, RegistrationAnswersTable) {
  struct Case {
    const char* name;
    std::optional<Reply> web;
    std::optional<Answer> local;
    Json expected;
    std::size_t local_calls;
  };
  Json taken = {{"success", false}, {"message", "Bu kullanıcı adı zaten kayıtlı."}};
  Json created = {{"success", true}, {"message", "Kayıt başarılı!"}, {"data", {{"username", "Ayşe"}}}};
  const std::vector<Case> cases = {
      {"web answers without a message", Reply::json({{"success", false}}, 200), std::nullopt,
       failure("Kayıt yapılamadı."), 0},
      {"web data without a user", Reply::json({{"success", true}, {"data", {{"id", 3}}}}), Answer{200, created},
       Json{{"success", true}, {"data", {{"id", 3}}}}, 1},
      {"web success without data", Reply::json({{"success", true}}), Answer{200, created},
       Json{{"success", true}, {"data", nullptr}}, 1},
      {"web down, local creates", std::nullopt, Answer{200, created}, created, 1},
      {"web down, local name taken", std::nullopt, Answer{400, taken}, taken, 1},
      {"web down, no local store", std::nullopt, std::nullopt,
       failure("Sunucuya bağlanılamadı (zaman aşımı). Lütfen bağlantınızı kontrol edin."), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CaseServices services("auth_register", c.web, kRegister, c.local);
    EXPECT_EQ(zarno_api::leaderos_register("Ayşe", "pass", "a@example.org"), c.expected);
    EXPECT_EQ(services.local.inputs(kRegister).size(), c.local_calls);
  }
}

// A body that is not JSON ends registration with some non-empty message at both 200 and 500, and
// nothing goes to the local store.
TEST_F(WebAccount, ARegistrationAnswerThatIsNotJsonEndsIt) {
  for (int status : {200, 500}) {
    web_.answer("auth_register", Reply::text("<html>", status));
    Json answer = zarno_api::leaderos_register("Ayşe", "pass", std::nullopt);
    EXPECT_EQ(answer["success"], false);
    EXPECT_TRUE(answer["message"].is_string() && !answer["message"].get<std::string>().empty());
  }
  EXPECT_TRUE(local_.calls->empty());
}

// The single sign-on rows of the local store: a code table that each code leaves after its first use.
struct LocalCodes {
  std::shared_ptr<std::map<std::string, Json>> codes = std::make_shared<std::map<std::string, Json>>();
  // Installs the sign-on route on the given store: an unknown code gets 401, and a known one is
  // erased before its answer is returned, so each code works once.
  explicit LocalCodes(LocalStore& local) {
    local.on(kSsoExchange, [codes = codes](const Json& body) {
      auto found = codes->find(body.value("code", ""));
      if (found == codes->end()) return Answer{401, failure("SSO kodunun süresi dolmuş veya daha önce kullanılmış.")};
      Json answer = found->second;
      codes->erase(found);
      return Answer{200, answer};
    });
  }
};

// The code is trimmed and upper-cased before it is sent. Success saves the account as active with
// the web token, leaves the account file readable and writable by its owner only, queues presence
// and caches the role.
TEST_F(WebAccount, ASignInCodeWorksOnceAndMakesTheAccountActive) {
  web_.add_account("Kaan", "pw", {{"role", "Mega VIP"}, {"credits", "12.00"}, {"email", "k@example.org"}});
  web_.add_sso_code("AB12CD", "Kaan", "tok-web");

  Json answer = zarno_api::exchange_web_sso_code("  ab12cd \n", presence_.handle);
  EXPECT_EQ(answer, (Json{{"success", true},
                          {"message", "Web oturumu ile giriş yapıldı!"},
                          {"data",
                           {{"username", "Kaan"},
                            {"token", "tok-web"},
                            {"role", "Mega VIP"},
                            {"email", "k@example.org"},
                            {"credits", "12.00"},
                            {"isOffline", false},
                            {"viaWebSso", true}}}}));
  EXPECT_EQ(web_.inputs("auth_sso_exchange"), (std::vector<Json>{{{"code", "AB12CD"}}}));
  Json store = config::load_saved_accounts();
  EXPECT_EQ(store["activeUsername"], "Kaan");
  EXPECT_EQ(store["accounts"][0]["token"], "tok-web");
  EXPECT_EQ(store["accounts"][0]["isOffline"], false);
  EXPECT_EQ(testkit::fs::status(home_.data_root() / "saved-accounts.json").permissions() & testkit::fs::perms::all,
            testkit::fs::perms::owner_read | testkit::fs::perms::owner_write);
  EXPECT_EQ(presence_.wait_for(1)[0].username, "Kaan");
  EXPECT_EQ(zarno_api::fetch_user_role("Kaan"), "Mega VIP");

  // The web API refuses the spent code: that refusal is the answer, the local store is not asked.
  EXPECT_EQ(zarno_api::exchange_web_sso_code("AB12CD", presence_.handle), failure("Web: kod kullanılmış."));
  // A 403 without a message gets a set text instead; neither refusal reaches the local store.
  web_.answer("auth_sso_exchange", Reply::json({{"success", false}}, 403));
  EXPECT_EQ(zarno_api::exchange_web_sso_code("AB12CD", presence_.handle),
            failure("SSO kodu geçersiz veya süresi dolmuş."));
  EXPECT_TRUE(local_.calls->empty());
}

// With the web down the local store redeems a lower-case code after upper-casing, the name is
// trimmed, null role and credits become the defaults, and the back-off starts.
TEST_F(WebAccount, WithoutTheWebApiTheLocalStoreRedeemsTheCodeOnce) {
  LocalCodes codes(local_);
  (*codes.codes)["ZX9Y8W7V"] = {{"success", true},
                                {"data",
                                 {{"token", "ZARNO_SSO_0123456789abcdef0123456789abcdef"},
                                  {"user", {{"username", " Ece "}, {"role", nullptr}, {"credits", nullptr}}}}}};
  web_.server.stop();

  Json answer = zarno_api::exchange_web_sso_code("zx9y8w7v", presence_.handle);
  EXPECT_EQ(answer["data"], (Json{{"username", "Ece"},
                                  {"token", "ZARNO_SSO_0123456789abcdef0123456789abcdef"},
                                  {"role", "Oyuncu"},
                                  {"email", nullptr},
                                  {"credits", "0.00"},
                                  {"isOffline", false},
                                  {"viaWebSso", true}}));
  EXPECT_TRUE(zarno_api::zarno_web_in_cooldown());
  // A code the local store does not know was never judged: the web API that could was not reached.
  EXPECT_EQ(zarno_api::exchange_web_sso_code("ZX9Y8W7V", presence_.handle),
            failure("Sunucuya ulaşılamadığı için SSO kodu doğrulanamadı. Bağlantınızı kontrol edip tekrar deneyin."));
  // Both exchanges reached the local store, the second one during the back-off.
  EXPECT_EQ(local_.inputs(kSsoExchange).size(), 2u);
}

// A text token in the user record wins, but a blank or non-text one falls back to ZARNO_SSO_ plus
// the upper-cased code, as when no token is found. With no token key in the record, data.token is
// taken untrimmed, and without a text username the exchange fails.
TEST_F(WebAccount, SignInCodeEdgeCases) {
  struct Case {
    const char* name;
    Json web_answer;  // answered 200
    Json expected_data_or_failure;
  };
  const std::vector<Case> cases = {
      {"no token key in the record takes /data/token as it stands",
       {{"success", true}, {"data", {{"token", "  t1 "}, {"user", {{"username", "Ali"}}}}}},
       "  t1 "},
      {"a blank record token wins over /data/token",
       {{"success", true}, {"data", {{"token", "t2"}, {"user", {{"username", "Ali"}, {"token", " "}}}}}},
       "ZARNO_SSO_CODE123"},
      {"a record token that is not a text",
       {{"success", true}, {"data", {{"user", {{"username", "Ali"}, {"token", 5}}}}}},
       "ZARNO_SSO_CODE123"},
      {"no token anywhere, user directly under data",
       {{"success", true}, {"data", {{"username", "Ali"}}}},
       "ZARNO_SSO_CODE123"},
      {"no user name",
       {{"success", true}, {"data", {{"user", {{"username", "  "}}}}}},
       failure("SSO kullanıcı verisi alınamadı.")},
      {"a user name that is not a text",
       {{"success", true}, {"data", {{"user", {{"username", 7}}}}}},
       failure("SSO kullanıcı verisi alınamadı.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    web_.answer("auth_sso_exchange", Reply::json(c.web_answer));
    Json answer = zarno_api::exchange_web_sso_code("code123", presence_.handle);
    // A string expectation marks a success: the token is compared and the account must be saved as
    // active.
    if (c.expected_data_or_failure.is_string()) {
      EXPECT_EQ(answer["data"]["token"], c.expected_data_or_failure);
      EXPECT_EQ(config::load_saved_accounts()["activeUsername"], "Ali");
    } else {
      EXPECT_EQ(answer, c.expected_data_or_failure);
    }
  }
}

TEST_F(WebAccount, ACodeOfTheWrongLengthOrOneTheWebCannotJudgeGoesNoFurtherThanItShould) {
  // Codes of 5 and 17 characters and a blank code are refused before any request; the 16-character
  // code below passes this check.
  for (const char* code : {"ABCDE", "ABCDEFGHIJKLMNOPQ", "   "}) {
    EXPECT_EQ(zarno_api::exchange_web_sso_code(code, presence_.handle), failure("Geçersiz SSO oturum kodu."));
  }
  EXPECT_EQ(web_.server.total_count(), 0u);
  EXPECT_TRUE(local_.calls->empty());

  // A web API in trouble hands the code to the local store; without one, the local store's default text.
  web_.answer("auth_sso_exchange", Reply::text("<html>", 500));
  // A 500 from the web hands the code to the local store, and with no sign-on route installed this
  // set text is returned.
  EXPECT_EQ(zarno_api::exchange_web_sso_code("ABCDEFGHIJKLMNOP", presence_.handle),
            failure("SSO kodu doğrulanamadı veya süresi doldu."));
  // Once the route exists, the store's own refusal of the unknown code comes back, and since the
  // web gave an HTTP answer the back-off never starts.
  LocalCodes codes(local_);
  EXPECT_EQ(zarno_api::exchange_web_sso_code("ABCDEFGHIJKLMNOP", presence_.handle),
            failure("SSO kodunun süresi dolmuş veya daha önce kullanılmış."));
  EXPECT_FALSE(zarno_api::zarno_web_in_cooldown());
}

// Commands arrive as a channel name and a JSON array of arguments. A non-text password counts as
// missing, a non-text email is sent as null, and the code exchange answers with the fallback token
// made from the upper-cased code.
TEST_F(WebAccount, ThePageChannelsReachTheCommands) {
  commands::AppBackend backend{presence_.handle, [](const std::string&, const Json&) {}, [](WindowAction) {},
                                   make_running_game_slot()};
  web_.add_account("Deniz", "pw", {{"role", "Admin"}});
  web_.add_sso_code("QWERTY", "Deniz");
  local_.answer(kRegister, 200, {{"success", true}});

  auto invoke = [&](const char* channel, const char* args) {
    return backend.handle_invoke(channel, Json::parse(args));
  };
  EXPECT_EQ(invoke("leaderos-login", R"([{"username": "Deniz", "password": "pw"}])")["data"]["role"], "Admin");
  EXPECT_EQ(invoke("leaderos-login", R"([{"username": "Deniz", "password": 5}])"),
            failure("Kullanıcı adı ve şifre gereklidir."));
  EXPECT_EQ(invoke("leaderos-register", R"([{"username": "Yeni", "password": "pass", "email": 3}])")["success"], true);
  EXPECT_EQ(web_.inputs("auth_register")[0]["email"], nullptr);
  EXPECT_EQ(invoke("exchange-web-sso-code", R"([{"code": "qwerty"}])")["data"]["token"], "ZARNO_SSO_QWERTY");
  // The role channel answers for the active online account only, which the sign-in code made.
  EXPECT_EQ(invoke("get-user-role", R"([{"username": "Deniz"}])"), "Admin");
}

}  // namespace
