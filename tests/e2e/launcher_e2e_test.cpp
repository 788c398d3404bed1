// The real launcher under the test display: a test page in the "ui" folder beside a copy of the
// program reports what it sees to a recording server in this process.
#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>

#include "common/json.h"
#include "platform/process.h"
#include "support/test_support.h"
#include "support/webdriver.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Both placeholders are filled in by install. Every report carries the page's own Date.now() in
// milliseconds, and failed fetches are swallowed so the page keeps running when the server is
// gone. The page polls /command every 200 ms and only acts on "close". The background #2a9d4f is
// what shows_the_page looks for as 42,157,79.
constexpr const char* kPage = R"html(<!doctype html>
<html><head><meta charset="utf-8">
<style>html, body { margin: 0; height: 100%; background: #2a9d4f; }</style></head>
<body><script>
  const base = 'http://127.0.0.1:@REPORT_PORT@';
  const report = (name, value) =>
    fetch(base + '/report', { method: 'POST', body: JSON.stringify({ name, value, at: Date.now() }) }).catch(() => {});
  @BLOCK_READY@
  electronAPI.onWebDeeplink((data) => report('web-deeplink', data));
  electronAPI.onWebLaunchRequest((data) => report('web-launch-request', data));
  document.addEventListener('DOMContentLoaded', () => report('parsed', true));
  setInterval(() => fetch(base + '/command').then((r) => r.text()).then((command) => {
    if (command === 'close') electronAPI.closeApp();
  }).catch(() => {}), 200);
</script></body></html>)html";

// The page drops its own "app-ready", as a page that never finishes starting would.
constexpr const char* kBlockReady = R"js(
  const handler = window.webkit.messageHandlers.ipc;
  const post = Object.getPrototypeOf(handler).postMessage;
  handler.postMessage = (text) => { if (!text.includes('"app-ready"')) post.call(handler, text); };)js";

// Replaces every occurrence. The search resumes after the inserted text, so a replacement that
// contains `from` is not scanned again; for example, replaced("a@P@b", "@P@", "8080") gives
// "a8080b".
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// `at` is the page's clock in milliseconds, so the gap between two reports is measured on the
// page's side.
struct Report {
  Json value;
  long long at = 0;
};

// Records the page's reports and hands it commands.
class ReportServer {
 public:
  // The routes are registered before the port is bound, and listening runs on its own thread so
  // the test can go on. The CORS header lets the page, which is served from another origin, read
  // the answers.
  ReportServer() {
    server_.Post("/report", [this](const httplib::Request& req, httplib::Response& res) {
      auto body = Json::parse(req.body);
      std::lock_guard lock(mutex_);
      // A later report with the same name overwrites the earlier one, so only the latest value per
      // name is kept.
      reports_[body["name"]] = Report{body["value"], body["at"].get<long long>()};
      // This wakes any wait_for under the same mutex so it can recheck its name.
      changed_.notify_all();
      res.set_header("Access-Control-Allow-Origin", "*");
    });
    server_.Get("/command", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      res.set_header("Access-Control-Allow-Origin", "*");
      // The command is empty until command() is called, and then it stays set for every later
      // poll.
      res.set_content(command_, "text/plain");
    });
    // Binds a free port on loopback only. Its number is what install writes into the page.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  // stop() makes listen_after_bind return, so the join does not block.
  ~ReportServer() {
    server_.stop();
    thread_.join();
  }
  int port() const { return port_; }
  // Once the command is set, every poll from any running page gets it until it is replaced.
  void command(std::string c) {
    std::lock_guard lock(mutex_);
    command_ = std::move(c);
  }
  // The predicate is checked before any waiting, so a report that already arrived returns at once.
  // It gives back a copy of the latest value, or nullopt after the timeout.
  std::optional<Report> wait_for(const std::string& name, std::chrono::seconds timeout = 60s) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, timeout, [&] { return reports_.contains(name); })) return std::nullopt;
    return reports_[name];
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Report> reports_;
  std::string command_;
};

// Member order matters. The sandbox is built from dir, root refers into the sandbox, and the
// report server is bound before install reads its port.
struct LauncherE2e : ::testing::Test {
  testkit::TempDir dir;
  testkit::LauncherSandbox sandbox{dir.path()};
  const fs::path& root = sandbox.root;
  ReportServer reports;

  // The page goes into bin/ui beside the copied program. Without blocking, @BLOCK_READY@ becomes
  // an empty string; with it, the page's own "app-ready" is dropped.
  void install(bool block_ready) {
    fs::create_directories(root / "bin/ui");
    fs::copy_file(testkit::binary_dir() / "zarno-launcher", root / "bin/zarno-launcher");
    std::string page = replaced(kPage, "@REPORT_PORT@", std::to_string(reports.port()));
    testkit::write_file(root / "bin/ui/index.html", replaced(page, "@BLOCK_READY@", block_ready ? kBlockReady : ""));
  }

  // argv[0] is the copy under root, and the sandbox supplies the environment. Output is only
  // captured when a test turns it on afterwards, as two tests do.
  platform::SpawnOptions launcher(std::vector<std::string> arguments) {
    platform::SpawnOptions options;
    options.argv = {(root / "bin/zarno-launcher").string()};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.env_set = sandbox.environment();
    options.capture_stdout = false;
    options.capture_stderr = false;
    return options;
  }

  // Started launchers; whatever still runs when the test ends is stopped.
  std::vector<std::shared_ptr<platform::ChildProcess>> started;

  // A try_wait with no status means the child still runs; it is killed and then waited on, so no
  // process outlives the test. On a failure the launcher's debug log is printed.
  void TearDown() override {
    for (auto& child : started) {
      if (!child->try_wait()) {
        child->kill();
        child->wait();
      }
    }
    if (HasFailure()) std::cout << "debug log:\n" << testkit::read_file(root / "home/zarno-debug.log");
  }

  // A failed spawn records a non-fatal failure and returns nullptr, which the callers' ASSERT_TRUE
  // then stops on. Keeping the pointer in started lets TearDown reach it.
  std::shared_ptr<platform::ChildProcess> start(std::vector<std::string> arguments = {}) {
    auto child = platform::spawn(launcher(std::move(arguments)));
    EXPECT_TRUE(child.ok()) << child.error();
    if (!child.ok()) return nullptr;
    started.push_back(std::move(*child));
    return started.back();
  }

  // The id of the launcher's visible main window, or "".
  // Mapped and on the screen: the launcher maps its window off-screen while the page paints.
  std::string visible_window(int pid) {
    // --onlyvisible keeps only mapped windows of this pid, and the anchored name excludes other
    // titles.
    std::string out = testkit::tool_output(
        {"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(pid), "--name", "^Zarno Launcher$"});
    // Only the first id is used; empty output yields "".
    std::string id = out.substr(0, out.find('\n'));
    if (id.empty()) return id;
    std::string where = testkit::tool_output({"xdotool", "getwindowgeometry", "--shell", id});
    auto x_at = where.find("X=");
    auto y_at = where.find("Y=");
    // Geometry without X= or Y=, for instance from a window that is already gone, counts as not
    // visible.
    if (x_at == std::string::npos || y_at == std::string::npos) return "";
    // A window at -1000 or lower on either axis is taken as the off-screen spot used while
    // painting. For example, X=-2000 gives "".
    bool on_screen = std::stoi(where.substr(x_at + 2)) > -1000 && std::stoi(where.substr(y_at + 2)) > -1000;
    return on_screen ? id : "";
  }

  std::string wait_for_visible_window(int pid, std::chrono::seconds timeout = 60s) {
    std::string id;
    // The assignment inside the lambda keeps the last id seen, so the result is "" if the timeout
    // passes.
    testkit::wait_until([&] { return !(id = visible_window(pid)).empty(); }, timeout);
    return id;
  }

  // A screenshot of the window has the test page's colour in its middle (the first paint may lag).
  bool shows_the_page(const std::string& window) {
    // Each try takes a screenshot and reads the centre pixel as r,g,b in 0..255.
    fs::path shot = root / "shot.png";
    std::string centre;
    testkit::wait_until(
        [&] {
          testkit::tool_output({"import", "-window", window, shot.string()});
          centre = testkit::tool_output({"convert", shot.string(), "-gravity", "center", "-crop", "1x1+0+0",
                                         "-format", "%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]", "info:"});
          // 42,157,79 is the page background #2a9d4f (0x2a, 0x9d, 0x4f).
          return centre == "42,157,79";
        },
        20s);
    // On a timeout this records the last colour seen in the failure message.
    EXPECT_EQ(centre, "42,157,79");
    return centre == "42,157,79";
  }

  // Returns nullopt if the child has not exited within the timeout.
  static std::optional<int> exit_code_within(platform::ChildProcess& child, std::chrono::seconds timeout) {
    std::optional<int> code;
    testkit::wait_until(
        [&] {
          if (auto status = child.try_wait()) code = status->code;
          return code.has_value();
        },
        timeout);
    return code;
  }
};

TEST_F(LauncherE2e, ShowsThePageTakesLaterStartsAndClosesWithZero) {
  install(false);
  auto first = start({"zarno://join/mc.example.org"});
  ASSERT_TRUE(first);

  // The command-line link reaches the page after the ready report and the 650 ms wait.
  auto parsed = reports.wait_for("parsed");
  ASSERT_TRUE(parsed);
  // The link given on the first start arrives as a launch request, not as a deeplink.
  auto launch = reports.wait_for("web-launch-request");
  ASSERT_TRUE(launch);
  EXPECT_EQ(launch->value, (Json{{"server", "mc.example.org"}}));
  // Both times come from the page's clock. The request must come at least 650 ms after the page
  // was parsed.
  EXPECT_GE(launch->at - parsed->at, 650);

  std::string window = wait_for_visible_window(first->pid());
  ASSERT_FALSE(window.empty());
  EXPECT_TRUE(shows_the_page(window));

  // A later start brings the hidden window back and exits 0.
  testkit::tool_output({"xdotool", "windowunmap", "--sync", window});
  // Hidden is confirmed first, so the later visible check proves that the second start brought the
  // window back.
  ASSERT_TRUE(visible_window(first->pid()).empty());
  auto second = start();
  ASSERT_TRUE(second);
  // The second start does not stay running; it exits 0 after signalling the first.
  EXPECT_EQ(exit_code_within(*second, 60s), 0);
  EXPECT_FALSE(wait_for_visible_window(first->pid()).empty());

  // A later start with a link hands it to the first one.
  auto third = start({"zarno://profile/ali"});
  ASSERT_TRUE(third);
  EXPECT_EQ(exit_code_within(*third, 60s), 0);
  auto deeplink = reports.wait_for("web-deeplink");
  ASSERT_TRUE(deeplink);
  EXPECT_EQ(deeplink->value["action"], "profile");
  EXPECT_EQ(deeplink->value["target"], "ali");

  // The page picks up "close" on its next poll and calls closeApp, so the first launcher exits 0.
  reports.command("close");
  EXPECT_EQ(exit_code_within(*first, 60s), 0);
}

TEST_F(LauncherE2e, ALinkHandedOverWhileTheFirstIsStillStartingReachesThePage) {
  install(false);
  auto first = start();
  ASSERT_TRUE(first);
  // The first holds the lock and listens once its socket exists; its page is not ready yet.
  testkit::wait_until([&] { return fs::exists(root / "run/zarno-launcher.sock"); }, 6s);
  // The socket now exists, so this start finds the first instance listening while its page is
  // still not ready.
  auto second = start({"zarno://profile/ali"});
  ASSERT_TRUE(second);
  EXPECT_EQ(exit_code_within(*second, 60s), 0);
  auto deeplink = reports.wait_for("web-deeplink");
  ASSERT_TRUE(deeplink);
  EXPECT_EQ(deeplink->value["action"], "profile");
  EXPECT_EQ(deeplink->value["target"], "ali");
  reports.command("close");
  EXPECT_EQ(exit_code_within(*first, 60s), 0);
}

TEST_F(LauncherE2e, FallbackShowsTheWindowWhenThePageNeverReportsReady) {
  // The page never sends "app-ready", so only a fallback can show the window.
  install(true);
  auto started = std::chrono::steady_clock::now();
  auto launcher = start();
  ASSERT_TRUE(launcher);
  ASSERT_TRUE(reports.wait_for("parsed"));
  EXPECT_FALSE(wait_for_visible_window(launcher->pid()).empty());
  // The window must appear no sooner than 5.9 s after start, which rules out a show triggered by
  // readiness.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 5900ms);
  reports.command("close");
  EXPECT_EQ(exit_code_within(*launcher, 60s), 0);
}

// A critical from the toolkit is a call it refused: the setting it carried was never made.
TEST_F(LauncherE2e, StartsAndClosesWithoutACriticalFromTheToolkit) {
  install(false);
  // The command is set before the start, so the page closes on its first poll and run_captured can
  // return within 60 s.
  reports.command("close");
  auto options = launcher({});
  options.capture_stdout = true;
  options.capture_stderr = true;
  auto run = platform::run_captured(options, 60s);
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run->status.code, 0) << run->err;
  // Any "CRITICAL" anywhere on stderr fails the test.
  EXPECT_EQ(run->err.find("CRITICAL"), std::string::npos) << run->err;
}

TEST_F(LauncherE2e, WithoutADisplayItSaysSoAndExitsWithOne) {
  install(false);
  auto options = launcher({});
  // Both display variables are removed, so no window can be created.
  options.env_unset = {"DISPLAY", "WAYLAND_DISPLAY"};
  options.capture_stdout = true;
  options.capture_stderr = true;
  auto run = platform::run_captured(options, 60s);
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run->status.code, 1);
  EXPECT_TRUE(run->err.starts_with("Failed creating main window: ")) << run->err;
  // Exactly one line on stderr, which must also appear in the debug log as an [ERROR] entry.
  EXPECT_EQ(std::count(run->err.begin(), run->err.end(), '\n'), 1) << run->err;
  EXPECT_NE(testkit::read_file(root / "home/zarno-debug.log").find("[ERROR] Failed creating main window: "),
            std::string::npos);
}

}  // namespace
