/*
 * Serves the game's release versions from the Mojang version manifest: it fetches the manifest
 * over HTTP, keeps only entries whose "type" is the string "release", and caches the list for the
 * whole process for 300 seconds behind a mutex. Only successful fetches are cached, so a failed
 * call leaves the cache as it was and the next call tries again.
 */
#include "commands/game_versions.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "common/clock.h"
#include "common/network_config.h"
#include "services/zarno_api_http.h"

namespace commands {

namespace {

using namespace std::chrono_literals;

// fetched pairs the steady-clock time of the last successful fetch with its filtered list. It is
// empty until the first success and after reset_mc_versions_cache_for_tests.
struct VersionsCache {
  std::mutex lock;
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
  // A manifest that cannot be parsed, is not an object or has no "versions" array is treated like
  // a network failure.
  if (!manifest || !manifest->is_object() || !manifest->contains("versions") || !(*manifest)["versions"].is_array()) {
    return std::nullopt;
  }
  Json releases = Json::array();
  for (const auto& entry : (*manifest)["versions"]) {
    // Non-object entries get entry.end(), so they fail the check below and are skipped.
    auto type = entry.is_object() ? entry.find("type") : entry.end();
    if (type != entry.end() && type->is_string() && *type == "release") releases.push_back(entry);
  }
  return releases;
}

}  // namespace

Json handle_get_mc_versions() {
  auto& cache = versions_cache();
  {
    std::lock_guard guard(cache.lock);
    // The steady clock keeps changes to the wall clock from stretching or cutting the 300 s. A
    // list fetched at t = 0 is served until t = 299.999 s.
    if (cache.fetched && clocks::steady_now() - cache.fetched->first < 300s) return cache.fetched->second;
  }
  // The fetch runs without the lock, so two callers that find the cache expired may both fetch,
  // and the later write wins.
  auto releases = fetch_releases();
  // When the cache has expired and the fetch fails, the caller gets [] rather than the stale list.
  if (!releases) return Json::array();
  std::lock_guard guard(cache.lock);
  cache.fetched = std::make_pair(clocks::steady_now(), *releases);
  return *releases;
}

void reset_mc_versions_cache_for_tests() {
  std::lock_guard guard(versions_cache().lock);
  versions_cache().fetched.reset();
}

}  // namespace commands
