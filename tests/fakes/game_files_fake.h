// One fake server standing in for Mojang's metadata, library and asset hosts, the Fabric Maven repository
// and its public mirrors. Each real origin is sent to its own path prefix on the server, so requests can be
// counted per host while the code under test keeps the real addresses.
#pragma once

#include <string>
#include <vector>

#include "fakes/fake_server.h"

namespace fakes {

class GameFilesFake {
 public:
  GameFilesFake();

  // Serves bytes at a real address (for example "https://libraries.minecraft.net/a/b.jar").
  Route& serve(const std::string& real_url, std::string bytes);
  // The path the fake sees for a real address.
  std::string fake_path(const std::string& real_url) const;
  std::size_t count(const std::string& real_url) const { return server.count(fake_path(real_url)); }

  // Puts an object on the asset host and returns its hash.
  std::string add_asset(const std::string& bytes);
  std::string asset_url(const std::string& hash) const;
  // Serves a version manifest listing these entries ({"id", "url", "sha1"...}).
  void serve_manifest(const Json& versions);
  std::string manifest_url() const;

  FakeServer server;
  UrlRewrite rewrite;

 private:
  struct Host {
    std::string origin;
    std::string prefix;
  };
  std::vector<Host> hosts_;
};

}  // namespace fakes
