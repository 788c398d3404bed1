/*
 * Keeps play-time statistics in play-stats.json and tracks one running game session in process
 * memory. Every change is a read-modify-write under store::FileGuard. A strict parse turns any
 * wrong type into empty statistics flagged as damaged, and a damaged file is renamed to .bad
 * before it is overwritten. record_game_start_for counts the start and stores the session under
 * session_mutex. record_game_stop takes the session out, rounds its steady-clock duration to
 * minutes and adds them. get_play_stats_snapshot combines the file with a copy of the live
 * session.
 */
#include "core/config_play_stats.h"

#include <algorithm>
#include <mutex>
#include <system_error>

#include "common/clock.h"
#include "common/text.h"
#include "core/config.h"
#include "core/config_store_file.h"
#include "core/debug_log.h"
#include "platform/time.h"

namespace config {

namespace {

// Recent sessions beyond this many are cut from the end, where the oldest are.
constexpr std::size_t kMaxRecentSessions = 15;
// active_days entries are compared as text, so this format gives one entry per local calendar day.
constexpr const char* kDayFormat = "%d.%m.%Y";
constexpr const char* kTimeFormat = "%d.%m.%Y %H:%M";

fs::path play_stats_path() { return game_root_dir() / "play-stats.json"; }

// ---- strict reading: a wrong type anywhere rejects the whole file ----

bool read_u64(const Json& object, const char* key, std::uint64_t& out) {
  // An absent key leaves out's default and succeeds. A negative integer, a fraction or any
  // non-number fails, and with it the whole file.
  auto it = object.find(key);
  if (it == object.end()) return true;
  if (it->is_number_unsigned()) out = it->get<std::uint64_t>();
  else if (it->is_number_integer() && it->get<std::int64_t>() >= 0) out = static_cast<std::uint64_t>(it->get<std::int64_t>());
  else return false;
  return true;
}

bool read_string(const Json& object, const char* key, std::string& out) {
  auto it = object.find(key);
  if (it == object.end()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

// Absent keys keep their defaults; the member must otherwise be of the wanted JSON kind.
const Json* optional_member(const Json& object, const char* key, Json::value_t kind, bool& ok) {
  auto it = object.find(key);
  if (it == object.end()) return nullptr;
  if (it->type() != kind) ok = false;
  return ok ? &*it : nullptr;
}

bool read_version_stat(const Json& value, VersionPlayStat& out) {
  return value.is_object() && read_string(value, "instanceId", out.instance_id) &&
         read_string(value, "versionName", out.version_name) && read_u64(value, "totalMinutes", out.total_minutes) &&
         read_u64(value, "sessionsCount", out.sessions_count) && read_string(value, "lastPlayedAt", out.last_played_at);
}

bool read_session(const Json& value, SessionRecord& out) {
  return value.is_object() && read_string(value, "instanceId", out.instance_id) &&
         read_string(value, "versionName", out.version_name) && read_string(value, "startedAt", out.started_at) &&
         read_u64(value, "durationMinutes", out.duration_minutes);
}

std::optional<PlayStats> parse_play_stats(std::string_view text) {
  auto doc = json_io::parse_strict(text);
  if (!doc || !doc->root.is_object()) return std::nullopt;
  const Json& root = doc->root;
  PlayStats stats;
  bool ok = read_u64(root, "totalPlaytimeMinutes", stats.total_playtime_minutes) &&
            read_u64(root, "sessionsCount", stats.sessions_count);
  if (const Json* days = optional_member(root, "activeDays", Json::value_t::array, ok)) {
    for (const Json& day : *days) {
      if (!day.is_string()) return std::nullopt;
      stats.active_days.push_back(day.get<std::string>());
    }
  }
  // A null lastPlayedVersion is read as none, matching the null the writer puts there.
  if (auto last = root.find("lastPlayedVersion"); last != root.end() && !last->is_null()) {
    if (!last->is_string()) return std::nullopt;
    stats.last_played_version = last->get<std::string>();
  }
  if (const Json* versions = optional_member(root, "versionStats", Json::value_t::object, ok)) {
    for (const auto& [key, value] : versions->items()) {
      // The entry is created before it is read, but a failed read returns nothing, so the
      // half-filled map is never seen.
      if (!read_version_stat(value, stats.version_stats[key])) return std::nullopt;
    }
  }
  if (const Json* sessions = optional_member(root, "recentSessions", Json::value_t::array, ok)) {
    for (const Json& value : *sessions) {
      if (!read_session(value, stats.recent_sessions.emplace_back())) return std::nullopt;
    }
  }
  if (!ok) return std::nullopt;
  return stats;
}

// ---- writing ----

template <class J>
J version_stat_json(const VersionPlayStat& stat) {
  J out = J::object();
  out["instanceId"] = stat.instance_id;
  out["versionName"] = stat.version_name;
  out["totalMinutes"] = stat.total_minutes;
  out["sessionsCount"] = stat.sessions_count;
  out["lastPlayedAt"] = stat.last_played_at;
  return out;
}

// Built for either JSON kind: OrderedJson for the file, so keys keep this order, and Json for the
// page's snapshot.
template <class J>
J stats_json(const PlayStats& stats) {
  J out = J::object();
  out["totalPlaytimeMinutes"] = stats.total_playtime_minutes;
  out["sessionsCount"] = stats.sessions_count;
  out["activeDays"] = stats.active_days;
  out["lastPlayedVersion"] = stats.last_played_version ? J(*stats.last_played_version) : J(nullptr);
  out["versionStats"] = J::object();
  for (const auto& [key, stat] : stats.version_stats) out["versionStats"][key] = version_stat_json<J>(stat);
  out["recentSessions"] = J::array();
  for (const SessionRecord& session : stats.recent_sessions) {
    J record = J::object();
    record["instanceId"] = session.instance_id;
    record["versionName"] = session.version_name;
    record["startedAt"] = session.started_at;
    record["durationMinutes"] = session.duration_minutes;
    out["recentSessions"].push_back(std::move(record));
  }
  return out;
}

struct LoadedStats {
  PlayStats stats;
  bool damaged = false;  // the file exists but failed the strict read
};

LoadedStats read_stats() {
  auto text = store::read_text(play_stats_path());
  // A missing file gives empty statistics that are not marked damaged, so the next write makes no
  // .bad copy.
  if (!text) return {};
  auto parsed = parse_play_stats(*text);
  if (!parsed) return {PlayStats{}, true};
  return {std::move(*parsed), false};
}

void write_stats(const PlayStats& stats, bool replaces_damaged_file) {
  if (replaces_damaged_file) {
    // Keep what the player had, so a broken file can still be mended by hand.
    fs::path kept = play_stats_path();
    kept += ".bad";
    std::error_code ec;
    // The rename comes before the write so the damaged bytes survive. If the rename fails, the
    // failure is logged and the file is overwritten anyway.
    fs::rename(play_stats_path(), kept, ec);
    debug_log::error("[Play Stats] Damaged play-stats.json " + (ec ? "could not be kept: " + ec.message() : "kept as play-stats.json.bad"));
  }
  (void)store::write_text(play_stats_path(), json_io::pretty(play_stats_to_json(stats)), false);
}

template <class Change>
void update_stats(Change change) {
  // The guard is held across read, change and write, so two updaters, in threads or processes,
  // apply their changes one after the other.
  store::FileGuard guard(play_stats_path());
  LoadedStats loaded = read_stats();
  change(loaded.stats);
  write_stats(loaded.stats, loaded.damaged);
}

// ---- the running session ----

struct ActiveGameSession {
  std::string started_at_text;
  std::string instance_id;   // trimmed, possibly empty
  std::string version_name;  // trimmed, possibly empty
  clocks::SteadyTime started;  // play time follows the steady clock, not wall-clock jumps
};

std::mutex& session_mutex() {
  static std::mutex m;
  return m;
}

std::optional<ActiveGameSession>& game_start_session() {
  // The running session lives only in this process and is gone when it exits.
  static std::optional<ActiveGameSession> session;
  return session;
}

std::int64_t elapsed_ms(const ActiveGameSession& session) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clocks::steady_now() - session.started).count();
  // Clamped at zero, so a session never counts negative time.
  return std::max<std::int64_t>(ms, 0);
}

std::string instance_key(std::string_view instance_id) {
  std::string key(text::trim(instance_id));
  // A blank or space-only id is filed under "default".
  return key.empty() ? "default" : key;
}

std::string display_name(std::string_view version_name, const std::string& key) {
  std::string name(text::trim(version_name));
  return name.empty() ? key : name;
}

VersionPlayStat& version_stat(PlayStats& stats, const std::string& key, const std::string& name, const std::string& time_text) {
  // A new key starts at zero counts, with the key as its instance id. An existing key keeps its
  // counts. Both get the given name and time, and callers add to the counts.
  auto [it, created] = stats.version_stats.try_emplace(key);
  if (created) it->second = VersionPlayStat{key, name, 0, 0, time_text};
  it->second.version_name = name;
  it->second.last_played_at = time_text;
  return it->second;
}

}  // namespace

OrderedJson play_stats_to_json(const PlayStats& stats) { return stats_json<OrderedJson>(stats); }

PlayStats load_play_stats() { return read_stats().stats; }

void save_play_stats(const PlayStats& stats) {
  store::FileGuard guard(play_stats_path());
  write_stats(stats, read_stats().damaged);
}

void record_game_start_for(std::string_view instance_id, std::string_view version_name) {
  clocks::WallTime now = clocks::wall_now();
  // Both texts come from one reading of the clock, so the day and the time always agree.
  std::string day = platform::format_local_time(now, kDayFormat);
  std::string time_text = platform::format_local_time(now, kTimeFormat);
  std::string key = instance_key(instance_id);
  std::string name = display_name(version_name, key);

  // The file is updated before the session is stored, and session_mutex is never held during file
  // work.
  update_stats([&](PlayStats& stats) {
    stats.sessions_count += 1;
    stats.last_played_version = name;
    if (std::find(stats.active_days.begin(), stats.active_days.end(), day) == stats.active_days.end()) {
      stats.active_days.push_back(day);
    }
    version_stat(stats, key, name, time_text).sessions_count += 1;
  });

  {
    std::lock_guard lock(session_mutex());
    // A start while a session is running replaces it, so the earlier start's minutes are never
    // added. The trimmed id and name are kept as given, and stop derives the key and display name
    // again.
    game_start_session() = ActiveGameSession{time_text, std::string(text::trim(instance_id)),
                                             std::string(text::trim(version_name)), clocks::steady_now()};
  }
  debug_log::info("[Play Stats] Game started (" + std::string(version_name) + "). Session incremented.");
}

void record_game_stop() {
  std::optional<ActiveGameSession> session;
  {
    std::lock_guard lock(session_mutex());
    // Swapping leaves no stored session, so a second or racing stop finds nothing and returns
    // without adding time.
    session.swap(game_start_session());
  }
  if (!session) return;

  // Nearest whole minute, halves up, and never less than one.
  std::uint64_t minutes = std::max<std::uint64_t>((static_cast<std::uint64_t>(elapsed_ms(*session)) + 30'000) / 60'000, 1);
  // The minutes above come from the elapsed milliseconds. 89,999 ms gives 119,999 / 60,000 = 1,
  // 90,000 ms gives 2, and 10,000 ms gives 0, which is raised to 1. The end time is wall-clock
  // local time.
  std::string end_text = platform::format_local_time(clocks::wall_now(), kTimeFormat);
  std::string key = instance_key(session->instance_id);
  std::string name = display_name(session->version_name, key);

  update_stats([&](PlayStats& stats) {
    stats.total_playtime_minutes += minutes;
    stats.last_played_version = name;
    // The version's lastPlayedAt becomes the end time, while the session record keeps its start
    // time.
    version_stat(stats, key, name, end_text).total_minutes += minutes;
    // Newest first: the record is inserted at the front, then the list is cut to the limit.
    stats.recent_sessions.insert(stats.recent_sessions.begin(), SessionRecord{key, name, session->started_at_text, minutes});
    if (stats.recent_sessions.size() > kMaxRecentSessions) stats.recent_sessions.resize(kMaxRecentSessions);
  });

  debug_log::info("[Play Stats] Game stopped (" + session->version_name + "). Added " + std::to_string(minutes) +
           " minutes to total play time.");
}

Json get_play_stats_snapshot() {
  PlayStats stats = load_play_stats();
  std::vector<const VersionPlayStat*> ranked;
  for (const auto& [key, stat] : stats.version_stats) ranked.push_back(&stat);
  // Most minutes first, then most sessions; stable_sort keeps map key order for full ties. A (30
  // min, 2 sessions), B (30, 5) and C (40, 1) rank C, B, A.
  std::stable_sort(ranked.begin(), ranked.end(), [](const VersionPlayStat* a, const VersionPlayStat* b) {
    if (a->total_minutes != b->total_minutes) return a->total_minutes > b->total_minutes;
    return a->sessions_count > b->sessions_count;
  });

  std::optional<ActiveGameSession> session;
  {
    std::lock_guard lock(session_mutex());
    // Copied under the lock, so the snapshot works from its own copy even if a stop clears the
    // stored session meanwhile.
    session = game_start_session();
  }

  Json snapshot = stats_json<Json>(stats);
  snapshot["topVersions"] = Json::array();
  for (const VersionPlayStat* stat : ranked) snapshot["topVersions"].push_back(version_stat_json<Json>(*stat));
  snapshot["liveSession"] = nullptr;
  if (session) {
    // elapsedMinutes truncates, unlike the rounding at stop: after 90,000 ms this shows 1, while
    // stop would add 2.
    snapshot["liveSession"] = Json{{"instanceId", session->instance_id},
                                   {"versionName", session->version_name},
                                   {"startedAt", session->started_at_text},
                                   {"elapsedMinutes", elapsed_ms(*session) / 60'000}};
  }
  return snapshot;
}

}  // namespace config
