// Fakes of the services the launch-time account tasks talk to: the network's authentication service
// (launch tickets), Mojang's profile and session services, and the MineSkin upload service.
#pragma once

#include <map>
#include <string>

#include "fakes/fake_server.h"

namespace fakes {

// POST /api/launch-ticket answers `reply` (by default a valid ticket).
class FakeAuthService {
 public:
  // Sends the given base origin (e.g. "http://auth.morvadi.example:8080") here.
  explicit FakeAuthService(UrlRewrite& rewrite, const std::string& origin);
  void answer(Reply reply);
  FakeServer server;
};

// api.mojang.com and sessionserver.mojang.com on one fake: players added here have a profile id and
// signed textures; other names answer 404 as Mojang does.
class FakeMojang {
 public:
  explicit FakeMojang(UrlRewrite& rewrite);
  void add_player(const std::string& name, const std::string& id, const std::string& value,
                  const std::string& signature);
  FakeServer server;
};

// api.mineskin.org: POST /generate/upload answers textures derived from the uploaded bytes' size.
class FakeMineSkin {
 public:
  explicit FakeMineSkin(UrlRewrite& rewrite);
  static std::string value_for(std::size_t bytes) { return "mineskin-value-" + std::to_string(bytes); }
  static std::string signature_for(std::size_t bytes) { return "mineskin-signature-" + std::to_string(bytes); }
  FakeServer server;
};

}  // namespace fakes
