// The bridge through a real web view: invokes, events, drags, links, refused navigations and a
// frame of another origin, with a test page served by a stand-in for the asset server.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <vector>

#include "commands/app_backend.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "app/ui_events.h"
#include "app/ui_loop.h"
#include "app/webview_bridge.h"
#include "app/webview_host.h"
#include "platform/gui.h"
#include "platform/process.h"
#include "platform/ui_loop.h"
#include "support/recording_program.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Every result goes back through report as a 'send' on 'test-report'. On load the page listens for
// web deeplinks, invokes getConfig, and sends one invoke whose channel is swapped to the number 7
// by briefly wrapping postMessage. runActions fires a plain, a shift and a double mousedown on the
// bar, then clicks the anchor and the outside link. addOutsideFrames adds a self-navigating frame
// and a frame holding a link; addFrame adds a frame posting close-app without the key.
constexpr const char* kTestPage = R"html(<!doctype html>
<html><head><meta charset="utf-8"></head>
<body>
<div class="top-header" id="bar">bar</div>
<a id="outside" href="https://example.org/page?q=1">outside</a>
<a id="anchor" href="#section">anchor</a>
<button style="position:fixed;left:20px;top:120px;width:160px;height:40px"
        onclick="location.href = 'https://example.com/away'">away</button>
<button style="position:fixed;left:200px;top:120px;width:160px;height:40px"
        onclick="window.open('https://example.net/popup')">popup</button>
<script>
  const report = (name, value) =>
    window.ipc.postMessage(JSON.stringify({ kind: 'send', channel: 'test-report', payload: { name, value } }));
  window.addEventListener('message', (event) => {
    if (event.data === 'frame-done' || event.data === 'link-frame-ready') report(event.data, true);
  });
  electronAPI.onWebDeeplink((data) => report('event', data));
  electronAPI.getConfig().then((answer) => report('invoke', answer));
  electronAPI.openDevTools.length;  // the method exists
  // A message whose channel is not text still gets an answer.
  const handler = window.webkit.messageHandlers.ipc;
  handler.postMessage = (text) => Object.getPrototypeOf(handler).postMessage.call(handler, text.replace('"channel":"get-play-stats"', '"channel":7'));
  const broken = electronAPI.getPlayStats();
  delete handler.postMessage;
  broken.then((answer) => report('malformed-invoke', answer));

  window.runActions = () => {
    const bar = document.getElementById('bar');
    bar.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0, detail: 1 }));
    bar.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0, detail: 1, shiftKey: true }));
    bar.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0, detail: 2 }));
    document.getElementById('anchor').click();
    document.getElementById('outside').click();
    report('actions-done', location.href);
  };
  // One frame sends itself away at once; the other holds a link for the user to click.
  window.addOutsideFrames = () => {
    const selfish = document.createElement('iframe');
    selfish.src = 'data:text/html,<script>location.href = "https://example.org/frame-itself";<' + '/script>';
    document.body.appendChild(selfish);
    const linked = document.createElement('iframe');
    linked.style = 'position:fixed;left:20px;top:200px;width:300px;height:100px;border:0';
    linked.src = 'data:text/html,<body style="margin:0"><a href="https://example.org/frame-link" ' +
      'style="display:block;width:300px;height:100px">link</a><script>parent.postMessage("link-frame-ready", "*");<' +
      '/script>';
    document.body.appendChild(linked);
  };
  window.addFrame = () => {
    const frame = document.createElement('iframe');
    frame.src = 'data:text/html,<script>' +
      'window.webkit.messageHandlers.ipc.postMessage(JSON.stringify({kind:"send",channel:"close-app"}));' +
      'try { parent.ipc.postMessage("x"); } catch (e) {}' +
      'parent.postMessage("frame-done", "*");<' + '/script>';
    document.body.appendChild(frame);
  };
</script>
</body></html>)html";

// The app's own page reads config.json through its scheme; a frame of another origin inside it must not.
constexpr const char* kCorsPage = R"html(<!doctype html>
<html><head><meta charset="utf-8"></head><body><script>
  const report = (name, value) =>
    window.ipc.postMessage(JSON.stringify({ kind: 'send', channel: 'test-report', payload: { name, value } }));
  const attempt = () => fetch('zarevuvo://localhost/config.json').then((r) => r.text()).then(
      (text) => 'read ' + text.length, (error) => 'refused');
  attempt().then((outcome) => report('own-page', outcome));
  window.addEventListener('message', (event) => report('foreign-frame', event.data));
  const frame = document.createElement('iframe');
  frame.src = 'data:text/html,' + encodeURIComponent('<script>(' + attempt.toString() +
      ')().then((outcome) => parent.postMessage(outcome, "*"));<' + '/script>');
  document.body.appendChild(frame);
</script></body></html>)html";

// Leaves something in the view's local storage and says so.
constexpr const char* kStoragePage = R"html(<!doctype html>
<html><head><meta charset="utf-8"></head><body><script>
  localStorage.setItem('zarno-session', JSON.stringify({ username: 'Ali', token: 'yazılan-şifre' }));
  const report = { kind: 'send', channel: 'test-report', payload: { name: 'stored', value: true } };
  window.ipc.postMessage(JSON.stringify(report));
</script></body></html>)html";

platform::SchemeReply serve_from(const fs::path& folder, const std::string& uri) {
  const std::string prefix = "zarevuvo://localhost/";
  platform::SchemeReply reply;
  std::string path = uri.starts_with(prefix) ? uri.substr(prefix.size()) : "";
  path = path.substr(0, path.find('?'));
  if (path.empty() || !fs::is_regular_file(folder / path)) {
    reply.status = 404;
    return reply;
  }
  reply.content_type = path.ends_with(".html") ? "text/html" : "application/octet-stream";
  reply.body = testkit::read_file(folder / path);
  return reply;
}

// A real click of the user at a point of the page, which fills the window.
void click_page_at(const platform::Window& window, int x, int y) {
  // The window's screen position plus the page offset gives the absolute screen point xdotool
  // needs, since the page fills the window.
  const platform::WindowState where = window.state();
  platform::SpawnOptions options;
  options.argv = {"xdotool", "mousemove", std::to_string(where.x + x), std::to_string(where.y + y), "click", "1"};
  (void)platform::run_captured(options, std::chrono::seconds(20));
  // A predicate that is never true just turns the loop for 300 ms, so the view can handle the
  // click before the next step.
  platform::run_ui_loop_until([] { return false; }, std::chrono::milliseconds(300));
}

// Shared by the bridge tests: a home for the data root, a folder the pages are served from, and
// records of what reached the host.
struct BridgeGui : ::testing::Test {
  testkit::ScopedHome home;
  testkit::TempDir ui;
  // The page's outside link reaches the desktop opener; no real browser starts.
  testkit::RecordingProgram opener{"xdg-open"};
  // Every message text the host received, including those without the key prefix.
  std::vector<std::string> raw_messages;
  std::vector<WindowAction> actions;
  std::vector<std::string> opened_outside;
  // Report values by name; a later report of the same name replaces the earlier one.
  std::map<std::string, Json> reports;
  // A fresh key for each test; only messages prefixed with it and a colon are parsed by record.
  std::string key = webview_bridge::new_message_key();

  void SetUp() override {
    ASSERT_TRUE(platform::init_gui().ok());
    // index.html in this folder is what serve_from hands out as the default page.
    testkit::write_file(ui / "index.html", kTestPage);
  }

  // Sends that reached the backend, seen through the page's own report channel.
  void record(const std::string& text) {
    raw_messages.push_back(text);
    // Unkeyed texts, such as the frame's raw post, stay only in raw_messages.
    if (!text.starts_with(key + ":")) return;
    // For key "k", the text "k:{...}" is parsed as "{...}".
    auto message = webview_bridge::parse_ipc_message(text.substr(key.size() + 1));
    if (!message) return;
    if (auto* send = std::get_if<webview_bridge::SendMessage>(&*message)) {
      if (send->channel == "test-report") reports[send->payload["name"]] = send->payload["value"];
      // The "page:" prefix tells an open-external sent by the page apart from one the host itself
      // reports through open_outside.
      if (send->channel == "open-external") opened_outside.push_back("page:" + send->payload.get<std::string>());
    }
  }

  // Turns the UI loop for up to 30 s and returns false if the report never came.
  bool wait_for_report(const std::string& name) {
    return platform::run_ui_loop_until([&] { return reports.contains(name); }, std::chrono::seconds(30));
  }
};

TEST_F(BridgeGui, PageAndHostTalkThroughARealWebView) {
  auto loop = ui_loop::Loop::create();
  ASSERT_TRUE(loop.ok());
  auto emit = ui_loop::make_event_emitter(loop->proxy());
  // Window actions go into the actions list rather than to a real window.
  auto backend = std::make_shared<const commands::AppBackend>(commands::AppBackend{
      DiscordRpcHandle::start(), emit, [&](WindowAction a) { actions.push_back(a); }, make_running_game_slot()});
  webview_bridge::PageMessageHandler bridge(backend, loop->proxy(), key);

  auto window = main_window::build(std::nullopt);
  ASSERT_TRUE(window.ok()) << window.error();
  // Filled in once the view exists; on_message reads the page's current URI through it for the
  // bridge.
  platform::WebView* view_ptr = nullptr;
  webview_host::HostSetup setup;
  setup.data_root = home.data_root();
  setup.init_script = webview_bridge::injected_script(key);
  setup.serve = [&](const std::string& uri, const fs::path&) { return serve_from(ui.path(), uri); };
  setup.open_outside = [&](const std::string& url) { opened_outside.push_back(url); };
  // Each message is recorded before the bridge acts on it, so reports and raw texts are kept
  // whatever the bridge does.
  setup.on_message = [&](const std::string& text) {
    record(text);
    bridge.handle(text, view_ptr->current_uri());
  };
  auto view = webview_host::build_web_view(**window, std::move(setup));
  ASSERT_TRUE(view.ok()) << view.error();
  view_ptr = view->get();
  // Building the view creates this folder under the data root.
  EXPECT_TRUE(fs::is_directory(home.data_root() / "webview2-data"));
  // As at start-up: the page draws (and so reports ready) in a window the user cannot see yet.
  (*window)->map_unseen();
  // The position while unseen is kept to check the window does not move when shown.
  const platform::WindowState unseen = (*window)->state();
  EXPECT_FALSE(unseen.visible);

  auto ready = std::make_shared<std::atomic<bool>>(false);
  // Event batches emitted through the loop are passed to this handler, which works on this window
  // and view.
  ui_events::Handler handler(**window, **view, ready, ui_events::Hooks{});
  loop->set_handler([&](ui_loop::EventBatch& batch) { handler.handle(batch); });

  // Invoke round trips: a channel answers with its command's value, a malformed invoke with a failure.
  ASSERT_TRUE(wait_for_report("invoke"));
  // getConfig's answer reaches the page as an object.
  EXPECT_TRUE(reports["invoke"].is_object()) << reports["invoke"];
  ASSERT_TRUE(wait_for_report("malformed-invoke"));
  // The invoke with a numeric channel still gets an answer: a failure whose error names `channel`.
  EXPECT_EQ(reports["malformed-invoke"]["success"], false);
  EXPECT_NE(reports["malformed-invoke"]["error"].get<std::string>().find("`channel`"), std::string::npos);

  // "app-ready" arrives through the bridge; an event reaches the page's listener unchanged.
  ASSERT_TRUE(platform::run_ui_loop_until(
      [&] { return std::find(actions.begin(), actions.end(), WindowAction::AppReady) != actions.end(); },
      std::chrono::seconds(30)));
  // app-ready is only recorded here, so the window stays unseen until shown by hand.
  EXPECT_FALSE((*window)->state().visible);
  (*window)->show();
  EXPECT_TRUE((*window)->state().visible);
  // Once shown, the window is expected back at the position it had while unseen.
  EXPECT_TRUE(platform::run_ui_loop_until(
      [&] {
        platform::WindowState now = (*window)->state();
        return now.x == unseen.x && now.y == unseen.y;
      },
      std::chrono::seconds(10)))
      << "the window comes in where it was placed, " << unseen.x << "," << unseen.y;
  // Quotes, a backslash, a newline, non-ASCII letters and a closing script tag must reach the
  // page's listener unchanged.
  Json payload = {{"action", "sso-prompt"}, {"uri", "zarno://sso?x=\"q\"\\\n ğüş </script>"}};
  emit("web-deeplink", payload);
  ASSERT_TRUE(wait_for_report("event"));
  EXPECT_EQ(reports["event"], payload);

  // Drag areas, links and a refused navigation.
  actions.clear();
  (*view)->evaluate_script("runActions()", nullptr);
  ASSERT_TRUE(wait_for_report("actions-done"));
  // The three mousedowns are expected to give only a drag and a maximise toggle; the shift-click
  // adds no action.
  EXPECT_EQ(actions, (std::vector<WindowAction>{WindowAction::StartDrag, WindowAction::ToggleMaximize}));
  // The outside link reaches the backend as open-external and the desktop opener gets that URL.
  EXPECT_EQ(opened_outside, std::vector<std::string>{"page:https://example.org/page?q=1"});
  EXPECT_EQ(opener.calls(1), (std::vector<std::vector<std::string>>{{"https://example.org/page?q=1"}}));
  // The anchor click only changes the fragment; the page itself stays loaded.
  EXPECT_EQ(reports["actions-done"], "zarevuvo://localhost/index.html#section");

  // Outside addresses open only after the user's own click in the page: a frame sending itself away, a
  // script on its own and a link clicked inside a frame open nothing.
  opened_outside.clear();
  (*view)->evaluate_script("addOutsideFrames()", nullptr);
  // The linked frame posts this once loaded, so its link is in place before the clicks below.
  ASSERT_TRUE(wait_for_report("link-frame-ready"));
  (*view)->evaluate_script("location.href = 'https://example.com/by-script'", nullptr);
  // (100,250) lies in the linked frame (left 20 to 320, top 200 to 300), so this clicks the
  // frame's link, which must open nothing.
  click_page_at(**window, 100, 250);
  // (100,140) hits the "away" button (left 20 to 180, top 120 to 160), a user click that navigates
  // outside.
  click_page_at(**window, 100, 140);
  ASSERT_TRUE(platform::run_ui_loop_until([&] { return !opened_outside.empty(); }, std::chrono::seconds(30)));
  // (280,140) hits the "popup" button (left 200 to 360), whose window.open is the second allowed
  // opening.
  click_page_at(**window, 280, 140);
  ASSERT_TRUE(platform::run_ui_loop_until([&] { return opened_outside.size() >= 2; }, std::chrono::seconds(30)));
  // An extra second lets any late opening from the frames or the script show up before the list is
  // compared.
  platform::run_ui_loop_until([] { return false; }, std::chrono::seconds(1));
  EXPECT_EQ(opened_outside, (std::vector<std::string>{"https://example.com/away", "https://example.net/popup"}));
  // Each outside navigation was refused, so the view is still on the app's page.
  EXPECT_TRUE((*view)->current_uri().starts_with("zarevuvo://localhost/index.html"));

  // A frame of another origin reaches the message handler, but nothing it posts is acted on.
  actions.clear();
  // Only messages arriving after this point are searched for the frame's post.
  std::size_t before = raw_messages.size();
  (*view)->evaluate_script("addFrame()", nullptr);
  ASSERT_TRUE(wait_for_report("frame-done"));
  bool frame_posted = false;
  for (std::size_t i = before; i < raw_messages.size(); ++i) {
    // The frame posts without the key, so its text appears raw and unparsed.
    if (raw_messages[i] == R"({"kind":"send","channel":"close-app"})") frame_posted = true;
  }
  EXPECT_TRUE(frame_posted);
  // No action follows the frame's close-app.
  EXPECT_TRUE(actions.empty());
}

TEST_F(BridgeGui, AFrameOfAnotherOriginCannotReadTheAppsFiles) {
  testkit::write_file(ui / "cors.html", kCorsPage);
  auto window = main_window::build(std::nullopt);
  ASSERT_TRUE(window.ok()) << window.error();
  webview_host::HostSetup setup;
  setup.data_root = home.data_root();
  setup.start_url = "zarevuvo://localhost/cors.html";
  setup.init_script = webview_bridge::injected_script(key);
  setup.serve = [&](const std::string& uri, const fs::path& data_root) {
    // Only cors.html comes from the test folder; every other URI, config.json included, goes to
    // the app's own asset server with the data root.
    return uri.ends_with("/cors.html") ? serve_from(ui.path(), uri) : startup::serve_asset(uri, data_root);
  };
  setup.on_message = [&](const std::string& text) { record(text); };
  auto view = webview_host::build_web_view(**window, std::move(setup));
  ASSERT_TRUE(view.ok()) << view.error();

  ASSERT_TRUE(wait_for_report("own-page"));
  // The app's own page reads config.json and reports its length.
  EXPECT_TRUE(reports["own-page"].get<std::string>().starts_with("read ")) << reports["own-page"];
  ASSERT_TRUE(wait_for_report("foreign-frame"));
  // The data: frame's same fetch must fail.
  EXPECT_EQ(reports["foreign-frame"], "refused");
}

// What the web view keeps (local storage, cookies, caches) is this user's alone: its folders 0700 and
// its files 0600, those WebKit writes as well as those an older version left open.
TEST_F(BridgeGui, TheViewsDataIsForThisUserAlone) {
  // Before the view starts, a file left 0644 and its folder left 0755 are planted, to see both
  // tightened.
  const fs::path data = home.data_root() / "webview2-data";
  testkit::write_file(data / "data" / "old-file", "left by an older version");
  fs::permissions(data / "data" / "old-file", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                                  fs::perms::others_read);
  fs::permissions(data / "data", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
  testkit::write_file(ui / "storage.html", kStoragePage);
  auto window = main_window::build(std::nullopt);
  ASSERT_TRUE(window.ok()) << window.error();
  webview_host::HostSetup setup;
  setup.data_root = home.data_root();
  setup.start_url = "zarevuvo://localhost/storage.html";
  setup.init_script = webview_bridge::injected_script(key);
  setup.serve = [&](const std::string& uri, const fs::path&) { return serve_from(ui.path(), uri); };
  setup.on_message = [&](const std::string& text) { record(text); };
  auto view = webview_host::build_web_view(**window, std::move(setup));
  ASSERT_TRUE(view.ok()) << view.error();
  ASSERT_TRUE(wait_for_report("stored"));

  // WebKit writes local storage in its own time: wait for more than the planted file.
  auto files = [&] {
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(data)) {
      if (entry.is_regular_file()) found.push_back(entry.path());
    }
    return found;
  };
  // Waits up to 20 s for more than two files; a timeout is not a failure here.
  platform::run_ui_loop_until([&] { return files().size() > 2; }, std::chrono::seconds(20));
  // The view and window are destroyed before permissions are read.
  view->reset();
  window->reset();
  // At least one file beside the planted one must be there.
  ASSERT_GT(files().size(), 1u);
  EXPECT_EQ(fs::status(data).permissions(), fs::perms::owner_all);
  for (const auto& entry : fs::recursive_directory_iterator(data)) {
    // symlink_status reads an entry's own permissions without following a link.
    const auto perms = entry.symlink_status().permissions();
    if (entry.is_directory()) {
      EXPECT_EQ(perms, fs::perms::owner_all) << entry.path();
    } else if (entry.is_regular_file()) {
      // Owner execute is masked out, so a file passes as either 0600 or 0700.
      EXPECT_EQ(perms & ~fs::perms::owner_exec, fs::perms::owner_read | fs::perms::owner_write) << entry.path();
    }
  }
}

}  // namespace
