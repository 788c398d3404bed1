// The self-update download against a fake update site: refusals start nothing, a good setup program
// is started detached with "/S" and the launcher exits with code 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include "commands/self_update.h"
#include "common/digest.h"
#include "common/network_config.h"
#include "fakes/fake_server.h"
#include "services/update_check.h"
#include "services/zarno_api_http.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using fakes::FakeServer;
using fakes::Reply;
using fakes::UrlRewrite;
using namespace std::chrono_literals;

constexpr const char* kSetupPath = "/ZarnoSetup";
constexpr const char* kSetupUrl = "https://updates.example/ZarnoSetup";
constexpr std::size_t kMinimumSize = 524'288;

// The stand-in program, padded past the minimum size (the loader ignores bytes after the program).
std::string setup_program(std::size_t size = 600'000) {
  std::string bytes = testkit::read_file(ZARNO_STANDIN_UPDATER);
  if (bytes.size() < size) bytes.resize(size, '\0');
  return bytes;
}

struct Events {
  std::mutex mutex;
  std::vector<std::pair<std::string, Json>> seen;
  EventEmitter emitter() {
    return [this](const std::string& name, const Json& payload) {
      std::lock_guard lock(mutex);
      seen.emplace_back(name, payload);
    };
  }
  std::vector<Json> of(const std::string& name) {
    std::lock_guard lock(mutex);
    std::vector<Json> payloads;
    for (const auto& [event, payload] : seen) {
      if (event == name) payloads.push_back(payload);
    }
    return payloads;
  }
};

// A death test's child runs the fixture anew in a fresh process; it works in the folder its parent names
// here, so the parent can look at what the child left.
constexpr const char* kParentFolderVariable = "ZARNO_SELF_UPDATE_TEST_DIR";

fs::path test_folder(std::optional<testkit::TempDir>& own) {
  if (const char* parent = std::getenv(kParentFolderVariable)) return parent;
  return own.emplace().path();
}

struct SelfUpdateTest : ::testing::Test {
  std::optional<testkit::TempDir> own_folder;  // none in a death test's child
  fs::path temp = test_folder(own_folder);
  testkit::ScopedEnv tmpdir{"TMPDIR", temp.string()};
  testkit::ScopedEnv log{"ZARNO_STANDIN_LOG", (temp / "started.log").string()};
  FakeServer updates;
  FakeServer site;
  UrlRewrite rewrite;
  Events events;

  SelfUpdateTest() {
    rewrite.add("https://updates.example", updates);
    rewrite.add(std::string(network_config::web_origin()), site);
    zarno_api::clear_zarno_web_cooldown();
  }

  Json start(const std::string& url) { return commands::handle_start_update_download(url, events.emitter()); }

  // A checked manifest names the setup program and, when given, its sha256.
  void publish(std::optional<std::string> sha256, const std::string& url = kSetupUrl) {
    Json manifest{{"version", "2.8.0"}, {"url", url}};
    if (sha256) manifest["sha256"] = *sha256;
    site.on_get("/launcher/download/update.json", Reply::json(manifest));
    ASSERT_EQ(zarno_api::check_for_updates_with_options(true, std::nullopt)["url"], url);
  }

  std::vector<fs::path> update_folders() const {
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(temp)) {
      if (entry.path().filename().string().starts_with("zarno-update-")) folders.push_back(entry.path());
    }
    return folders;
  }
};

TEST_F(SelfUpdateTest, RefusedDownloadsStartNothingAndLeaveNothing) {
  updates.on_get("/missing", Reply::text("<html/>", 404));
  updates.on_get("/windows.exe", Reply::bytes("MZ" + std::string(kMinimumSize, '\x90')));
  updates.on_get("/short", Reply::bytes(setup_program(kMinimumSize - 1)));
  for (const char* path : {"/missing", "/windows.exe", "/short"}) {
    publish(std::nullopt, std::string("https://updates.example") + path);
  }
  publish(std::string(64, '0'));
  updates.on_get(kSetupPath, Reply::bytes(setup_program()));
  struct Case {
    std::string url;
    std::string error;
  };
  const std::string broken = "İndirilen güncelleme dosyası geçersiz veya bozuk.";
  const std::string not_named = "Güncelleme yalnızca güncelleme denetiminin bildirdiği adresten indirilebilir.";
  const std::vector<Case> cases = {
      {"http://updates.example/ZarnoSetup", "Güncelleme yalnızca https ile indirilebilir."},
      {"HTTPS://updates.example/ZarnoSetup", "Geçersiz güncelleme URL adresi."},
      {"ftp://updates.example/ZarnoSetup", "Geçersiz güncelleme URL adresi."},
      {"https:/updates.example/ZarnoSetup", "Geçersiz güncelleme URL adresi."},
      {" https://updates.example/missing ", "Güncelleme indirilemedi: HTTP 404 Not Found"},
      {"https://updates.example/windows.exe", broken},
      {"https://updates.example/short", broken},
      {kSetupUrl, "İndirilen güncelleme dosyası yayımlanan sha256 özetiyle uyuşmuyor."},
      // Only the address the manifest named: a changed one would escape its digest.
      {std::string(kSetupUrl) + "?bypass", not_named},
      {std::string(kSetupUrl) + "/", not_named},
      {"https://updates.example/unnamed", not_named},
      // No address means the default setup address, which needs no manifest.
      {"", "Güncelleme indirilemedi: HTTP 404 Not Found"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(start(c.url), (Json{{"success", false}, {"error", c.error}})) << c.url;
    EXPECT_EQ(events.of("update-error").back(), c.error);
    EXPECT_EQ(update_folders(), std::vector<fs::path>{}) << c.url;
    EXPECT_FALSE(fs::exists(temp / "started.log"));
  }
  EXPECT_EQ(updates.count("/missing"), 1u);  // trimmed, and the refused addresses were never asked
  EXPECT_EQ(updates.count(kSetupPath), 1u);
  EXPECT_EQ(updates.count("/unnamed"), 0u);
  EXPECT_FALSE(events.of("update-progress").empty());
  for (const Json& percent : events.of("update-progress")) EXPECT_LE(percent.get<int>(), 100);
}

TEST_F(SelfUpdateTest, OneDownloadAtATime) {
  publish(std::nullopt, "https://updates.example/slow");
  updates.on_get("/slow", Reply::text("", 404)).delay = 1s;  // still downloading when the second asks
  Json first;
  std::thread other([&] { first = start("https://updates.example/slow"); });
  EXPECT_TRUE(testkit::wait_until([&] { return updates.count("/slow") == 1; }));
  Json second = start("https://updates.example/slow");
  other.join();
  EXPECT_EQ(second, (Json{{"success", false}, {"error", "Güncelleme zaten indiriliyor."}}));
  EXPECT_EQ(first["error"], "Güncelleme indirilemedi: HTTP 404 Not Found");
  EXPECT_EQ(updates.count("/slow"), 1u);
}

// Runs in a child process (started anew, with servers of its own): the download, the start of the setup
// program and the exit 0.7 s later.
void update_then_wait_for_exit(SelfUpdateTest& test) {
  Json answer = test.start(std::string("  ") + kSetupUrl + " ");
  std::vector<Json> progress = test.events.of("update-progress");
  bool rising = !progress.empty() && progress.back() == 100;
  for (std::size_t i = 1; i < progress.size(); ++i) rising = rising && progress[i - 1] <= progress[i];
  if (answer != Json{{"success", true}} || !rising || !test.events.of("update-error").empty()) std::_Exit(3);
  std::this_thread::sleep_for(10s);
  std::_Exit(4);  // the launcher should have ended by now
}

TEST_F(SelfUpdateTest, VerifiedSetupProgramStartsDetachedAndTheLauncherExits) {
  const std::string program = setup_program(kMinimumSize);  // the smallest size accepted
  publish(digest::sha256_hex(program));
  updates.on_get(kSetupPath, Reply::bytes(program));
  // A forked copy of this process would inherit the locks that the servers' threads hold at that moment
  // (the sanitizer's allocator among them) and could hang in the first thread it starts; a fresh process
  // runs the statement instead.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testkit::ScopedEnv parent_folder{kParentFolderVariable, temp.string()};
  EXPECT_EXIT(update_then_wait_for_exit(*this), ::testing::ExitedWithCode(0), "");

  std::string started;
  testkit::wait_until([&] {
    if (fs::exists(temp / "started.log")) started = testkit::read_file(temp / "started.log");
    return started.find("own-session") != std::string::npos;
  });
  EXPECT_EQ(started, "arg /S\nown-session yes\n");
  // The program stays where it was started from: a private folder holding only it.
  std::vector<fs::path> folders = update_folders();
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(fs::status(folders[0]).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(testkit::read_file(folders[0] / "ZarnoSetup"), program);
  EXPECT_FALSE(fs::exists(folders[0] / "ZarnoSetup.part"));
}

}  // namespace
