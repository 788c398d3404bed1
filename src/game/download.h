// Download engine (worker pool, mirrors, verified writes) and making a game version complete on disk
// with a verification stamp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "game/version.h"
#include "services/http.h"

namespace download {

namespace fs = std::filesystem;

struct DownloadTask {
  std::string url;
  fs::path path;
  std::string label;
  std::optional<std::string> sha1;
};

// (done, total, message); called from worker threads, possibly at the same time.
using DownloadProgressCallback = std::function<void(unsigned done, unsigned total, const std::string& message)>;

inline constexpr unsigned kMaxDownloadWorkers = 12;
inline constexpr unsigned kMaxCheckWorkers = 8;

// Runs every task on min(tasks, 12) workers; the first failure stops the batch.
// Progress: every success for at most 40 tasks, else every fifth and the last; never backwards.
Status run_download_pool(const http::Client& client, const std::vector<DownloadTask>& tasks, bool verify,
                         const DownloadProgressCallback& progress);

// The task's address and the public mirrors for its kind of address, each tried with one quick retry.
Status download_single_with_retry(const http::Client& client, const DownloadTask& task, bool verify);
// Candidate addresses in the order they are tried.
std::vector<std::string> candidate_urls(const std::string& url);
// Streams to "<path>.part" hashing on the way, checks the SHA-1, then renames over path.
Status download_single(const http::Client& client, const DownloadTask& task, bool verify);

// The process-wide preference for mirrors of the Fabric Maven repository (set at the first mirror success).
bool prefers_fabric_maven_mirror();
void reset_fabric_maven_mirror_preference_for_tests();

Result<std::string> compute_sha1_hex(const fs::path& path);
bool file_valid(const fs::path& path, const std::optional<std::string>& expected_sha1, bool verify);

struct FileMeta {
  std::uint64_t length = 0;
  std::uint64_t mtime_ns = 0;
  bool operator==(const FileMeta&) const = default;
};
std::optional<FileMeta> file_meta_tuple(const fs::path& path);

// Copies only when target is not a regular file yet.
Status copy_if_missing(const fs::path& source, const fs::path& target);

// ---- Version files and the verification stamp ----

struct VerifiedFileEntry {
  std::uint64_t len = 0;
  std::uint64_t mtime_ns = 0;
  std::optional<std::string> sha1;
  bool operator==(const VerifiedFileEntry&) const = default;
};

struct VersionVerifyStamp {
  std::string version_id;
  std::optional<std::string> asset_index_id;
  std::optional<std::string> asset_index_sha1;
  std::uint64_t asset_count = 0;
  std::map<std::string, VerifiedFileEntry> files;
  bool operator==(const VersionVerifyStamp&) const = default;
};

fs::path stamp_path(const fs::path& data_root, const std::string& version_id);
bool has_verified_version_stamp(const fs::path& data_root, const std::string& version_id);
Result<VersionVerifyStamp> parse_stamp(std::string_view text);
std::string serialize_stamp(const VersionVerifyStamp& stamp);

// The file exists and, when verifying, the stamp's entry matches its length, time and expected SHA-1 (one stat).
bool stamp_confirms(const fs::path& path, const std::string& task_key, const std::optional<std::string>& expected_sha1,
                    bool verify, const VersionVerifyStamp& stamp);
// stamp_confirms, else the file's SHA-1 when verifying.
bool file_valid_with_stamp(const fs::path& path, const std::string& task_key,
                           const std::optional<std::string>& expected_sha1, bool verify,
                           const VersionVerifyStamp& stamp);

// Fetches whatever the resolved version lacks (jar, logging file, libraries, asset index and objects) in one
// batch, rewrites the stamp when something changed and lays out legacy asset copies. Returns the warnings.
Result<std::vector<std::string>> ensure_version_files(const http::Client& client, const fs::path& data_root,
                                                      const version::ResolvedVersion& version, bool verify,
                                                      DownloadProgressCallback progress);

}  // namespace download
