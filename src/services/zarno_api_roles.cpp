/*
 * Answers a user name's role from a process-wide map under one mutex, and asks the network only
 * when the map has no fresh entry. fetch_user_role trims the name, tries the cache, then the web
 * API, then the local API server, and stores the result through cache_role. The default role,
 * stored after both sources fail, is marked as fallback so that it expires sooner.
 */
#include "services/zarno_api_roles.h"

#include <chrono>
#include <map>
#include <mutex>
#include <optional>

#include "common/clock.h"
#include "common/text.h"
#include "services/local_accounts.h"
#include "services/zarno_api_http.h"
#include "services/zarno_api_urls.h"

namespace zarno_api {

namespace {

constexpr auto kRoleLifetime = std::chrono::seconds(300);
constexpr auto kFallbackLifetime = std::chrono::seconds(45);

struct CachedRole {
  std::string role;
  clocks::SteadyTime fetched_at;
  bool is_fallback = false;
};

struct RoleCache {
  std::mutex mutex;
  // std::less<> lets find take a string_view without building a std::string.
  std::map<std::string, CachedRole, std::less<>> roles;
};

RoleCache& role_cache() {
  static RoleCache cache;
  return cache;
}

std::optional<std::string> fresh_cached_role(std::string_view name) {
  auto& cache = role_cache();
  std::lock_guard lock(cache.mutex);
  auto found = cache.roles.find(name);
  if (found == cache.roles.end()) return std::nullopt;
  const CachedRole& entry = found->second;
  const auto lifetime = entry.is_fallback ? kFallbackLifetime : kRoleLifetime;
  // A real role fetched 300 s ago or more, or a fallback 45 s ago or more, counts as missing, so
  // the network is asked again; the stale entry stays until it is overwritten.
  if (clocks::steady_now() - entry.fetched_at >= lifetime) return std::nullopt;
  return entry.role;
}

std::optional<std::string> role_from_web_api(const std::string& name) {
  // While the back-off runs, the web API is skipped without any request, and the lookup falls
  // through to the local API server.
  if (zarno_web_in_cooldown()) return std::nullopt;
  auto client = http_client(3);
  if (!client) return std::nullopt;
  auto response = client->get(web_api_user_url("get_user", name));
  if (!response) {
    trip_zarno_web_cooldown();
    return std::nullopt;
  }
  // Any HTTP answer, even an error status or a body that is not JSON, counts as reaching the web
  // API and ends the back-off.
  clear_zarno_web_cooldown();
  auto body = response->json();
  if (!body || !answer_succeeded(*body)) return std::nullopt;
  return filled_text_at(*body, "/data/user/role");
}

std::optional<std::string> role_from_local_api(const std::string& name) {
  constexpr std::string_view kProfilePath = "/api/leaderos/profile";
  // With a loopback base, the local account store is asked in process instead of over HTTP; a
  // status of 400 or above counts as no answer.
  if (is_local_friends_api_base()) {
    auto answer = ask_local(local_accounts().profile, name);
    if (!answer || answer->status >= 400 || !answer_succeeded(answer->body)) return std::nullopt;
    return filled_text_at(answer->body, "/role");
  }
  auto client = http_client(5);
  if (!client) return std::nullopt;
  auto response = client->get(local_api_url(kProfilePath) + "?username=" + text::percent_encode(name));
  if (!response) return std::nullopt;
  auto body = response->json();
  if (!body || !answer_succeeded(*body)) return std::nullopt;
  return filled_text_at(*body, "/role");
}

}  // namespace

std::string fetch_user_role(std::string_view username) {
  const std::string name(text::trim(username));
  if (name.empty()) return std::string(kDefaultRole);
  if (auto cached = fresh_cached_role(name)) return *cached;

  auto role = role_from_web_api(name);
  if (!role) role = role_from_local_api(name);
  if (!role) {
    cache_role(name, std::string(kDefaultRole), true);
    return std::string(kDefaultRole);
  }
  cache_role(name, *role, false);
  return *role;
}

void cache_role(std::string_view username, std::string role, bool is_fallback) {
  auto& cache = role_cache();
  std::lock_guard lock(cache.mutex);
  cache.roles.insert_or_assign(std::string(username), CachedRole{std::move(role), clocks::steady_now(), is_fallback});
}

}  // namespace zarno_api
