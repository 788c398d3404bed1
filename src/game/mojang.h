// Mojang's version manifest, one version file, the asset index records, and the one HTTP client
// used for every game file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"
#include "services/http.h"

namespace mojang {

struct LatestVersions {
  std::string release;
  std::string snapshot;
};

struct ManifestVersion {
  std::string id;
  std::string type;
  std::string url;
  std::string release_time;
  std::optional<std::string> sha1;
};

struct VersionManifestV2 {
  LatestVersions latest;
  std::vector<ManifestVersion> versions;

  const ManifestVersion* find(std::string_view id) const;
};

struct AssetObject {
  std::string hash;
  std::uint64_t size = 0;
};

struct AssetIndexFile {
  std::vector<std::pair<std::string, AssetObject>> objects;  // resource name and object
  std::optional<bool> is_virtual;
  std::optional<bool> map_to_resources;
};

// The set-once game-files client: 6 s connect, 60 s per request, 16 idle connections per host.
// Error: "HTTP istemcisi başlatılamadı: " + why.
Result<http::Client> build_http_client();

Result<VersionManifestV2> parse_version_manifest(std::string_view text);
Result<AssetIndexFile> parse_asset_index(std::string_view text);

Result<VersionManifestV2> fetch_version_manifest(const http::Client& client);

// Writes <root>/versions/<id>/<id>.json (through a ".part" file) after checking the manifest's SHA-1.
Status download_version_json(const http::Client& client, const std::filesystem::path& root,
                             const ManifestVersion& entry);

// Makes sure <root>/versions/<id>/<id>.json exists and reads as a version file; otherwise looks the id up
// in the manifest and downloads it. Error: "Minecraft sürümü bulunamadı: " + id when the manifest lacks it.
Status ensure_version_json(const http::Client& client, const std::filesystem::path& root, const std::string& id);

}  // namespace mojang
