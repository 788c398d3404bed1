// The Fabric meta service and its public mirror as two fakes; their real addresses lead here.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fakes/fake_server.h"

namespace fakes {

class FabricMeta {
 public:
  static constexpr std::string_view kPrimaryOrigin = "https://meta.fabricmc.net";
  static constexpr std::string_view kPrimaryBase = "https://meta.fabricmc.net/v2";
  static constexpr std::string_view kMirrorOrigin = "https://bmclapi2.bangbang93.com";
  static constexpr std::string_view kMirrorBase = "https://bmclapi2.bangbang93.com/fabric-meta/v2";

  FabricMeta();

  FakeServer primary;
  FakeServer mirror;

  // Paths on the fake (the base path of that service included).
  std::string loader_list_path(bool on_mirror, std::string_view game_version) const;
  std::string profile_path(bool on_mirror, std::string_view game_version, std::string_view loader) const;

  // Answers the loader list of a game version with (version, stable) entries, in this order.
  Route& serve_loaders(bool on_mirror, std::string_view game_version,
                       const std::vector<std::pair<std::string, bool>>& loaders);
  // Answers a plausible loader profile for the game version and loader.
  Route& serve_profile(bool on_mirror, std::string_view game_version, std::string_view loader);

  static Json loader_list(const std::vector<std::pair<std::string, bool>>& loaders);
  static Json profile(std::string_view game_version, std::string_view loader);

 private:
  FakeServer& service(bool on_mirror) { return on_mirror ? mirror : primary; }
  UrlRewrite rewrite_;
};

}  // namespace fakes
