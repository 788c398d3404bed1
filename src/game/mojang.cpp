#include "game/mojang.h"

#include <mutex>
#include <system_error>

#include "common/digest.h"
#include "common/failure_text.h"
#include "common/files.h"
#include "common/json_record.h"
#include "common/network_config.h"
#include "game/version_json.h"

namespace mojang {

namespace {

using namespace json_record;

namespace fs = std::filesystem;

LatestVersions read_latest(const Node& node) {
  expect_object(node, "struct LatestVersions");
  return {required_field(node, "release", read_text), required_field(node, "snapshot", read_text)};
}

ManifestVersion read_manifest_version(const Node& node) {
  expect_object(node, "struct ManifestVersion");
  return {required_field(node, "id", read_text), required_field(node, "type", read_text),
          required_field(node, "url", read_text), required_field(node, "releaseTime", read_text),
          optional_field(node, "sha1", read_text)};
}

VersionManifestV2 read_manifest(const Node& node) {
  expect_object(node, "struct VersionManifestV2");
  return {required_field(node, "latest", read_latest),
          required_field(node, "versions", [](const Node& n) { return read_list(n, read_manifest_version); })};
}

AssetObject read_asset_object(const Node& node) {
  expect_object(node, "struct AssetObject");
  return {required_field(node, "hash", read_text), required_field(node, "size", read_whole<std::uint64_t>)};
}

AssetIndexFile read_index(const Node& node) {
  expect_object(node, "struct AssetIndexFile");
  AssetIndexFile index;
  if (auto objects = optional_field(node, "objects", [](const Node& n) { return read_map(n, read_asset_object); })) {
    for (auto& [name, object] : *objects) index.objects.emplace_back(name, std::move(object));
  }
  index.is_virtual = optional_field(node, "virtual", read_flag);
  index.map_to_resources = optional_field(node, "map_to_resources", read_flag);
  return index;
}

std::mutex client_mutex;
std::optional<http::Client> game_files_client;

}  // namespace

const ManifestVersion* VersionManifestV2::find(std::string_view id) const {
  for (const ManifestVersion& v : versions) {
    if (v.id == id) return &v;
  }
  return nullptr;
}

Result<http::Client> build_http_client() {
  std::lock_guard lock(client_mutex);
  if (game_files_client) return *game_files_client;
  http::ClientSettings settings;
  settings.user_agent = network_config::user_agent();
  settings.connect_timeout = std::chrono::seconds(6);
  settings.total_timeout = std::chrono::seconds(60);
  settings.idle_timeout = std::chrono::seconds(60);
  settings.max_idle_connections = 16;
  settings.tcp_no_delay = true;
  auto built = http::build_client(settings);
  if (!built) return fail("HTTP istemcisi başlatılamadı: " + built.error());
  game_files_client = *built;
  return *built;
}

Result<VersionManifestV2> parse_version_manifest(std::string_view text) { return read_document(text, read_manifest); }

Result<AssetIndexFile> parse_asset_index(std::string_view text) { return read_document(text, read_index); }

Result<VersionManifestV2> fetch_version_manifest(const http::Client& client) {
  auto response = client.get(std::string(network_config::mojang_meta_base()) + "/mc/game/version_manifest_v2.json");
  if (!response) return fail("Mojang manifest indirilemedi: " + response.error());
  if (!response->success()) return fail("Mojang manifest HTTP hatası: " + response->status_text());
  auto manifest = parse_version_manifest(response->body);
  if (!manifest) return fail("Mojang manifest JSON hatası: " + manifest.error());
  return manifest;
}

Status download_version_json(const http::Client& client, const fs::path& root, const ManifestVersion& entry) {
  const std::string& id = entry.id;
  auto folder_path = files::safe_join(root / "versions", id);
  if (!folder_path) return fail("Sürüm klasörü oluşturulamadı: " + folder_path.error());
  const fs::path& folder = *folder_path;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail("Sürüm klasörü oluşturulamadı: " + failure_text::system_text(ec));
  auto response = client.get(entry.url);
  if (!response) return fail(id + " JSON indirilemedi: " + response.error());
  if (!response->success()) return fail(id + " JSON HTTP hatası: " + response->status_text());
  if (entry.sha1 && !entry.sha1->empty()) {
    std::string computed = digest::sha1_hex(response->body);
    if (!digest::hex_equal(computed, *entry.sha1)) {
      return fail(id + " JSON SHA-1 uyuşmazlığı: beklenen " + *entry.sha1 + ", gelen " + computed);
    }
  }
  // Written through a temporary file so an interrupted write never leaves half a version file.
  auto written = files::write_atomic(folder / (id + ".json"), response->body, {.create_parents = false});
  if (!written) return fail(id + " JSON yazılamadı: " + written.error());
  return ok_status();
}

Status ensure_version_json(const http::Client& client, const fs::path& root, const std::string& id) {
  auto folder = files::safe_join(root / "versions", id);
  if (!folder) return folder.take_error();
  // A file that no longer reads (cut short, edited by hand) is fetched again instead of failing every launch.
  if (auto text = files::read_all(*folder / (id + ".json")); text && version::read_version_json(*text)) {
    return ok_status();
  }
  auto manifest = fetch_version_manifest(client);
  if (!manifest) return manifest.take_error();
  const ManifestVersion* entry = manifest->find(id);
  if (!entry) return fail("Minecraft sürümü bulunamadı: " + id);
  return download_version_json(client, root, *entry);
}

}  // namespace mojang
