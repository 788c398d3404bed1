// Disk usage of the data root and its two clean-ups: "cache" (temporary and unfinished downloads, old
// compressed logs anywhere) and "leftovers" (crash reports and archived logs of the root and each instance).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "common/json.h"

namespace commands {

// Bytes below path, without following links; unreadable parts count as empty.
std::uint64_t dir_size_bytes(const std::filesystem::path& path);

struct CleanableFile {
  std::filesystem::path path;
  std::uint64_t size = 0;
};

// The files a clean-up of this kind removes, in the order found. "cache" rules apply only to exactly
// "cache", "leftovers" rules to any other text. A ".part" written in the last ten minutes may still be
// downloading and is left alone.
std::vector<CleanableFile> collect_cleanable_files(const std::filesystem::path& game_root, std::string_view kind);

// {"success": true, "rootPath", "instancesBytes", "sharedBytes", "assetsBytes", "javaBytes", "totalBytes",
//  "cacheBytes", "cacheFiles", "leftoverBytes", "leftoverFiles", "reclaimableBytes"}
Json compute_storage_stats_in_dir(const std::filesystem::path& game_root);

// Removes every file of the kind: {"success": true, "kind", "deletedFiles", "freedBytes", "stats"}.
Json clean_storage(const std::filesystem::path& game_root, std::string_view kind);

}  // namespace commands
