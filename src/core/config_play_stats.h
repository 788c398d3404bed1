// Play statistics (play-stats.json) and the running play session.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"

namespace config {

struct VersionPlayStat {
  std::string instance_id;
  std::string version_name;
  std::uint64_t total_minutes = 0;
  std::uint64_t sessions_count = 0;
  std::string last_played_at;  // "%d.%m.%Y %H:%M", local time
};

struct SessionRecord {
  std::string instance_id;
  std::string version_name;
  std::string started_at;
  std::uint64_t duration_minutes = 0;
};

struct PlayStats {
  std::uint64_t total_playtime_minutes = 0;
  std::uint64_t sessions_count = 0;
  std::vector<std::string> active_days;  // "%d.%m.%Y", first use first, no repeats
  std::optional<std::string> last_played_version;
  std::map<std::string, VersionPlayStat> version_stats;  // by instance key
  std::vector<SessionRecord> recent_sessions;            // newest first, at most 15
};

// Empty statistics when the file is missing or fails the strict read.
PlayStats load_play_stats();
// Failures are logged and otherwise ignored; a damaged file is first kept as play-stats.json.bad.
void save_play_stats(const PlayStats& stats);

// Counts a start of instance_id shown as version_name and opens the running session.
void record_game_start_for(std::string_view instance_id, std::string_view version_name);
// Closes the running session (if any) and adds its minutes.
void record_game_stop();
// The statistics plus "topVersions" and "liveSession", as the page shows them.
Json get_play_stats_snapshot();

// The file's form: keys in the order of the records.
OrderedJson play_stats_to_json(const PlayStats& stats);

}  // namespace config
