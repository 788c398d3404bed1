/*
 * Keeps one HTTP client per time-out for the life of the process, plus one shared back-off
 * deadline for the web API, each behind its own mutex. http_client looks up the pool by the
 * time-out raised to at least 1 and builds a client from client_settings_for_timeout on a miss.
 * The trip and clear calls set or drop the deadline that zarno_web_in_cooldown compares with the
 * steady clock.
 */
#include "services/zarno_api_http.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

#include "common/clock.h"
#include "common/network_config.h"
#include "common/text.h"
#include "core/config.h"

namespace zarno_api {

namespace {

constexpr auto kWebCooldown = std::chrono::seconds(30);

struct ClientPool {
  std::mutex mutex;
  std::map<std::uint64_t, http::Client> clients;
};

ClientPool& client_pool() {
  static ClientPool pool;
  return pool;
}

struct Cooldown {
  std::mutex mutex;
  std::optional<clocks::SteadyTime> until;
};

Cooldown& zarno_web_cooldown() {
  static Cooldown cooldown;
  return cooldown;
}

}  // namespace

http::ClientSettings client_settings_for_timeout(std::uint64_t timeout_secs) {
  // Worked example: t = 0 gives total 1 s and connect 2 s; t = 3 gives 3 s and 3 s; t = 10 gives
  // 10 s and 4 s; t = 20 gives 20 s and 12 s.
  const std::uint64_t key = std::max<std::uint64_t>(timeout_secs, 1);
  const std::uint64_t connect = timeout_secs > 15 ? 12 : std::clamp<std::uint64_t>(timeout_secs, 2, 4);
  http::ClientSettings settings;
  settings.user_agent = network_config::user_agent();
  settings.total_timeout = std::chrono::seconds(key);
  settings.connect_timeout = std::chrono::seconds(connect);
  settings.idle_timeout = std::chrono::seconds(60);
  settings.max_idle_connections = 12;
  settings.tcp_no_delay = true;
  return settings;
}

Result<http::Client> http_client(std::uint64_t timeout_secs) {
  // The same key as the total time-out in the settings, so time-outs 0 and 1 share one client,
  // whose settings are identical.
  const std::uint64_t key = std::max<std::uint64_t>(timeout_secs, 1);
  auto& pool = client_pool();
  {
    std::lock_guard lock(pool.mutex);
    if (auto found = pool.clients.find(key); found != pool.clients.end()) return found->second;
  }
  // Built without the lock: two first callers may both build, the first one stored is kept.
  auto built = http::build_client(client_settings_for_timeout(timeout_secs));
  if (!built) return fail("HTTP istemci hatası: " + built.error());
  std::lock_guard lock(pool.mutex);
  // emplace leaves an entry another caller already stored in place, yet this caller still returns
  // the client it built.
  pool.clients.emplace(key, *built);
  return built;
}

bool zarno_web_in_cooldown() {
  auto& cooldown = zarno_web_cooldown();
  std::lock_guard lock(cooldown.mutex);
  // Both an unset deadline and one already passed mean no back-off.
  return cooldown.until && clocks::steady_now() < *cooldown.until;
}

void trip_zarno_web_cooldown() {
  auto& cooldown = zarno_web_cooldown();
  std::lock_guard lock(cooldown.mutex);
  cooldown.until = clocks::steady_now() + kWebCooldown;
}

void clear_zarno_web_cooldown() {
  auto& cooldown = zarno_web_cooldown();
  std::lock_guard lock(cooldown.mutex);
  cooldown.until.reset();
}

bool is_local_friends_api_base() {
  const std::string base = text::to_lower_ascii(config::friends_api_base());
  // Both prefixes are exactly 16 characters, so a shorter base cannot match; lowercasing makes the
  // match ignore letter case.
  if (base.size() < 16) return false;
  return base.starts_with("http://127.0.0.1") || base.starts_with("http://localhost");
}

}  // namespace zarno_api
