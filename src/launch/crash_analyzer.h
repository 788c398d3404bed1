// Why did the game close? Finds the newest game log and crash file and turns them into a verdict.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace crash_analyzer {

namespace fs = std::filesystem;

struct CrashDiagnosis {
  std::string category;  // "ram", "mixin", "mods", "graphics", "java", "api", "unknown", "healthy"
  std::string title;
  std::string severity;  // "critical", "warning", "healthy"
  std::string culprit;
  std::string summary;
  std::vector<std::string> solutions;
  std::optional<std::string> quick_fix_action;  // "increase-ram", "open-logs"
  std::optional<std::string> quick_fix_label;
  std::string log_path;  // empty when no game log was read
  std::optional<std::string> crash_report_path;
  std::vector<std::string> key_lines;  // up to five, in file order
  std::string log_tail;                // the last 220 lines
};

// The page's object: keys "category" ... "logTail" in the record's order.
nlohmann::ordered_json to_json(const CrashDiagnosis& diagnosis);

struct LatestLogFiles {
  std::optional<fs::path> game_log;
  std::optional<fs::path> crash_file;
};

// Newest logs/latest.log and newest crash-reports/crash-*.txt or hs_err_pid*.log,
// in the game folder and in each of its instances.
LatestLogFiles find_latest_log_files(const fs::path& game_dir);

// Appends the files of folder whose lower-cased name starts with prefix and ends with suffix.
void collect_matching_files(const fs::path& folder, std::string_view prefix, std::string_view suffix,
                            std::vector<fs::path>& out);

// The most recently written path; on equal times the earlier one.
std::optional<fs::path> pick_newest_path(const std::vector<fs::path>& paths);

// Error: "Oyun günlüğü (latest.log veya crash-report) bulunamadı." when no log has content.
Result<CrashDiagnosis> inspect_latest_crash(const fs::path& game_dir, std::optional<std::int32_t> exit_code);

// Never fails; logPath is empty and crashReportPath null.
CrashDiagnosis diagnose_text(std::string_view log_text, std::optional<std::string_view> crash_text,
                             std::optional<std::int32_t> exit_code);

// Culprit of a missing class or member ("NoSuchMethodError: ..."), else a fixed text.
std::string extract_missing_symbol(std::string_view text);
// Up to three Fabric dependency lines joined by " | ", else a fixed text.
std::string extract_fabric_mod_conflict(std::string_view text);

}  // namespace crash_analyzer
