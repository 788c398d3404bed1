#include "support/standin_versions.h"

#include <cstdlib>

#include "common/digest.h"
#include "support/test_support.h"
#include "support/raw_zip.h"

namespace testkit {

namespace {

// The host prefixes that the served records use; route_game_files rewrites exactly these four.
constexpr const char* kMeta = "https://piston-meta.mojang.com";
constexpr const char* kLibraries = "https://libraries.minecraft.net";
constexpr const char* kResources = "https://resources.download.minecraft.net";
constexpr const char* kFabricMaven = "https://maven.fabricmc.net";

}  // namespace

// The last fallback, /usr/bin/java, is returned without checking that it exists.
fs::path jdk17_java() {
  const fs::path debian = "/usr/lib/jvm/java-17-openjdk-amd64/bin/java";
  if (fs::exists(debian)) return debian;
  const char* home = std::getenv("JAVA_HOME");
  return home ? fs::path(home) / "bin" / "java" : fs::path("/usr/bin/java");
}

void route_game_files(fakes::UrlRewrite& rewrite, const fakes::GameFilesFake& files) {
  for (const std::string base : {kMeta, kLibraries, kResources, kFabricMaven}) {
    // fake_path is asked with a trailing slash and the slash is cut off again, so the bare host
    // prefix maps to the fake origin plus that path.
    const std::string fake = files.fake_path(base + "/");
    rewrite.add(base, files.server.origin() + fake.substr(0, fake.size() - 1));
  }
}

Json serve_standin_version(fakes::GameFilesFake& files, const StandInVersion& version) {
  // The client bytes are read from the path the ZARNO_STANDIN_GAME_JAR macro names; its hash and
  // size in the record come from these same bytes.
  const std::string client = read_file(ZARNO_STANDIN_GAME_JAR);
  const std::string client_url = std::string(kMeta) + "/v1/objects/client/" + version.id + "/client.jar";
  files.serve(client_url, client);

  // The same bytes every time: versions served one after the other share the library.
  const std::string library = RawZip().file("alpha.txt", "alpha").bytes();
  const std::string library_path = "com/example/alpha/1.0/alpha-1.0.jar";
  const std::string library_url = std::string(kLibraries) + "/" + library_path;
  // With serve_library false, the record still lists the library with its hash, size and URL, but
  // nothing is served at that URL.
  if (version.serve_library) files.serve(library_url, library);

  // The size 11 in the index is the byte length of "sound bytes", and totalSize repeats it for the
  // single asset.
  const std::string asset_hash = files.add_asset("sound bytes");
  const std::string index = Json{{"objects", {{"minecraft/sounds/a.ogg", {{"hash", asset_hash}, {"size", 11}}}}}}.dump();
  const std::string index_url = std::string(kMeta) + "/v1/packages/index/5.json";
  files.serve(index_url, index);

  // The JVM arguments are the natives path, then jvm_args in order, then -cp and the class path.
  // For example, {"-Dstandin.exit=3"} gives four entries with that one second.
  Json jvm = Json::array({"-Djava.library.path=${natives_directory}"});
  for (const std::string& arg : version.jvm_args) jvm.push_back(arg);
  jvm.insert(jvm.end(), {"-cp", "${classpath}"});
  Json record = {
      {"id", version.id},
      {"type", "release"},
      {"mainClass", "standin.Game"},
      {"assets", "5"},
      {"assetIndex", {{"id", "5"}, {"url", index_url}, {"sha1", digest::sha1_hex(index)}, {"size", index.size()},
                      {"totalSize", 11}}},
      {"downloads", {{"client", {{"url", client_url}, {"sha1", digest::sha1_hex(client)}, {"size", client.size()}}}}},
      {"libraries", Json::array({{{"name", "com.example:alpha:1.0"},
                                  {"downloads", {{"artifact", {{"path", library_path},
                                                               {"url", library_url},
                                                               {"sha1", digest::sha1_hex(library)},
                                                               {"size", library.size()}}}}}}})},
      {"arguments",
       {{"game", Json::array({"--username", "${auth_player_name}", "--version", "${version_name}", "--gameDir",
                              "${game_directory}", "--accessToken", "${auth_access_token}"})},
        {"jvm", jvm}}},
  };
  // A version without java_major has no javaVersion key at all.
  if (version.java_major) {
    record["javaVersion"] = {{"component", "java-runtime-gamma"}, {"majorVersion", *version.java_major}};
  }
  // The URL embeds the SHA-1 of exactly the text served, so any change to the record changes the
  // URL and the manifest entry's hash.
  const std::string text = record.dump();
  const std::string url =
      std::string(kMeta) + "/v1/packages/" + digest::sha1_hex(text) + "/" + version.id + ".json";
  files.serve(url, text);
  return {{"id", version.id}, {"type", "release"}, {"url", url}, {"sha1", digest::sha1_hex(text)},
          {"releaseTime", "2023-06-12T13:25:51+00:00"}, {"time", "2023-06-12T13:25:51+00:00"}};
}

}  // namespace testkit
