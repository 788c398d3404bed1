/*
 * Builds the in-process account hooks. Each field of the returned LocalAccounts is a lambda that
 * calls one server route and converts its JsonAnswer into a LocalAnswer with the same status and
 * value.
 */
#include "server_api/launcher_accounts.h"

#include "server_api/account_routes.h"
#include "server_api/json_answer.h"
#include "server_api/web_profile.h"
#include "server_api/web_sign_on.h"

namespace server_api {

namespace {

zarno_api::LocalAnswer local_answer(JsonAnswer answer) { return {answer.status, std::move(answer.value)}; }

}  // namespace

zarno_api::LocalAccounts launcher_accounts() {
  return {
      .login = [](const Json& body) { return local_answer(route_auth_login(body, "127.0.0.1")); },
      .enroll = [](const Json& body) { return local_answer(route_auth_register(body)); },
      .redeem_sso_code = [](const std::string& code) { return local_answer(redeem_web_sso_code(code)); },
      // Without the route's session guard: the role lookup asks about any user.
      .profile = [](const std::string& name) { return local_answer(route_leaderos_profile(name)); },
  };
}

}  // namespace server_api
