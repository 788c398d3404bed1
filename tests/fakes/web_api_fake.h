// The network's web API (/launcher/api.php?action=...) as far as accounts are concerned: sign-in,
// registration, one-time sign-in codes and the user look-up, over a small table of accounts.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "fakes/fake_server.h"

namespace fakes {

class WebApiFake {
 public:
  // Sends the network's web origin here.
  explicit WebApiFake(UrlRewrite& rewrite);

  // `user` is the record answered under "/data/user" (its "username" is the account's name unless set).
  void add_account(const std::string& name, const std::string& password, Json user = Json::object());
  // A code that signs its account in once; the answer's "/data/token" is `token` when given.
  void add_sso_code(const std::string& code, const std::string& name, std::optional<std::string> token = std::nullopt);
  // Every request of this action answers `reply` from now on (the table is not consulted).
  void answer(const std::string& action, Reply reply);

  std::size_t calls(const std::string& action) const;
  // The bodies (or, for GET, the query parameters) of one action's requests, in order.
  std::vector<Json> inputs(const std::string& action) const;

  static constexpr const char* kPath = "/launcher/api.php";
  FakeServer server;

 private:
  struct Account {
    std::string password;
    Json user;
  };
  Reply handle(const RecordedRequest& request);
  Reply login(const Json& body);
  Reply register_account(const Json& body);
  Reply exchange(const Json& body);
  Reply get_user(const RecordedRequest& request);

  mutable std::mutex mutex_;
  std::map<std::string, Account> accounts_;
  std::map<std::string, std::pair<std::string, std::optional<std::string>>> codes_;  // code -> name, token
  std::map<std::string, Reply> fixed_;
};

}  // namespace fakes
