/*
 * Measures the data root's disk use and deletes the files it treats as reclaimable. Two kinds are
 * collected. Cache files come from a depth-first walk of the whole root that skips links and the
 * saves, screenshots, shaderpacks and resourcepacks folders. Leftovers are the crash reports and
 * archived logs of the root and of each instance. compute_storage_stats_in_dir sums folder sizes
 * and both lists; clean_storage collects a list again, removes each entry beneath the root and
 * returns fresh stats. Every sum saturates at the largest uint64 instead of wrapping.
 */
#include "commands/storage.h"

#include <chrono>
#include <limits>
#include <optional>
#include <system_error>

#include "common/clock.h"
#include "common/text.h"
#include "platform/file_system.h"

namespace commands {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Cap on folders the cache walk opens; once it is reached, the rest of the tree is not looked at
// and its files go unlisted.
constexpr std::size_t kMaxCacheFolders = 4000;
// Seven days: archived logs must be strictly older than this to count as cache.
constexpr auto kOldLogAge = std::chrono::seconds(604'800);
// A .part file counts as cache only once it is at least this old.
constexpr auto kFreshPartAge = 10min;

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  // Checks for room before adding; for example max minus 5, plus 10, gives max.
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

bool is_link(const fs::directory_entry& entry) {
  std::error_code ec;
  // An entry whose link status cannot be read is treated as a link, so every walk skips it.
  return entry.is_symlink(ec) || ec;
}

std::string lower_name(const fs::directory_entry& entry) {
  return text::to_lower_ascii(entry.path().filename().string());
}

std::uint64_t listed_size(const fs::directory_entry& entry) {
  std::error_code ec;
  std::uintmax_t size = entry.file_size(ec);
  // Unreadable sizes count as 0.
  return ec ? 0 : size;
}

// How long before now the entry was last written; nothing when unreadable or in the future.
std::optional<clocks::WallTime::duration> age_of(const fs::directory_entry& entry, clocks::WallTime now) {
  std::error_code ec;
  auto written = entry.last_write_time(ec);
  if (ec) return std::nullopt;
  auto written_at = std::chrono::time_point_cast<clocks::WallTime::duration>(std::chrono::file_clock::to_sys(written));
  // A write time ahead of now gives no age, so such .part and .log.gz files are not counted.
  if (written_at > now) return std::nullopt;
  return now - written_at;
}

bool is_skipped_by_cache_walk(std::string_view lowered_folder) {
  return lowered_folder == "saves" || lowered_folder == "screenshots" || lowered_folder == "shaderpacks" ||
         lowered_folder == "resourcepacks";
}

bool is_cache_file(const fs::directory_entry& entry, clocks::WallTime now) {
  const std::string name = lower_name(entry);
  // .tmp and .download files count whatever their age.
  if (name.ends_with(".tmp") || name.ends_with(".download")) return true;
  if (name.ends_with(".part")) {
    auto age = age_of(entry, now);
    return age && *age >= kFreshPartAge;
  }
  if (name.ends_with(".log.gz")) {
    auto age = age_of(entry, now);
    return age && *age > kOldLogAge;
  }
  return false;
}

std::vector<CleanableFile> collect_cache_files(const fs::path& game_root) {
  const clocks::WallTime now = clocks::wall_now();
  std::vector<CleanableFile> found;
  std::vector<fs::path> pending{game_root};
  // pending is a stack, so the walk is depth-first; taken counts the folders opened, the root
  // included.
  for (std::size_t taken = 0; !pending.empty() && taken < kMaxCacheFolders; ++taken) {
    fs::path folder = std::move(pending.back());
    pending.pop_back();
    std::error_code ec;
    // A folder that fails to open or to advance only ends its own listing; the walk goes on with
    // the others.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (is_link(*it)) continue;
      std::error_code type_ec;
      if (it->is_directory(type_ec)) {
        if (!is_skipped_by_cache_walk(lower_name(*it))) pending.push_back(it->path());
      } else if (!type_ec && is_cache_file(*it, now)) {
        found.push_back({it->path(), listed_size(*it)});
      }
    }
  }
  return found;
}

// Links below the data root are never followed: what they lead to is not ours to clean.
bool is_real_folder(const fs::path& path) {
  std::error_code ec;
  // symlink_status does not follow a link at the path itself, so a linked crash-reports or logs
  // folder is not listed.
  return fs::is_directory(fs::symlink_status(path, ec));
}

template <class Select>
void collect_files_of(const fs::path& folder, Select select, std::vector<CleanableFile>& found) {
  if (!is_real_folder(folder)) return;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    // Only regular files directly in the folder; subfolders are not entered.
    if (!is_link(*it) && it->is_regular_file(type_ec) && select(lower_name(*it))) {
      found.push_back({it->path(), listed_size(*it)});
    }
  }
}

// The data root, then each instance folder (links left out).
std::vector<fs::path> leftover_bases(const fs::path& game_root) {
  std::vector<fs::path> bases{game_root};
  if (!is_real_folder(game_root / "instances")) return bases;
  std::error_code ec;
  for (fs::directory_iterator it(game_root / "instances", ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (!is_link(*it) && it->is_directory(type_ec)) bases.push_back(it->path());
  }
  return bases;
}

std::vector<CleanableFile> collect_leftover_files(const fs::path& game_root) {
  // Crash-reports folders yield every file, logs folders only .log.gz and .txt files.
  auto any_file = [](const std::string&) { return true; };
  auto archived_log = [](const std::string& name) { return name.ends_with(".log.gz") || name.ends_with(".txt"); };
  std::vector<CleanableFile> found;
  for (const fs::path& base : leftover_bases(game_root)) {
    collect_files_of(base / "crash-reports", any_file, found);
    collect_files_of(base / "logs", archived_log, found);
  }
  return found;
}

std::uint64_t total_size(const std::vector<CleanableFile>& files) {
  std::uint64_t total = 0;
  for (const CleanableFile& file : files) total = saturating_add(total, file.size);
  return total;
}

std::uint64_t sizes_of(const fs::path& game_root, std::initializer_list<const char*> folders) {
  std::uint64_t total = 0;
  for (const char* folder : folders) total = saturating_add(total, dir_size_bytes(game_root / folder));
  return total;
}

}  // namespace

std::uint64_t dir_size_bytes(const fs::path& path) {
  std::error_code ec;
  // fs::status follows a link at the path itself, unlike the walk below, which skips links; a path
  // that cannot be read counts as 0.
  fs::file_status status = fs::status(path, ec);
  if (ec) return 0;
  if (!fs::is_directory(status)) {
    std::uintmax_t size = fs::file_size(path, ec);
    return ec ? 0 : size;
  }
  std::uint64_t total = 0;
  std::vector<fs::path> pending{path};
  while (!pending.empty()) {
    fs::path folder = std::move(pending.back());
    pending.pop_back();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (is_link(*it)) continue;
      std::error_code type_ec;
      if (it->is_directory(type_ec)) {
        pending.push_back(it->path());
      } else if (!type_ec) {
        total = saturating_add(total, listed_size(*it));
      }
    }
    ec.clear();
  }
  return total;
}

std::vector<CleanableFile> collect_cleanable_files(const fs::path& game_root, std::string_view kind) {
  // Any kind other than "cache" selects the leftovers.
  return kind == "cache" ? collect_cache_files(game_root) : collect_leftover_files(game_root);
}

Json compute_storage_stats_in_dir(const fs::path& game_root) {
  const std::uint64_t instances = dir_size_bytes(game_root / "instances");
  const std::uint64_t shared = sizes_of(game_root, {"libraries", "versions", "mods"});
  const std::uint64_t assets = dir_size_bytes(game_root / "assets");
  const std::uint64_t java = sizes_of(game_root, {"java", "runtime"});
  const auto cache = collect_cleanable_files(game_root, "cache");
  const auto leftovers = collect_cleanable_files(game_root, "leftovers");
  const std::uint64_t cache_bytes = total_size(cache);
  const std::uint64_t leftover_bytes = total_size(leftovers);
  // totalBytes sums only the instances, assets, shared and Java figures; cache and leftover bytes
  // are reported beside it.
  return Json{{"success", true},
              {"rootPath", text::to_valid_utf8(game_root.string())},
              {"instancesBytes", instances},
              {"sharedBytes", shared},
              {"assetsBytes", assets},
              {"javaBytes", java},
              {"totalBytes", saturating_add(saturating_add(instances, assets), saturating_add(shared, java))},
              {"cacheBytes", cache_bytes},
              {"cacheFiles", static_cast<std::uint64_t>(cache.size())},
              {"leftoverBytes", leftover_bytes},
              {"leftoverFiles", static_cast<std::uint64_t>(leftovers.size())},
              {"reclaimableBytes", saturating_add(cache_bytes, leftover_bytes)}};
}

Json clean_storage(const fs::path& game_root, std::string_view kind) {
  std::uint64_t deleted = 0;
  std::uint64_t freed = 0;
  for (const CleanableFile& file : collect_cleanable_files(game_root, kind)) {
    // A folder swapped for a link since the listing is not followed either.
    auto removal = platform::remove_file_beneath(game_root, file.path.lexically_relative(game_root));
    // Only files actually removed are counted; a failure or any other removal outcome is skipped
    // without stopping the loop.
    if (!removal || *removal != platform::Removal::removed) continue;
    ++deleted;
    freed = saturating_add(freed, file.size);
  }
  // The stats are measured after the deletions, so they show what remains.
  return Json{{"success", true},
              {"kind", std::string(kind)},
              {"deletedFiles", deleted},
              {"freedBytes", freed},
              {"stats", compute_storage_stats_in_dir(game_root)}};
}

}  // namespace commands
