// Game versions whose client is the stand-in game, served by the fake game-file hosts, for the tests
// that launch through the real pipeline.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "fakes/fake_server.h"
#include "fakes/game_files_fake.h"

namespace testkit {

namespace fs = std::filesystem;

// Debian's JDK 17, else JAVA_HOME's, else the one on PATH.
fs::path jdk17_java();

// Sends Mojang's metadata, library and asset hosts and Fabric's Maven repository to the fake.
void route_game_files(fakes::UrlRewrite& rewrite, const fakes::GameFilesFake& files);

struct StandInVersion {
  std::string id = "1.20.1";
  std::vector<std::string> jvm_args;  // e.g. "-Dstandin.exit=3", before the class path
  std::optional<int> java_major = 17;
  bool serve_library = true;
};

// Serves the version's JSON, its client (the stand-in game), one library and one asset; returns the
// version's manifest entry (serve the manifest with every entry).
Json serve_standin_version(fakes::GameFilesFake& files, const StandInVersion& version);

}  // namespace testkit
