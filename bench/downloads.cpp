// Fresh install and re-check of a synthetic game version served from 127.0.0.1, against curl and sha1sum.
// Prints one table; run with `scripts/bench downloads`.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <thread>

#include <sys/resource.h>

#include "common/digest.h"
#include "common/network_config.h"
#include "fakes/game_files_fake.h"
#include "game/download.h"
#include "game/mojang.h"
#include "platform/process.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Bytes this process has read through system calls (files and sockets).
long long bytes_read() {
  // Reads the file as word/number pairs and returns the number after "rchar:"; if the file is
  // missing or has no such key, it returns -1, which the table prints as is.
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

// Processor seconds used so far by this process and its finished children (curl, sha1sum): unlike the
// wall time, hardly moved by other work on the machine.
double cpu_seconds() {
  // Joins whole seconds and microseconds, e.g. 2 s and 500,000 µs give 2.5.
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  rusage self{};
  rusage children{};
  getrusage(RUSAGE_SELF, &self);
  // RUSAGE_CHILDREN counts only children that have already been waited for, so curl and sha1sum
  // time appears only once they have finished.
  getrusage(RUSAGE_CHILDREN, &children);
  return seconds(self.ru_utime) + seconds(self.ru_stime) + seconds(children.ru_utime) + seconds(children.ru_stime);
}

std::string random_bytes(std::mt19937& rng, std::size_t size) {
  std::string out(size, '\0');
  // Each byte keeps the low 8 bits of one 32-bit draw.
  for (auto& c : out) c = static_cast<char>(rng());
  return out;
}

struct Synthetic {
  version::ResolvedVersion version;
  std::vector<std::pair<std::string, std::string>> files;  // real URL, relative output path (for curl)
};

// Client jar 25 MB, 60 libraries of about 300 KB, 4,000 assets of 1 to 200 KB.
Synthetic build(fakes::GameFilesFake& fake) {
  // A fixed seed makes every build produce the same bytes and hashes, so figures from separate
  // runs of the program can be compared.
  std::mt19937 rng(42);
  Synthetic s;
  auto& v = s.version;
  v.id = v.jar = "bench-1.0";
  const std::string meta(network_config::mojang_meta_base());
  const std::string libs(network_config::mojang_libraries_base());
  std::string jar = random_bytes(rng, 25'000'000);
  fake.serve(meta + "/bench/client.jar", jar);
  v.client_download = version::DownloadArtifact{std::nullopt, digest::sha1_hex(jar), meta + "/bench/client.jar"};
  s.files.emplace_back(meta + "/bench/client.jar", "client.jar");
  for (int i = 0; i < 60; ++i) {
    std::string path = "org/bench/lib" + std::to_string(i) + "/1/lib" + std::to_string(i) + "-1.jar";
    // The size is 280,000 plus 0 to 39,999, so 280,000 to 319,999 bytes.
    std::string body = random_bytes(rng, 280'000 + rng() % 40'000);
    fake.serve(libs + "/" + path, body);
    v.libraries.push_back({"org.bench:lib" + std::to_string(i) + ":1", path, libs + "/" + path, digest::sha1_hex(body), false, {}});
    s.files.emplace_back(libs + "/" + path, "libraries/" + path);
  }
  Json objects = Json::object();
  for (int i = 0; i < 4000; ++i) {
    // The size is 1,000 plus 0 to 198,999, so 1,000 to 199,999 bytes; the hash returned by
    // add_asset also names the output file objects/<hash>.
    std::string body = random_bytes(rng, 1'000 + rng() % 199'000);
    std::string hash = fake.add_asset(body);
    objects["asset/" + std::to_string(i)] = {{"hash", hash}, {"size", body.size()}};
    s.files.emplace_back(fake.asset_url(hash), "objects/" + hash);
  }
  // The index is served and its SHA-1 is recorded in the version, so the installer fetches and
  // checks this exact text.
  std::string index = Json{{"objects", objects}}.dump();
  fake.serve(meta + "/bench/index.json", index);
  v.asset_index = version::AssetIndexRef{"bench", digest::sha1_hex(index), std::nullopt, std::nullopt, meta + "/bench/index.json"};
  return s;
}

// curl fetching the same files from the fake, 12 at once.
void curl_fetch(const fakes::GameFilesFake& fake, const Synthetic& s, const fs::path& dir) {
  fs::create_directories(dir);
  std::ofstream config(dir / "urls.txt");
  for (const auto& [url, out] : s.files) {
    // curl is pointed at the fake server's own origin joined with fake_path(url), not at the real
    // URL; each entry is a url line followed by an output line.
    config << "url = \"" << fake.server.origin() << fake.fake_path(url) << "\"\noutput = \"" << (dir / out).string() << "\"\n";
  }
  config.close();
  platform::SpawnOptions curl;
  // -K reads the config file written above; --create-dirs makes the libraries/… subdirectories;
  // --fail turns HTTP errors into a non-zero exit.
  curl.argv = {"curl", "--silent", "--fail", "--create-dirs", "--parallel", "--parallel-max", "12", "-K", (dir / "urls.txt").string()};
  auto fetched = platform::run_captured(curl, std::chrono::minutes(10));
  // A failure is only printed, and the run is still timed and counted.
  if (!fetched || fetched->status.code != 0) std::fprintf(stderr, "curl failed\n");
}

// sha1sum of the files, split between `processes` sha1sum processes running at once.
void sha1sum_files(const std::vector<fs::path>& paths, std::size_t processes) {
  std::vector<platform::SpawnOptions> parts(processes);
  for (auto& part : parts) part.argv = {"sha1sum"};
  // Files are dealt out round-robin: file i goes to process i % processes, so 4,061 files over 4
  // processes give the first process 1,016.
  for (std::size_t i = 0; i < paths.size(); ++i) parts[i % processes].argv.push_back(paths[i].string());
  std::vector<std::thread> running;
  for (const auto& part : parts) {
    // Each thread holds a reference into `parts`; this holds only because every thread is joined
    // below before `parts` goes out of scope.
    running.emplace_back([&part] {
      try {
        (void)platform::run_captured(part, std::chrono::minutes(10));
      } catch (...) {
        std::fprintf(stderr, "sha1sum failed\n");
      }
    });
  }
  for (auto& thread : running) thread.join();
}

std::vector<fs::path> files_of(const Synthetic& s, const fs::path& dir) {
  std::vector<fs::path> out;
  // These are the paths curl writes to, fixed before any run, so the sha1sum step names them
  // without listing the directory.
  for (const auto& entry : s.files) out.push_back(dir / entry.second);
  return out;
}

std::vector<fs::path> files_under(const fs::path& root) {
  std::vector<fs::path> out;
  // Lists whatever the installer actually left under the root, so the sha1sum baselines hash the
  // installed tree rather than the planned file list.
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) out.push_back(entry.path());
  }
  return out;
}

// Every file of the version as a task, for comparing the pool with one worker.
std::vector<download::DownloadTask> all_tasks(const Synthetic& s, const fs::path& root) {
  std::vector<download::DownloadTask> tasks;
  for (const auto& [url, out] : s.files) tasks.push_back({url, root / out, out, std::nullopt});
  return tasks;
}

struct Figures {
  double min = 0;
  double median = 0;
  double max = 0;
  double cpu = 0;  // median processor seconds
  long long requests = 0;
  // -1 is kept when /proc/self/io could not be read.
  long long read = -1;
};

// Runs prepare (untimed) then work, `runs` times; requests and bytes read are those of the last run.
template <class Prepare, class Work>
Figures repeat(int runs, fakes::GameFilesFake& fake, Prepare prepare, Work work) {
  std::vector<double> times;
  std::vector<double> cpu;
  Figures out;
  for (int i = 0; i < runs; ++i) {
    prepare();
    // The request log is cleared before each run, so `requests` counts only that run's requests.
    fake.server.clear_requests();
    long long before = bytes_read();
    double cpu_before = cpu_seconds();
    auto start = Clock::now();
    work();
    times.push_back(seconds_since(start));
    cpu.push_back(cpu_seconds() - cpu_before);
    // Overwritten on every pass, so only the last run's bytes and requests are reported.
    out.read = bytes_read() - before;
    out.requests = static_cast<long long>(fake.server.total_count());
  }
  std::sort(times.begin(), times.end());
  std::sort(cpu.begin(), cpu.end());
  out.min = times.front();
  // With 9 sorted runs, index 4 is the middle one; with 3 it is index 1; with 1 it is index 0.
  out.median = times[times.size() / 2];
  out.max = times.back();
  // Processor times are sorted separately, so the median processor time may come from a different
  // run than the median wall time.
  out.cpu = cpu[cpu.size() / 2];
  return out;
}

// A version of a tiny jar and `count` tiny distinct assets: what a re-check costs per asset.
Synthetic build_assets_only(fakes::GameFilesFake& fake, int count) {
  Synthetic s;
  auto& v = s.version;
  // The id, e.g. "scale-1000", also names the jar path, the index path and the install directory.
  v.id = v.jar = "scale-" + std::to_string(count);
  const std::string meta(network_config::mojang_meta_base());
  fake.serve(meta + "/" + v.id + "/client.jar", "jar " + v.id);
  v.client_download = version::DownloadArtifact{std::nullopt, digest::sha1_hex("jar " + v.id), meta + "/" + v.id + "/client.jar"};
  Json objects = Json::object();
  for (int i = 0; i < count; ++i) {
    // The version id in each body keeps the asset contents of different counts apart, so each
    // scaled version needs its own files.
    std::string body = v.id + " asset " + std::to_string(i);
    std::string hash = fake.add_asset(body);
    objects["asset/" + std::to_string(i)] = {{"hash", hash}, {"size", body.size()}};
  }
  std::string index = Json{{"objects", objects}}.dump();
  fake.serve(meta + "/" + v.id + "/index.json", index);
  v.asset_index = version::AssetIndexRef{v.id, digest::sha1_hex(index), std::nullopt, std::nullopt, meta + "/" + v.id + "/index.json"};
  return s;
}

}  // namespace

int main() {
  fakes::GameFilesFake fake;
  Synthetic s = build(fake);
  auto client = *mojang::build_http_client();
  testkit::TempDir work;
  const fs::path root = work / "root";
  // hardware_concurrency may return 0; the max keeps at least one sha1sum process.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());

  // The first field of /proc/loadavg is the one-minute load; 0 is printed if the file cannot be
  // read.
  std::printf("load average at start: %.2f\n", [] {
    std::ifstream load("/proc/loadavg");
    double one = 0;
    load >> one;
    return one;
  }());
  // spread = (slowest - fastest) / median of the runs
  std::printf("%-52s %6s %10s %10s %10s %8s %10s %10s %14s\n", "case", "runs", "min s", "median s", "max s", "spread",
              "cpu s", "requests", "bytes read");
  auto row = [](const std::string& name, int runs, const Figures& f) {
    // Spread is (max - min) / median as a percentage: min 1.0, max 1.3 and median 1.1 give 27%; a
    // zero median prints 0.
    std::printf("%-52s %6d %10.4f %10.4f %10.4f %7.0f%% %10.4f %10lld %14lld\n", name.c_str(), runs, f.min, f.median,
                f.max, f.median > 0 ? 100 * (f.max - f.min) / f.median : 0.0, f.cpu, f.requests, f.read);
    return f;
  };
  auto nothing = [] {};
  auto ensure_in = [&](const fs::path& data_root, const version::ResolvedVersion& v) {
    auto done = download::ensure_version_files(client, data_root, v, true, nullptr);
    if (!done) std::fprintf(stderr, "ensure_version_files failed: %s\n", done.error().c_str());
  };
  auto ensure = [&] { ensure_in(root, s.version); };

  // Nine runs each: on a shared machine single runs swing by a third or more; the spread column shows it.
  constexpr int kRuns = 9;
  auto curl_dir = work / "curl";
  const auto curl_files = files_of(s, curl_dir);
  // Deleting curl's output before each run makes every timed run fetch all files.
  auto clear_curl = [&] { fs::remove_all(curl_dir); };
  Figures curl_alone = row("baseline: curl --parallel-max 12", kRuns,
                           repeat(kRuns, fake, clear_curl, [&] { curl_fetch(fake, s, curl_dir); }));
  Figures curl = row("baseline: curl --parallel-max 12 + sha1sum", kRuns, repeat(kRuns, fake, clear_curl, [&] {
                       curl_fetch(fake, s, curl_dir);
                       sha1sum_files(curl_files, 1);
                     }));
  Figures curl_parallel = row("baseline: curl + sha1sum on " + std::to_string(cores) + " processes", kRuns,
                              repeat(kRuns, fake, clear_curl, [&] {
                                curl_fetch(fake, s, curl_dir);
                                sha1sum_files(curl_files, cores);
                              }));
  // Removing the root before each run makes every run a fresh install.
  Figures fresh = row("fresh install (ensure_version_files)", kRuns, repeat(kRuns, fake, [&] { fs::remove_all(root); }, ensure));
  // Nothing is removed here, so this row depends on the fresh-install row above having left the
  // files and stamp in place.
  row("re-check with the stamp", kRuns, repeat(kRuns, fake, nothing, ensure));
  row("re-check without the stamp (hashes every file)", 3,
      repeat(3, fake, [&] { fs::remove(download::stamp_path(root, s.version.id)); }, ensure));
  // The tree is listed only after the installs above, so it holds the installed files.
  const auto installed = files_under(root);
  row("baseline: sha1sum of the same files (1 process)", 3, repeat(3, fake, nothing, [&] { sha1sum_files(installed, 1); }));
  row("baseline: sha1sum of the same files (" + std::to_string(cores) + " processes)", 3,
      repeat(3, fake, nothing, [&] { sha1sum_files(installed, cores); }));

  auto ratio = [](const char* name, const Figures& ours, const Figures& floor) {
    // The figures are ours divided by the baseline, so above 1 means slower: a 2.4 s median
    // against 1.2 s prints 2.00; the last column does the same for processor time.
    std::printf("%-52s %6s %10.2f %10.2f %10s %8s %10.2f\n", name, "", ours.min / floor.min, ours.median / floor.median,
                "", "", ours.cpu / floor.cpu);
  };
  ratio("fresh install / curl alone", fresh, curl_alone);
  ratio("fresh install / curl + sha1sum", fresh, curl);
  ratio("fresh install / curl + parallel sha1sum", fresh, curl_parallel);

  // The stamped re-check's cost per asset as the asset count grows: it should stay flat.
  for (int count : {1000, 4000, 16000}) {
    // Each scaled version adds its files to the same fake server as the main version.
    Synthetic scaled = build_assets_only(fake, count);
    const fs::path scaled_root = work / scaled.version.id;
    // One untimed call installs and stamps the version first, so the timed runs are all re-checks.
    ensure_in(scaled_root, scaled.version);
    Figures f = repeat(kRuns, fake, nothing, [&] { ensure_in(scaled_root, scaled.version); });
    row("re-check with the stamp, " + std::to_string(count) + " tiny assets", kRuns, f);
    // Seconds are turned into microseconds per asset: a 0.004 s median over 4,000 assets prints
    // 1.00.
    std::printf("%-52s %6s %10.2f %10.2f %10s (microseconds per asset)\n", "  per asset", "", 1e6 * f.min / count,
                1e6 * f.median / count, "");
  }

  // Latency: the first 400 files again, now small and answered 20 ms late; the pool's 12 workers against one.
  Synthetic small = s;
  // Keeps the first 400 entries in build order: the jar, the 60 libraries and 339 assets; `small`
  // is a copy, so `s` is untouched.
  small.files.resize(400);
  for (const auto& entry : small.files) {
    // Each of those paths now answers GET with the single byte "x" after a 20 ms delay.
    fake.server.on_get(fake.fake_path(entry.first), fakes::Reply::bytes("x")).delay = std::chrono::milliseconds(20);
  }
  auto slow12 = work / "slow12";
  row("400 files, +20 ms each, 12 workers", 3, repeat(3, fake, [&] { fs::remove_all(slow12); }, [&] {
        (void)download::run_download_pool(client, all_tasks(small, slow12), false, nullptr);
      }));
  auto slow1 = work / "slow1";
  // Only one run, because 400 sequential requests at 20 ms each already cost at least 8 s of
  // delay.
  row("400 files, +20 ms each, 1 worker", 1, repeat(1, fake, [&] { fs::remove_all(slow1); }, [&] {
        // Tasks are fetched one after another; each result is discarded.
        for (const auto& task : all_tasks(small, slow1)) (void)download::download_single_with_retry(client, task, false);
      }));
  return 0;
}
