/*
 * Answers three small page queries. The ping measures TCP connect time. The versions query fetches
 * Mojang's version manifest, keeps only release entries and shares one process-wide cache for 300
 * s behind a mutex. The Java picker asks a chooser for a path, checks the file name and probes the
 * runtime.
 */
#include "commands/small_queries.h"

#include <chrono>
#include <mutex>

#include "common/clock.h"
#include "common/network_config.h"
#include "common/text.h"
#include "game/java.h"
#include "platform/file_dialog.h"
#include "platform/tcp_client.h"
#include "services/zarno_api_http.h"

namespace commands {

namespace {

using namespace std::chrono_literals;

struct VersionsCache {
  std::mutex lock;
  // Set only by a successful fetch, so a failure is retried on the next call.
  std::optional<std::pair<clocks::SteadyTime, Json>> fetched;
};

VersionsCache& versions_cache() {
  static VersionsCache cache;
  return cache;
}

std::optional<Json> fetch_releases() {
  auto client = zarno_api::http_client(10);
  if (!client.ok()) return std::nullopt;
  auto response = client->get(std::string(network_config::mojang_meta_base()) + "/mc/game/version_manifest_v2.json");
  if (!response.ok()) return std::nullopt;
  auto manifest = json_io::parse_lenient(response->body);
  // A parse failure or a missing versions array counts as failure and is not cached.
  if (!manifest || !manifest->is_object() || !manifest->contains("versions") || !(*manifest)["versions"].is_array()) {
    return std::nullopt;
  }
  Json releases = Json::array();
  for (const auto& entry : (*manifest)["versions"]) {
    // Non-object entries and entries without a string type are skipped.
    auto type = entry.is_object() ? entry.find("type") : entry.end();
    if (type != entry.end() && type->is_string() && *type == "release") releases.push_back(entry);
  }
  return releases;
}

// On Linux the runtime is "java"; the names of the Windows build stay accepted.
bool is_java_executable_name(const std::filesystem::path& path) {
  std::string name = text::to_lower_ascii(path.filename().string());
  // Compared after ASCII lowercasing, so Java.EXE is accepted too.
  return name == "java" || name == "javaw" || name == "java.exe" || name == "javaw.exe";
}

}  // namespace

long long handle_ping_server(const std::string& host, std::uint16_t port) {
  if (text::trim(host).empty()) return -1;
  auto address = platform::resolve_first_address(host, port);
  if (!address.ok()) return -1;
  clocks::SteadyTime started = clocks::steady_now();
  auto connection = platform::connect_tcp(*address, 2s);
  if (!connection.ok()) return -1;
  return std::chrono::duration_cast<std::chrono::milliseconds>(clocks::steady_now() - started).count();
}

Json handle_get_mc_versions() {
  auto& cache = versions_cache();
  {
    std::lock_guard guard(cache.lock);
    // The lock is not held while fetching, so two callers after expiry may both fetch; the last to
    // finish overwrites the cache.
    if (cache.fetched && clocks::steady_now() - cache.fetched->first < 300s) return cache.fetched->second;
  }
  auto releases = fetch_releases();
  if (!releases) return Json::array();
  std::lock_guard guard(cache.lock);
  cache.fetched = std::make_pair(clocks::steady_now(), *releases);
  return *releases;
}

void reset_mc_versions_cache_for_tests() {
  std::lock_guard guard(versions_cache().lock);
  versions_cache().fetched.reset();
}

Json handle_browse_java_exe(const FileChooser& choose) {
  auto chosen = choose ? choose()
                       : platform::choose_file("Java Çalıştırılabilir Dosyasını Seç (" + std::string(java::executable_name()) + ")",
                                               {"Java Executable", {"java", "javaw", "*.exe"}});
  // An empty result from the chooser is a cancel, not an error.
  if (!chosen) return Json{{"success", false}, {"canceled", true}};
  // A path without a file name, such as one ending in a separator, is rejected before probing.
  if (!chosen->has_filename() || !is_java_executable_name(*chosen)) {
    return Json{{"success", false}, {"error", "Lütfen geçerli bir " + std::string(java::executable_name()) + " dosyası seçin."}};
  }
  java::JavaInstallation runtime = java::probe_java(*chosen);
  // majorVersion falls back to 0 when the probe gives no major version; managed is false for a
  // picked runtime.
  return Json{{"success", true},
              {"runtime",
               {{"path", text::to_valid_utf8(chosen->string())},
                {"versionString", runtime.version},
                {"vendor", runtime.vendor},
                {"majorVersion", runtime.major.value_or(0)},
                {"managed", false}}}};
}

}  // namespace commands
