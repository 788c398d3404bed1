/*
 * Builds one FakeServer with a path prefix per real host from the network configuration, and a
 * UrlRewrite that sends each real origin to the server's origin plus that prefix. fake_path does
 * the same translation locally, so serve, count, add_asset and serve_manifest take real addresses
 * and work on routes of the shared server.
 */
#include "fakes/game_files_fake.h"

#include <stdexcept>

#include "common/digest.h"
#include "common/network_config.h"

namespace fakes {

namespace {

// "https://host/repository/x/" -> "https://host"
std::string origin_of(std::string_view base) {
  // A base with nothing after the host has no further '/', so find gives npos and the whole base
  // becomes the origin.
  auto scheme_end = base.find("://");
  auto path_start = base.find('/', scheme_end + 3);
  return std::string(base.substr(0, path_start));
}

}  // namespace

GameFilesFake::GameFilesFake() {
  namespace nc = network_config;
  const std::pair<std::string_view, std::string> hosts[] = {
      {nc::mojang_meta_base(), "/meta"},         {nc::mojang_libraries_base(), "/libs"},
      {nc::mojang_resources_base(), "/assets"},  {nc::fabric_maven_base(), "/fabric"},
      {nc::sponge_maven_base(), "/sponge"},      {nc::creeperhost_maven_base(), "/creeper"},
      {nc::maven_central_base(), "/central"},    {nc::bmclapi_maven_base(), "/bmcl"},
  };
  for (const auto& [base, prefix] : hosts) {
    std::string origin = origin_of(base);
    bool known = false;
    // Bases sharing an origin keep the first one's prefix.
    for (const Host& h : hosts_) known = known || h.origin == origin;
    if (known) continue;  // BMCLAPI serves both its Maven and its asset mirror
    hosts_.push_back({origin, prefix});
    rewrite.add(origin, server.origin() + prefix);
  }
}

std::string GameFilesFake::fake_path(const std::string& real_url) const {
  for (const Host& h : hosts_) {
    if (real_url.rfind(h.origin + "/", 0) == 0) return h.prefix + real_url.substr(h.origin.size());
  }
  throw std::invalid_argument("no fake host for " + real_url);
}

Route& GameFilesFake::serve(const std::string& real_url, std::string bytes) {
  return server.on_get(fake_path(real_url), Reply::bytes(std::move(bytes)));
}

std::string GameFilesFake::asset_url(const std::string& hash) const {
  // Hash "ab12..." is served at base + "/ab/ab12...".
  return std::string(network_config::mojang_resources_base()) + "/" + hash.substr(0, 2) + "/" + hash;
}

std::string GameFilesFake::add_asset(const std::string& bytes) {
  std::string hash = digest::sha1_hex(bytes);
  serve(asset_url(hash), bytes);
  return hash;
}

std::string GameFilesFake::manifest_url() const {
  return std::string(network_config::mojang_meta_base()) + "/mc/game/version_manifest_v2.json";
}

void GameFilesFake::serve_manifest(const Json& versions) {
  Json manifest = {{"latest", {{"release", "1.21.4"}, {"snapshot", "25w01a"}}}, {"versions", versions}};
  server.on_get(fake_path(manifest_url()), Reply::json(manifest));
}

}  // namespace fakes
