// Modrinth's API and download host: version lists per project and game version, and the files they name.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "fakes/fake_server.h"

namespace fakes {

struct ModrinthFile {
  std::string filename;  // empty: the listing has no "filename"
  std::string bytes;     // served from the download host
  bool primary = true;
  std::optional<std::string> sha512;  // published hash; default: the true SHA-512 of bytes
  std::optional<std::string> sha1 = std::nullopt;  // published hash; default: the true SHA-1 of bytes
};

class ModrinthFake {
 public:
  ModrinthFake();

  // Sends the API and the download host to this fake.
  void route(UrlRewrite& rewrite) const;

  // The newest version of the project for that game version, with these files.
  void publish(const std::string& slug, const std::string& game_version, std::vector<ModrinthFile> files);
  // One primary file.
  void publish(const std::string& slug, const std::string& game_version, std::string filename, std::string bytes);
  // A version list answered as it is for every game version.
  void answer(const std::string& slug, Reply reply);
  // The update lookup (POST /v2/version_files/update) names this version of the project as the newer
  // one for the installed file of that SHA-1; its files are served like published ones.
  void publish_update(const std::string& installed_sha1, const std::string& slug, const std::string& version_number,
                      std::vector<ModrinthFile> files);
  // The JSON bodies the update lookup received.
  std::vector<Json> update_lookups() const;

  // "https://cdn.modrinth.com/data/<slug>/<name>": where the listings point.
  static std::string download_url(const std::string& slug, const std::string& name);

  std::size_t listing_requests(const std::string& slug) const;
  std::size_t download_requests() const;
  FakeServer& server() { return server_; }

 private:
  void serve_listing(const std::string& slug);
  Json serve_files(const std::string& slug, std::vector<ModrinthFile> files);
  void serve_updates();

  mutable std::mutex mutex_;
  std::map<std::string, std::map<std::string, Json>> versions_;  // slug -> game version -> version list
  std::map<std::string, Json> updates_;                           // installed SHA-1 -> newer version
  FakeServer server_;  // last: stops before the state its handlers use goes away
};

}  // namespace fakes
