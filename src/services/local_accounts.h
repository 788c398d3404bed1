// The launcher's own account store (the local API server's account and profile routes) as the web
// account services ask it in process. The services sit below the local API, so start-up hands them
// the store's functions; until then, and for a function not given, the store counts as unreachable.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/json.h"

namespace zarno_api {

struct LocalAnswer {
  int status = 200;
  Json body;
};

struct LocalAccounts {
  using AskWithBody = std::function<LocalAnswer(const Json& body)>;
  AskWithBody login;                                                    // {"username", "password"}
  AskWithBody enroll;                                                   // {"username", "password", "email"}
  std::function<LocalAnswer(const std::string& code)> redeem_sso_code;  // trimmed and upper-cased
  std::function<LocalAnswer(const std::string& name)> profile;          // any user's, without a session check
};

void use_local_accounts(LocalAccounts accounts);
LocalAccounts local_accounts();

// Calls ask with input; nullopt when it was not given.
template <typename Input>
std::optional<LocalAnswer> ask_local(const std::function<LocalAnswer(const Input&)>& ask, const Input& input) {
  if (!ask) return std::nullopt;
  return ask(input);
}

}  // namespace zarno_api
