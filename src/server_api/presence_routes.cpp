/*
 * Validates presence pings and typing signals and writes them to the launcher database. A ping is
 * checked for name, status, activity and an optional server name, then the presence row is
 * upserted and the user's play time and address are updated. Play time goes through a process-wide
 * meter guarded by a mutex. claim_play_minute grants a user one minute only when no minute was
 * granted in the last 60 s of forward clock time, so several clients pinging often still add one
 * minute per minute. A typing signal only sets a flag keyed by the pair of names, stamped with the
 * current time.
 */
#include "server_api/presence_routes.h"

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "server_api/db_helpers.h"
#include "server_api/social_common.h"
#include "server_api/typing_flags.h"

namespace server_api {

namespace {

// The window in which a second claim for the same user is refused: 60'000 ms is one minute.
constexpr std::uint64_t kPlayMinuteMs = 60'000;
// Above this many players the meter forgets those whose minute has run out: their next ping counts
// anyway, so nothing is lost.
constexpr std::size_t kPlayMeterSweepSize = 1024;

// When the insert hits an existing key, the row's status, activity, server and last_seen are
// overwritten with this ping's values, so repeated pings refresh a row rather than add one.
// Parameters bind in the order user_id, status, activity, server_name.
const char* const kUpsertPresence =
    "INSERT INTO presence (user_id, status, activity, server_name, last_seen) VALUES (?, ?, ?, ?, NOW()) "
    "ON DUPLICATE KEY UPDATE status=VALUES(status), activity=VALUES(activity), server_name=VALUES(server_name), "
    "last_seen=VALUES(last_seen)";

// Runs on every ping: the added minutes are 0 or 1, the address is always rewritten, and
// last_login is set only while it is still NULL. Parameters bind in the order minutes, address,
// id.
const char* const kCountPlayTime =
    "UPDATE users SET total_playtime_minutes = total_playtime_minutes + ?, last_ip = ?, "
    "last_login = IFNULL(last_login, NOW()) WHERE id = ?";

// When each player's last minute of play time was counted (milliseconds since the epoch).
struct PlayMeter {
  std::mutex mutex;
  // Player id mapped to the time in milliseconds when that player's minute was last granted.
  std::unordered_map<std::uint64_t, std::uint64_t> counted_at;
};

PlayMeter& play_meter() {
  // A function-local static, so it is built on first use and shared by every thread that calls the
  // meter.
  static PlayMeter meter;
  return meter;
}

std::uint64_t clock_ms() { return static_cast<std::uint64_t>(now_ms()); }

// A text field as given, or the default when it is absent or not a string.
std::string text_or(const Json& body, const char* key, const char* fallback) {
  return body_text(body, key).value_or(fallback);
}

}  // namespace

// Trace: a first ping at 1000 inserts and returns true. A ping at 30000 is 29000 ms later, so it
// returns false and the stamp stays 1000. A ping at 61000 is 60000 ms later, so it returns true
// and the stamp moves to 61000. Only a grant moves the stamp, so a steady stream of refused pings
// cannot push the next minute further out.
bool claim_play_minute(std::uint64_t user_id, std::uint64_t now_ms) {
  PlayMeter& meter = play_meter();
  std::lock_guard lock(meter.mutex);
  // Sweeps only at 1024 or more entries and before the insert. Entries stamped in the future or
  // older than a minute go. If every entry is fresh, nothing is removed and the map keeps growing.
  if (meter.counted_at.size() >= kPlayMeterSweepSize) {
    std::erase_if(meter.counted_at, [now_ms](const auto& entry) {
      return entry.second > now_ms || now_ms - entry.second >= kPlayMinuteMs;
    });
  }
  // try_emplace stores now_ms only for a new player and leaves an existing stamp as it is, so the
  // later checks see the previous grant.
  auto [entry, added] = meter.counted_at.try_emplace(user_id, now_ms);
  if (added) return true;
  // A clock set back counts at once rather than pausing play time until it catches up.
  if (entry->second <= now_ms && now_ms - entry->second < kPlayMinuteMs) return false;
  entry->second = now_ms;
  return true;
}

void reset_play_minutes_for_tests() {
  PlayMeter& meter = play_meter();
  std::lock_guard lock(meter.mutex);
  // Takes the same mutex as claim_play_minute, so a reset never interleaves with a claim.
  meter.counted_at.clear();
}

namespace {

struct PresencePing {
  std::string username;
  std::string status;    // "online" or "away"
  std::string activity;  // "menu", "game" or "server"
  std::optional<std::string> server_name;
  std::string client_address;
};

// The presence row must be stored before play time is touched. The minute is claimed only after
// that store succeeds, so a failed ping does not use up the player's minute. The play-time
// update's result is discarded, and the answer is 200 even if that update fails.
JsonAnswer store_presence_ping(const PresencePing& ping) {
  auto connection = launcher_connection();
  if (!connection) return json_failure(500, "MySQL bağlantısı başarısız.");
  auto user = upsert_user_id(*connection, ping.username);
  if (!user) return json_failure(500, db_err_message(user.error()));
  // Without a server name, a default-constructed DbValue is bound for server_name.
  DbValue server = ping.server_name ? DbValue(*ping.server_name) : DbValue();
  auto stored = connection->execute(kUpsertPresence, {*user, ping.status, ping.activity, server});
  if (!stored) return json_failure(500, db_err_message(stored.error()));
  // With 0 minutes the update still runs, so last_ip is refreshed on every ping.
  const int minutes = claim_play_minute(*user, clock_ms()) ? 1 : 0;
  (void)connection->execute(kCountPlayTime, {minutes, ping.client_address, *user});
  return JsonAnswer{200, {{"success", true}}};
}

}  // namespace

// The checks run in order: name, then status, then activity. A status or activity that is missing
// or not a string takes its default, so {"username":"x","status":5} is stored as online in the
// menu. A string outside the allowed set gets a 400.
JsonAnswer route_presence_ping(const Json& body, const std::string& client_address) {
  auto name = body_user_name(body, "username");
  if (!name) return json_failure(400, "Geçersiz kullanıcı adı.");
  std::string status = text_or(body, "status", "online");
  if (status != "online" && status != "away") return json_failure(400, "Geçersiz durum.");
  std::string activity = text_or(body, "activity", "menu");
  if (activity != "menu" && activity != "game" && activity != "server") {
    return json_failure(400, "Geçersiz aktivite.");
  }
  std::optional<std::string> server;
  // A blank or missing serverName leaves the server empty. A longer one is cut to
  // kMaxServerNameCharacters characters, not bytes.
  if (auto trimmed = body_trimmed_text(body, "serverName")) server = first_chars(*trimmed, kMaxServerNameCharacters);
  return store_presence_ping({*name, std::move(status), std::move(activity), std::move(server), client_address});
}

HttpAnswer route_presence_ping(const RouteRequest& request) {
  return respond_json(route_presence_ping(request.body, request.client_address));
}

JsonAnswer route_friends_typing(const Json& body) {
  auto name = body_user_name(body, "username");
  auto friend_name = body_user_name(body, "friendUsername");
  if (!name || !friend_name) return json_failure(400, "Eksik parametre.");
  auto typing = body.find("isTyping");
  // Only a JSON true counts. A missing field, a string "true" or any other type clears the flag.
  const bool is_typing = typing != body.end() && typing->is_boolean() && typing->get<bool>();
  set_typing(typing_flags(), typing_key(*name, *friend_name), is_typing, clock_ms());
  return JsonAnswer{200, {{"success", true}}};
}

}  // namespace server_api
