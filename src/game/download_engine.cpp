/*
 * Downloads game files into place. Each attempt streams the body into "<path>.part", hashing as it
 * goes, and renames the part over the target only after the write and the SHA-1 check succeed; a
 * failed attempt deletes the part. download_single_with_retry walks the original address and its
 * mirrors, trying an address a second time only when the failure is retryable. run_download_pool
 * spreads tasks over worker threads that take indexes from a shared atomic counter, stop after the
 * first error and report progress through one lock. The remaining functions hash, validate, stat
 * and copy files already on disk.
 */
#include <atomic>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>

#include "common/digest.h"
#include "common/failure_text.h"
#include "common/network_config.h"
#include "game/download.h"
#include "platform/file_system.h"

namespace download {

namespace {

// Shared by every worker thread and only ever set to true outside tests, so once one Fabric
// download succeeds on a mirror, later Fabric tasks try the mirrors before the original address.
std::atomic<bool> prefer_fabric_mirror{false};

constexpr auto kRetryPause = std::chrono::milliseconds(250);

// rfind starting at position 0 can only match at the start, so this is a prefix test.
bool begins_with(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

std::string with_slash(std::string_view base) {
  std::string out(base);
  if (out.empty() || out.back() != '/') out += '/';
  return out;
}

// Outcome of one attempt: the failure text, and whether trying the same address again could help.
struct Attempt {
  Status status;
  // True for transport errors, 5xx and 429 replies, write or close failures and digest mismatches;
  // false for directory, sink and rename failures and other HTTP statuses, which move straight to
  // the next address.
  bool retryable = false;
};

// Appends to the whole file name ("b.jar" gives "b.jar.part"), where replace_extension would drop
// ".jar".
fs::path part_path(const fs::path& target) {
  fs::path part = target;
  part += ".part";
  return part;
}

// Streams the body into part and renames it over the target once whole and checked.
Attempt download_through_part(const http::Client& client, const DownloadTask& task, bool verify, const fs::path& part) {
  std::error_code ec;
  if (task.path.has_parent_path()) {
    fs::create_directories(task.path.parent_path(), ec);
    if (ec) return {fail("Klasör oluşturulamadı (" + task.path.parent_path().string() + "): " + failure_text::system_text(ec))};
  }
  // An empty expected digest means there is nothing to compare with.
  bool check = verify && task.sha1 && !task.sha1->empty();

  // Opened only inside the head callback after a successful status, so an error body is never
  // written to disk.
  std::ofstream out;
  digest::Hasher hasher(digest::Algorithm::Sha1);
  // Tells a failure after the head arrived (reported as a write error) from one before it (a
  // download error); both are retryable.
  bool head_seen = false;
  std::string local_error;
  http::Request request = http::Request::get(task.url);
  request.sink = http::BodySink{
      [&](const http::Response& head) {
        head_seen = true;
        if (!head.success()) return false;
        // trunc discards anything a previous attempt left in the part file.
        out.open(part, std::ios::binary | std::ios::trunc);
        if (!out) {
          local_error = "Geçici dosya oluşturulamadı (" + part.string() + "): " + std::generic_category().message(errno);
          return false;
        }
        return true;
      },
      [&](std::string_view chunk) {
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        if (!out) {
          local_error = "Dosya yazma hatası (" + task.label + "): " + std::generic_category().message(errno);
          return false;
        }
        // Data is hashed only after it has been written, and only when there is a digest to
        // compare.
        if (check) hasher.update(chunk);
        return true;
      }};

  auto response = client.send(request);
  // A sink failure is reported in its own words before the client's error is looked at.
  if (!local_error.empty()) return {fail(local_error)};
  if (!response) {
    if (head_seen) return {fail("Dosya yazma hatası (" + task.label + "): " + response.error()), true};
    return {fail("İndirme hatası (" + task.label + "): " + response.error()), true};
  }
  if (!response->success()) {
    // Only server trouble is worth a second try at the same address: a 503 or 429 retries, while a
    // 404 goes on to the next candidate.
    bool server_side = response->status >= 500 || response->status == 429;
    return {fail("HTTP " + response->status_text() + " (" + task.label + "): " + task.url), server_side};
  }
  // close flushes buffered data, so a write failure can first show up here.
  out.close();
  if (!out) return {fail("Dosya yazma hatası (" + task.label + "): " + std::generic_category().message(errno)), true};
  if (check) {
    std::string computed = hasher.finish_hex();
    if (!digest::hex_equal(computed, *task.sha1)) {
      // Retryable because a damaged transfer may arrive whole on the next try.
      return {fail("SHA-1 uyuşmazlığı (" + task.label + "): beklenen " + *task.sha1 + ", gelen " + computed), true};
    }
  }
  // rename replaces the target in one step, so it is never missing while the new file is ready.
  fs::rename(part, task.path, ec);
  // Not retryable; the part file is then removed by attempt_download.
  if (ec) return {fail("Dosya taşınamadı (" + task.path.string() + "): " + failure_text::system_text(ec))};
  return {ok_status()};
}

Attempt attempt_download(const http::Client& client, const DownloadTask& task, bool verify) {
  const fs::path part = part_path(task.path);
  Attempt attempt = download_through_part(client, task, verify, part);
  if (!attempt.status) {
    std::error_code ec;
    fs::remove(part, ec);  // a failed download leaves nothing half written behind
  }
  return attempt;
}

// Counts finished downloads and reports them: the count is taken under the same lock as the report, so
// every value reaches the page once and in order.
class ProgressGate {
 public:
  // Keeps a reference to the callback, so the gate must not outlive it; in run_download_pool both
  // live in the same scope.
  ProgressGate(const DownloadProgressCallback& callback, unsigned total) : callback_(callback), total_(total) {}

  void count_success(const std::string& label) {
    std::lock_guard lock(mutex_);
    const unsigned done = ++done_;
    // With 40 tasks or fewer every success is reported; with 100, only 5, 10, … 100. The callback
    // runs under the lock, so calls never overlap.
    if (!callback_ || !(total_ <= 40 || done == total_ || done % 5 == 0)) return;
    callback_(done, total_, "İndiriliyor: " + label);
  }

 private:
  const DownloadProgressCallback& callback_;
  unsigned total_;
  std::mutex mutex_;
  unsigned done_ = 0;
};

}  // namespace

bool prefers_fabric_maven_mirror() { return prefer_fabric_mirror.load(); }
void reset_fabric_maven_mirror_preference_for_tests() { prefer_fabric_mirror = false; }

// The address's base is cut off and the rest is appended to each mirror base as it stands. A
// Fabric address yields the original, then Sponge, CreeperHost, Maven Central and BMCLAPI; once
// the mirror preference is set, the original moves last.
std::vector<std::string> candidate_urls(const std::string& url) {
  const std::string fabric = with_slash(network_config::fabric_maven_base());
  const std::string libraries = with_slash(network_config::mojang_libraries_base());
  const std::string resources = with_slash(network_config::mojang_resources_base());
  auto mirrors = [&](std::string_view base, std::initializer_list<std::string_view> bases) {
    // Safe because it is called only after begins_with has matched base.
    std::string rest = url.substr(base.size());
    std::vector<std::string> out;
    for (std::string_view m : bases) out.push_back(std::string(m) + rest);
    return out;
  };
  if (begins_with(url, fabric)) {
    auto out = mirrors(fabric, {network_config::sponge_maven_base(), network_config::creeperhost_maven_base(),
                                network_config::maven_central_base(), network_config::bmclapi_maven_base()});
    if (prefer_fabric_mirror) out.push_back(url);
    else out.insert(out.begin(), url);
    return out;
  }
  if (begins_with(url, libraries)) {
    auto out = mirrors(libraries, {network_config::creeperhost_maven_base(), network_config::bmclapi_maven_base()});
    out.insert(out.begin(), url);
    return out;
  }
  if (begins_with(url, resources)) {
    auto out = mirrors(resources, {network_config::bmclapi_assets_base()});
    out.insert(out.begin(), url);
    return out;
  }
  return {url};
}

// One attempt at the given address, with no mirrors and no second try.
Status download_single(const http::Client& client, const DownloadTask& task, bool verify) {
  return attempt_download(client, task, verify).status;
}

Status download_single_with_retry(const http::Client& client, const DownloadTask& task, bool verify) {
  // Decided from the task's original address, since the candidates may lie on other hosts.
  const bool fabric_task = begins_with(task.url, with_slash(network_config::fabric_maven_base()));
  // Each branch of candidate_urls includes the original address, so an attempt's failure always
  // replaces this text.
  Status last = fail("İndirme hatası (" + task.label + "): adres yok");
  for (const std::string& candidate : candidate_urls(task.url)) {
    DownloadTask copy = task;
    copy.url = candidate;
    // One quick second try per address: a dropped connection should not send us to a mirror.
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(kRetryPause);
      Attempt result = attempt_download(client, copy, verify);
      if (result.status) {
        // The preference is set only by a Fabric task that succeeded somewhere other than the
        // Fabric repository.
        if (fabric_task && !begins_with(candidate, with_slash(network_config::fabric_maven_base()))) {
          prefer_fabric_mirror = true;
        }
        return ok_status();
      }
      last = result.status;
      if (!result.retryable) break;
    }
  }
  return last;
}

Status run_download_pool(const http::Client& client, const std::vector<DownloadTask>& tasks, bool verify,
                         const DownloadProgressCallback& progress) {
  if (tasks.empty()) return ok_status();
  const auto total = static_cast<unsigned>(tasks.size());
  // fetch_add hands each index to exactly one worker.
  std::atomic<unsigned> next{0};
  std::mutex error_mutex;
  std::optional<std::string> first_error;
  ProgressGate gate(progress, total);

  auto store_error = [&](std::string text) {
    std::lock_guard lock(error_mutex);
    if (!first_error) first_error = std::move(text);
  };
  auto stopped = [&] {
    std::lock_guard lock(error_mutex);
    return first_error.has_value();
  };
  auto worker = [&] {
    try {
      // Checked before each task: after the first error, workers finish the download they are on
      // and then take no new one.
      while (!stopped()) {
        unsigned index = next.fetch_add(1);
        if (index >= total) return;
        Status result = download_single_with_retry(client, tasks[index], verify);
        if (!result) {
          store_error(result.error());
          return;
        }
        gate.count_success(tasks[index].label);
      }
    } catch (const std::exception& e) {
      store_error(std::string("İndirme hatası: ") + e.what());
    }
  };
  std::vector<std::thread> workers;
  unsigned count = std::min(total, kMaxDownloadWorkers);
  for (unsigned i = 0; i < count; ++i) workers.emplace_back(worker);
  for (auto& t : workers) t.join();
  // Only the first failure is returned; later ones are dropped.
  if (first_error) return fail(*first_error);
  return ok_status();
}

Result<std::string> compute_sha1_hex(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("Dosya açılamadı (" + path.string() + "): " + std::generic_category().message(errno));
  digest::Hasher hasher(digest::Algorithm::Sha1);
  std::vector<char> buffer(65536);
  // The last partial block is still hashed through gcount; the loop ends at end of file, and bad()
  // then tells a read error apart from it.
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    hasher.update(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
  }
  if (in.bad()) return fail("Dosya okunamadı (" + path.string() + "): " + std::generic_category().message(errno));
  return hasher.finish_hex();
}

bool file_valid(const fs::path& path, const std::optional<std::string>& expected_sha1, bool verify) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  // Without verification or an expected digest, existing as a regular file is enough; an
  // unreadable file counts as invalid.
  if (!verify || !expected_sha1 || expected_sha1->empty()) return true;
  auto computed = compute_sha1_hex(path);
  return computed && digest::hex_equal(*computed, *expected_sha1);
}

std::optional<FileMeta> file_meta_tuple(const fs::path& path) {
  auto stat = platform::regular_file_stat(path);
  // nullopt when the path is not a regular file that platform::regular_file_stat can read.
  if (!stat) return std::nullopt;
  return FileMeta{stat->size, stat->mtime_ns};
}

Status copy_if_missing(const fs::path& source, const fs::path& target) {
  std::error_code ec;
  // An existing target is kept as it is, even if its contents differ from source.
  if (fs::is_regular_file(target, ec)) return ok_status();
  if (target.has_parent_path()) {
    fs::create_directories(target.parent_path(), ec);
    if (ec) return fail("Klasör oluşturulamadı (" + target.parent_path().string() + "): " + failure_text::system_text(ec));
  }
  fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
  if (ec) return fail("Dosya kopyalanamadı (" + target.string() + "): " + failure_text::system_text(ec));
  return ok_status();
}

}  // namespace download
