/*
 * Decides which game files of one version must be downloaded, downloads them, and records what was
 * verified in a per-version stamp so later starts can skip hashing. ensure_version_files builds a
 * Plan around the loaded stamp; the jar, logging, library, asset-index and asset-object steps each
 * add DownloadTasks and StampRecords to it, and all queued tasks then go to run_download_pool as
 * one batch. Only after the pool succeeds, and only with verify on, is the stamp rebuilt from the
 * current length and mtime of every recorded file. A stamp entry confirms a file when its length,
 * mtime and expected SHA-1 all match; otherwise the file is hashed.
 */
#include <atomic>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "common/files.h"
#include "common/network_config.h"
#include "common/json_record.h"
#include "common/text.h"
#include "game/download.h"
#include "game/mojang.h"
#include "platform/atomic_write.h"

namespace download {

namespace {

using namespace json_record;

// One file that takes part in the next stamp.
struct StampRecord {
  // Prefixed by kind ("jar:", "log:", "lib:", "asset_idx:") and used as the key of the stamp's
  // files map, so two kinds never collide.
  std::string key;
  fs::path path;
  // Stored in the stamp entry, so a changed expected hash no longer matches and forces a rehash.
  std::optional<std::string> sha1;
};

// One distinct object of the asset index; hash is 40 hex characters once distinct_objects admits
// it, and size is the index's size, used by the fast path.
struct AssetToCheck {
  std::string hash;
  std::uint64_t size = 0;
  fs::path path;
};

// "len" and "mtime_ns" are required, so an entry lacking either makes the whole stamp fail to
// parse.
VerifiedFileEntry read_entry(const Node& node) {
  expect_object(node, "struct VerifiedFileEntry");
  return {required_field(node, "len", read_whole<std::uint64_t>),
          required_field(node, "mtime_ns", read_whole<std::uint64_t>), optional_field(node, "sha1", read_text)};
}

// Any missing required field fails the whole document, which load_stamp then treats as having no
// stamp at all.
VersionVerifyStamp read_stamp(const Node& node) {
  expect_object(node, "struct VersionVerifyStamp");
  return {required_field(node, "version_id", read_text), optional_field(node, "asset_index_id", read_text),
          optional_field(node, "asset_index_sha1", read_text),
          required_field(node, "asset_count", read_whole<std::uint64_t>),
          required_field(node, "files", [](const Node& n) { return read_map(n, read_entry); })};
}

// Writes JSON null for an absent value, so every key is present in the serialized stamp.
OrderedJson optional_text(const std::optional<std::string>& value) {
  return value ? OrderedJson(*value) : OrderedJson(nullptr);
}

// An unreadable or unparsable stamp, or one written for another version id, yields an empty stamp
// with no files, so every file falls back to a full hash.
VersionVerifyStamp load_stamp(const fs::path& data_root, const std::string& id) {
  VersionVerifyStamp empty{id, std::nullopt, std::nullopt, 0, {}};
  auto text = files::read_all(stamp_path(data_root, id));
  if (!text) return empty;
  auto stamp = parse_stamp(*text);
  if (!stamp || stamp->version_id != id) return empty;
  return *stamp;
}

// Runs check(i) for i in [0, count) on up to 8 threads.
template <class Check>
void for_each_parallel(std::size_t count, Check check) {
  if (count == 0) return;
  // Shared counter: each fetch_add hands out a distinct index, so every index up to count is taken
  // by exactly one worker.
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    try {
      for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) check(i);
    } catch (...) {
      // A checker that fails leaves its files unverified; they are downloaded again.
    }
  };
  std::vector<std::thread> threads;
  // One thread per item up to kMaxCheckWorkers; for example 3 items start 3 threads.
  std::size_t n = std::min<std::size_t>(count, kMaxCheckWorkers);
  for (std::size_t t = 0; t < n; ++t) threads.emplace_back(worker);
  // All threads are joined before returning, so the caller's result vectors are complete and the
  // references captured by worker stay valid.
  for (auto& t : threads) t.join();
}

// Context of one ensure_version_files call.
struct Plan {
  // root and stamp are references to ensure_version_files' arguments and locals, so a Plan must
  // not outlive that call.
  const fs::path& root;
  bool verify;
  const VersionVerifyStamp& stamp;
  std::vector<DownloadTask> tasks;
  // Files that become stamp entries; queued files are recorded too, since their metadata is read
  // only after the download pool has run.
  std::vector<StampRecord> records;
  // Non-fatal problems, returned to the caller when everything else succeeds.
  std::vector<std::string> warnings;

  // The checked-file rule shared by the jar, the logging file and the asset index.
  void check_file(const std::string& key, const fs::path& path, const std::string& url, const std::string& label,
                  const std::optional<std::string>& sha1) {
    // The record is pushed whether or not the file is queued, so a freshly downloaded file also
    // gets its new length and mtime into the stamp.
    if (!file_valid_with_stamp(path, key, sha1, verify, stamp)) tasks.push_back({url, path, label, sha1});
    records.push_back({key, path, sha1});
  }
};

// The jar lives at versions/<jar>/<jar>.jar; safe_join turns a jar name that would leave the
// versions folder into an error.
Status plan_client_jar(Plan& plan, const version::ResolvedVersion& v) {
  auto folder = files::safe_join(plan.root / "versions", v.jar);
  if (!folder) return folder.take_error();
  fs::path jar = *folder / (v.jar + ".jar");
  // Without download info nothing can be fetched, so the jar must already exist; its absence is a
  // hard error.
  if (!v.client_download) {
    std::error_code ec;
    if (!fs::is_regular_file(jar, ec)) return fail("Client JAR bulunamadı: " + jar.string());
    return ok_status();
  }
  const auto& url = v.client_download->url;
  // With an empty or missing URL the jar is neither queued nor recorded.
  if (url && !url->empty()) plan.check_file("jar:" + v.jar, jar, *url, v.jar + ".jar", v.client_download->sha1);
  return ok_status();
}

// Missing logging info, file or URL is not an error; the file is stored under
// assets/log_configs/<id>.
Status plan_logging(Plan& plan, const version::ResolvedVersion& v) {
  if (!v.logging || !v.logging->file) return ok_status();
  const version::LoggingFile& file = *v.logging->file;
  if (!file.url || file.url->empty()) return ok_status();
  auto path = files::safe_join(plan.root / "assets" / "log_configs", file.id);
  if (!path) return path.take_error();
  plan.check_file("log:" + file.id, *path, *file.url, file.id, file.sha1);
  return ok_status();
}

// Three passes: a stamp check per library, parallel hashing of the rest, then queuing or warning
// in the libraries' original order.
void plan_libraries(Plan& plan, const version::ResolvedVersion& v) {
  const auto& libs = v.libraries;
  std::vector<fs::path> paths;
  for (const auto& lib : libs) paths.push_back(plan.root / "libraries" / fs::path(lib.path));
  // The stamp confirms most libraries with one stat each; only the others are hashed, in parallel.
  std::vector<char> good(libs.size(), 0);
  std::vector<std::size_t> to_hash;
  for (std::size_t i = 0; i < libs.size(); ++i) {
    // With verify off, stamp_confirms accepts any existing file, so only missing libraries reach
    // the hashing pass.
    good[i] = stamp_confirms(paths[i], "lib:" + libs[i].path, libs[i].sha1, plan.verify, plan.stamp);
    if (!good[i]) to_hash.push_back(i);
  }
  for_each_parallel(to_hash.size(), [&](std::size_t n) {
    const std::size_t i = to_hash[n];
    // With verify off this is always false, so a missing library is queued without being hashed.
    good[i] = plan.verify && file_valid(paths[i], libs[i].sha1, true);
  });
  for (std::size_t i = 0; i < libs.size(); ++i) {
    const auto& lib = libs[i];
    if (good[i]) {
      plan.records.push_back({"lib:" + lib.path, paths[i], lib.sha1});
    } else if (lib.url) {
      plan.tasks.push_back({*lib.url, paths[i], lib.name, lib.sha1});
      plan.records.push_back({"lib:" + lib.path, paths[i], lib.sha1});
    } else {
      // A library without URL is never recorded in the stamp; it only warns when the file is
      // absent.
      std::error_code ec;
      if (!fs::is_regular_file(paths[i], ec)) plan.warnings.push_back("Eksik kütüphane (URL yok): " + lib.path);
    }
  }
}

// Downloaded at once rather than pooled, because the object list depends on the index's contents.
Result<mojang::AssetIndexFile> fetch_asset_index(Plan& plan, const http::Client& client,
                                                 const version::AssetIndexRef& ref,
                                                 const DownloadProgressCallback& progress) {
  auto path = files::safe_join(plan.root / "assets" / "indexes", ref.id + ".json");
  if (!path) return path.take_error();
  std::string key = "asset_idx:" + ref.id;
  if (!file_valid_with_stamp(*path, key, ref.sha1, plan.verify, plan.stamp)) {
    if (progress) progress(0, 1, "Asset indeksi indiriliyor: " + ref.id + ".json");
    Status fetched = download_single(client, {ref.url, *path, ref.id + ".json", ref.sha1}, plan.verify);
    if (!fetched) return fetched.take_error();
  }
  // Recorded whether or not it was downloaded, so the stamp covers it on the next start.
  plan.records.push_back({key, *path, ref.sha1});
  auto text = files::read_all(*path);
  if (!text) return fail("Asset indeksi okunamadı (" + path->string() + "): " + text.error());
  auto index = mojang::parse_asset_index(*text);
  if (!index) return fail("Asset indeksi JSON hatası: " + index.error());
  return index;
}

fs::path objects_folder(const fs::path& root) { return root / "assets" / "objects"; }

// "<objects>/<first two>/<hash>" built as one string: thousands of objects are checked on every start.
fs::path object_path_in(const std::string& objects, const std::string& hash) {
  std::string path;
  path.reserve(objects.size() + hash.size() + 4);
  path.append(objects).append("/").append(hash, 0, 2).append("/").append(hash);
  return fs::path(std::move(path));
}

fs::path object_path(const fs::path& root, const std::string& hash) {
  return object_path_in(objects_folder(root).string(), hash);
}

// Distinct objects of the index; names of objects that cannot be stored safely become warnings.
std::vector<AssetToCheck> distinct_objects(Plan& plan, const mojang::AssetIndexFile& index) {
  std::vector<AssetToCheck> out;
  out.reserve(index.objects.size());
  std::unordered_set<std::string_view> seen(index.objects.size());
  const std::string objects = objects_folder(plan.root).string();
  for (const auto& [name, object] : index.objects) {
    // Hashes shorter than 2 characters are dropped silently; longer invalid ones produce a warning
    // below.
    if (object.hash.size() < 2) continue;
    if (!text::is_hex_of_length(object.hash, 40)) {
      plan.warnings.push_back("Geçersiz asset özeti atlandı: " + name);
      continue;
    }
    // seen holds views into index.objects' hashes, so index must stay alive and unchanged while
    // the set is used; many names sharing one hash yield a single object.
    if (seen.insert(object.hash).second) {
      out.push_back({object.hash, object.size, object_path_in(objects, object.hash)});
    }
  }
  return out;
}

// All three must match; count is the number of distinct valid objects, so any change in the index
// disables the size-only fast path.
bool stamp_covers_index(const VersionVerifyStamp& stamp, const version::AssetIndexRef& ref, std::uint64_t count) {
  return stamp.asset_index_id == ref.id && stamp.asset_index_sha1 == ref.sha1 && stamp.asset_count == count;
}

DownloadTask object_task(const AssetToCheck& object) {
  // Trailing slashes are trimmed so a base ending in "/" does not produce "//" before the prefix.
  std::string base(network_config::mojang_resources_base());
  while (!base.empty() && base.back() == '/') base.pop_back();
  std::string prefix = object.hash.substr(0, 2);
  // The object's hash doubles as the expected SHA-1, and the label shows its first 8 characters.
  return {base + "/" + prefix + "/" + object.hash, object.path, "asset " + object.hash.substr(0, 8), object.hash};
}

// With the stamp covering the index an object of the right size is taken as it is (file_size fails on
// anything but a regular file, so one stat decides); otherwise, or when the size is off, it is hashed.
bool object_present(const AssetToCheck& object, bool fast_path, bool verify) {
  if (fast_path) {
    std::error_code ec;
    if (fs::file_size(object.path, ec) == object.size && !ec) return true;
  }
  return file_valid(object.path, object.hash, verify);
}

// Objects are never recorded in the stamp; their fast path rests on stamp_covers_index alone.
void plan_objects(Plan& plan, const std::vector<AssetToCheck>& objects, bool fast_path) {
  std::vector<char> bad(objects.size(), 0);
  for_each_parallel(objects.size(), [&](std::size_t i) { bad[i] = !object_present(objects[i], fast_path, plan.verify); });
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (bad[i]) plan.tasks.push_back(object_task(objects[i]));
  }
}

// Files whose metadata cannot be read, such as one still missing, are left out, so the next start
// checks them again in full.
void write_stamp_if_changed(const Plan& plan, const version::ResolvedVersion& v, std::uint64_t asset_count) {
  VersionVerifyStamp next{v.id, std::nullopt, std::nullopt, asset_count, {}};
  if (v.asset_index) {
    next.asset_index_id = v.asset_index->id;
    next.asset_index_sha1 = v.asset_index->sha1;
  }
  for (const StampRecord& record : plan.records) {
    if (auto meta = file_meta_tuple(record.path)) next.files[record.key] = {meta->length, meta->mtime_ns, record.sha1};
  }
  // An identical stamp is not rewritten, so a start with nothing changed writes nothing; a failed
  // write only leaves the old stamp in place.
  if (next == plan.stamp) return;
  (void)files::write_atomic(stamp_path(plan.root, v.id), serialize_stamp(next));
}

// Runs only when the index asks for a virtual or resources layout; each stored object is copied to
// virtual/legacy/<name> and/or resources/<name>, objects not on disk are skipped, and the first
// copy error aborts.
Status lay_out_legacy_assets(const fs::path& root, const mojang::AssetIndexFile& index) {
  bool to_virtual = index.is_virtual.value_or(false);
  bool to_resources = index.map_to_resources.value_or(false);
  if (!to_virtual && !to_resources) return ok_status();
  for (const auto& [name, object] : index.objects) {
    if (!text::is_hex_of_length(object.hash, 40)) continue;
    fs::path source = object_path(root, object.hash);
    std::error_code ec;
    if (!fs::is_regular_file(source, ec)) continue;
    if (to_virtual) {
      auto target = files::safe_join(root / "assets" / "virtual" / "legacy", name);
      if (!target) continue;  // a name that would leave the folder is never copied
      if (Status copied = copy_if_missing(source, *target); !copied) return copied;
    }
    if (to_resources) {
      auto target = files::safe_join(root / "resources", name);
      if (!target) continue;
      if (Status copied = copy_if_missing(source, *target); !copied) return copied;
    }
  }
  return ok_status();
}

}  // namespace

// The stamp sits inside the version's own folder; version_id is joined without safe_join here.
fs::path stamp_path(const fs::path& data_root, const std::string& version_id) {
  return data_root / "versions" / version_id / ".verified_integrity.json";
}

bool has_verified_version_stamp(const fs::path& data_root, const std::string& version_id) {
  std::error_code ec;
  return fs::is_regular_file(stamp_path(data_root, version_id), ec);
}

Result<VersionVerifyStamp> parse_stamp(std::string_view text) { return read_document(text, read_stamp); }

std::string serialize_stamp(const VersionVerifyStamp& stamp) {
  OrderedJson files_json = OrderedJson::object();
  for (const auto& [key, entry] : stamp.files) {
    OrderedJson e;
    e["len"] = entry.len;
    e["mtime_ns"] = entry.mtime_ns;
    e["sha1"] = optional_text(entry.sha1);
    files_json[key] = std::move(e);
  }
  OrderedJson out;
  out["version_id"] = stamp.version_id;
  out["asset_index_id"] = optional_text(stamp.asset_index_id);
  out["asset_index_sha1"] = optional_text(stamp.asset_index_sha1);
  out["asset_count"] = stamp.asset_count;
  out["files"] = std::move(files_json);
  return json_io::dump(out);
}

// A missing file is never confirmed; with verify off any existing file is; otherwise the entry
// must match length, mtime and the expected SHA-1, where both absent counts as a match.
bool stamp_confirms(const fs::path& path, const std::string& task_key, const std::optional<std::string>& expected_sha1,
                    bool verify, const VersionVerifyStamp& stamp) {
  auto meta = file_meta_tuple(path);
  if (!meta) return false;
  if (!verify) return true;
  auto entry = stamp.files.find(task_key);
  return entry != stamp.files.end() && entry->second.len == meta->length && entry->second.mtime_ns == meta->mtime_ns &&
         entry->second.sha1 == expected_sha1;
}

bool file_valid_with_stamp(const fs::path& path, const std::string& task_key,
                           const std::optional<std::string>& expected_sha1, bool verify,
                           const VersionVerifyStamp& stamp) {
  // Falls back to a full hash only with verify on; with verify off a missing file returns false
  // and is queued.
  return stamp_confirms(path, task_key, expected_sha1, verify, stamp) || (verify && file_valid(path, expected_sha1, true));
}

Result<std::vector<std::string>> ensure_version_files(const http::Client& client, const fs::path& data_root,
                                                      const version::ResolvedVersion& version, bool verify,
                                                      DownloadProgressCallback progress) {
  // Loaded once; the Plan refers to it, and write_stamp_if_changed compares the new stamp against
  // it.
  const VersionVerifyStamp stamp = load_stamp(data_root, version.id);
  Plan plan{data_root, verify, stamp, {}, {}, {}};
  // Jar and logging errors abort before anything is downloaded; library problems only become
  // warnings.
  if (Status s = plan_client_jar(plan, version); !s) return s.take_error();
  if (Status s = plan_logging(plan, version); !s) return s.take_error();
  plan_libraries(plan, version);

  std::optional<mojang::AssetIndexFile> index;
  std::uint64_t asset_count = 0;
  if (version.asset_index) {
    auto fetched = fetch_asset_index(plan, client, *version.asset_index, progress);
    if (!fetched) return fetched.take_error();
    index = std::move(*fetched);
    std::vector<AssetToCheck> objects = distinct_objects(plan, *index);
    asset_count = objects.size();
    // The fast path is chosen once for all objects, from the stamp and the freshly computed
    // distinct count.
    plan_objects(plan, objects, stamp_covers_index(stamp, *version.asset_index, asset_count));
  }

  // All queued downloads run in one pool; a failure returns before the stamp is written, so the
  // old stamp stays.
  if (Status pooled = run_download_pool(client, plan.tasks, verify, progress); !pooled) return pooled.take_error();
  // Unverified runs never write a stamp, since their files were only checked for existence.
  if (verify) write_stamp_if_changed(plan, version, asset_count);
  if (index) {
    // Laid out after the pool, so objects downloaded in this call can be copied as well.
    if (Status laid = lay_out_legacy_assets(data_root, *index); !laid) return laid.take_error();
  }
  return plan.warnings;
}

}  // namespace download
