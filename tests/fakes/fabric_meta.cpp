/*
 * Two FakeServers stand in for the primary meta service and its mirror. rewrite_ maps each real
 * origin to its fake for as long as this object lives. Paths are built with each service's own
 * base path: the mirror's sits under /fabric-meta/v2 and the primary's under /v2. The serve
 * helpers register canned JSON and return the Route, so tests can add delays or failures to it.
 */
#include "fakes/fabric_meta.h"

namespace fakes {

FabricMeta::FabricMeta() {
  // add() returns the rewrite itself, so both origins are registered in one chained statement.
  rewrite_.add(std::string(kPrimaryOrigin), primary).add(std::string(kMirrorOrigin), mirror);
}

// With on_mirror true and "1.21.4", the path is "/fabric-meta/v2/versions/loader/1.21.4". On the
// primary it is "/v2/versions/loader/1.21.4".
std::string FabricMeta::loader_list_path(bool on_mirror, std::string_view game_version) const {
  return std::string(on_mirror ? "/fabric-meta/v2" : "/v2") + "/versions/loader/" + std::string(game_version);
}

// On the primary, with game version "1.21.4" and loader "0.16.10", the path is
// "/v2/versions/loader/1.21.4/0.16.10/profile/json".
std::string FabricMeta::profile_path(bool on_mirror, std::string_view game_version, std::string_view loader) const {
  return loader_list_path(on_mirror, game_version) + "/" + std::string(loader) + "/profile/json";
}

Route& FabricMeta::serve_loaders(bool on_mirror, std::string_view game_version,
                                 const std::vector<std::pair<std::string, bool>>& loaders) {
  return service(on_mirror).on_get(loader_list_path(on_mirror, game_version), Reply::json(loader_list(loaders)));
}

Route& FabricMeta::serve_profile(bool on_mirror, std::string_view game_version, std::string_view loader) {
  return service(on_mirror).on_get(profile_path(on_mirror, game_version, loader),
                                   Reply::json(profile(game_version, loader)));
}

// Entries keep the given order. Each one pairs a loader object, holding its maven coordinate and
// stable flag, with the same fixed intermediary.
Json FabricMeta::loader_list(const std::vector<std::pair<std::string, bool>>& loaders) {
  Json list = Json::array();
  for (const auto& [version, stable] : loaders) {
    list.push_back({{"loader",
                     {{"separator", "."},
                      {"build", 1},
                      {"maven", "net.fabricmc:fabric-loader:" + version},
                      {"version", version},
                      {"stable", stable}}},
                    {"intermediary", {{"version", "1.21.4"}, {"stable", true}}}});
  }
  return list;
}

Json FabricMeta::profile(std::string_view game_version, std::string_view loader) {
  // Game version "1.21.4" with loader "0.16.10" gives the id "fabric-loader-0.16.10-1.21.4".
  const std::string id = "fabric-loader-" + std::string(loader) + "-" + std::string(game_version);
  // The profile inherits from the game version and lists the loader as its only library.
  return {
      {"id", id},
      {"inheritsFrom", std::string(game_version)},
      {"releaseTime", "2025-01-01T00:00:00+0000"},
      {"time", "2025-01-01T00:00:00+0000"},
      {"type", "release"},
      {"mainClass", "net.fabricmc.loader.impl.launch.knot.KnotClient"},
      {"arguments", {{"game", Json::array()}, {"jvm", Json::array({"-DFabricMcEmu= net.minecraft.client.main.Main "})}}},
      {"libraries",
       Json::array({{{"name", "net.fabricmc:fabric-loader:" + std::string(loader)},
                     {"url", "https://maven.fabricmc.net/"}}})},
  };
}

}  // namespace fakes
