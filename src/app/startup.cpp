/*
 * Starts the launcher in a fixed order. It first claims the single-instance lock, or hands its
 * link to the running instance and exits. It then prepares the data root and logging, shows a
 * splash, creates the UI loop and its proxy, and starts the backend pieces that post through that
 * proxy. Finally it builds the window and web view and runs the loop until it yields an exit code.
 * Deep links wait in PendingLinks until the page's own ready report, and the ui_events hooks close
 * the splash and open those links. The splash slot and the atomic ready flag are shared with
 * detached threads.
 */
#include "app/startup.h"

#include <algorithm>
#include <iostream>
#include <thread>

#include "commands/app_backend.h"
#include "common/failure_text.h"
#include "common/text.h"
#include "core/assets.h"
#include "core/config.h"
#include "core/config_links.h"
#include "core/debug_log.h"
#include "app/main_window.h"
#include "app/startup_times.h"
#include "core/threads.h"
#include "app/ui_events.h"
#include "app/ui_loop.h"
#include "app/webview_bridge.h"
#include "app/webview_host.h"
#include "platform/gui.h"
#include "platform/memory.h"
#include "platform/single_instance.h"
#include "platform/ui_loop.h"
#include "platform/webview.h"
#include "database/database.h"
#include "server_api/embedded_server.h"
#include "server_api/launcher_accounts.h"
#include "server_api/web_bridge_routes.h"

namespace startup {

namespace {

// If no ready report has set the shared flag by then, a fallback AppReady is posted so the window
// still appears. A fallback report does not open pending links; only the page's own report does.
constexpr auto kReadyFallback = std::chrono::seconds(6);

// Another launcher runs: it shows its window and takes the link; always exit 0.
[[noreturn]] void hand_over_to_first_instance(const std::filesystem::path& lock_path,
                                              const std::optional<std::string>& link) {
  (void)platform::hand_over_to_first_instance(lock_path, link);
  platform::exit_process_now(0);
}

// Every start-up failure ends here with exit code 1, written to both the debug log and standard
// error.
[[noreturn]] void fail_start(const std::string& line) {
  debug_log::error(line);
  std::cerr << line << '\n';
  platform::exit_process_now(1);
}

// Whole-argument match only, so "--automation=1" does not count.
bool has_argument(const std::vector<std::string>& arguments, std::string_view wanted) {
  return std::find(arguments.begin(), arguments.end(), wanted) != arguments.end();
}

}  // namespace

// The handle is swapped out under the lock and closed after the lock is released. Of the close
// hook and the delayed close, whichever comes second finds the slot empty and does nothing, so the
// splash is closed at most once.
void close_splash(SplashSlot& slot) {
  std::optional<splash::SplashHandle> taken;
  {
    std::lock_guard lock(slot.mutex);
    taken.swap(slot.handle);
  }
  if (taken) taken->close();
}

// The shared pointer keeps the slot alive on the detached thread; the default delay is 140 ms
// after the first ready report.
void close_splash_soon(std::shared_ptr<SplashSlot> splash, std::chrono::milliseconds delay) {
  threads::start_detached("splash close", [splash = std::move(splash), delay] {
    std::this_thread::sleep_for(delay);
    close_splash(*splash);
  });
}

// The dispatch result is ignored, so a link the page cannot take is not reported here.
void hand_link_to_page_soon(std::string link, DiscordRpcHandle rpc, EventEmitter emit,
                            WindowActionCallback window_action, std::chrono::milliseconds delay) {
  threads::start_detached("deep link", [link = std::move(link), rpc = std::move(rpc), emit = std::move(emit),
                                        window_action = std::move(window_action), delay] {
    std::this_thread::sleep_for(delay);
    (void)server_api::dispatch_web_deeplink(link, rpc, emit, window_action);
  });
}

// deliver_ runs while mutex_ is held, so a deliver callback that called add or open again would
// deadlock. Before open, links queue in arrival order; after it, each is delivered at once with
// zero delay.
void PendingLinks::add(std::string link) {
  std::lock_guard lock(mutex_);
  if (open_) deliver_(std::move(link), std::chrono::milliseconds(0));
  else waiting_.push_back(std::move(link));
}

void PendingLinks::open() {
  std::lock_guard lock(mutex_);
  // The exchange makes open idempotent: a second ready report returns here, and queued links are
  // delivered only once, each with the after_ready_ delay (650 ms by default).
  if (std::exchange(open_, true)) return;
  for (std::string& link : waiting_) deliver_(std::move(link), after_ready_);
  waiting_.clear();
}

// Content-Type is matched case-insensitively and moved into content_type; every other header
// passes through in order. For example, "content-type: text/html" gives content_type "text/html"
// and no entry in headers. If several appear, the last wins.
platform::SchemeReply serve_asset(const std::string& uri, const std::filesystem::path& data_root) {
  assets::HttpResponse response = assets::handle_protocol_request(uri, data_root);
  platform::SchemeReply reply;
  reply.status = response.status;
  for (auto& [name, value] : response.headers) {
    if (text::iequals_ascii(name, "Content-Type")) reply.content_type = value;
    else reply.headers.emplace_back(name, value);
  }
  reply.body = std::move(response.body);
  return reply;
}

// A hand-over with a link goes through PendingLinks, so it waits for the page if needed. One
// without a link only asks to show the window, which ui_events ignores until the first ready
// report.
platform::HandOver take_hand_overs(std::shared_ptr<PendingLinks> links, WindowActionCallback window_action) {
  return [links = std::move(links), window_action = std::move(window_action)](std::optional<std::string> link) {
    if (link) links->add(std::move(*link));
    else window_action(WindowAction::Show);
  };
}

void run(const std::vector<std::string>& arguments) {
  platform::keep_web_processes_lean();
  platform::keep_gl_out_of_the_launcher_process();
  // The link is read before the lock so that a second start can pass it to the instance already
  // running.
  std::optional<std::string> link = config::extract_zarno_deeplink_arg(arguments);
  const Result<std::filesystem::path> lock_path = platform::single_instance_lock_path();
  std::unique_ptr<platform::InstanceLock> instance;
  // Without a lock path the launcher runs with no single-instance check and no hand-over listener.
  // The error is logged once logging is set up.
  if (lock_path) {
    instance = platform::acquire_instance_lock(*lock_path);
    if (!instance) hand_over_to_first_instance(*lock_path, link);
  }

  config::register_current_exe_uri_protocol();
  const std::filesystem::path data_root = config::game_root_dir();
  std::error_code ec;
  // A failure here is only logged; start-up continues.
  std::filesystem::create_directories(data_root, ec);
  if (ec) debug_log::error("Failed creating game_root dir: " + ec.message());
  debug_log::rotate_if_oversized();
  debug_log::info("Starting Zarno Launcher (WebKitGTK web view)...");
  // The page is told failures in Turkish; the system's and the libraries' own words come here.
  failure_text::set_technical_log([](std::string_view line) { debug_log::info(line); });
  if (!lock_path) debug_log::error("No single-instance lock: " + lock_path.error());
  platform::set_ui_failure_reporter([](const std::string& failure) { debug_log::error(failure); });

  if (auto display = platform::init_gui(); !display) fail_start("Failed creating main window: " + display.error());
  auto splash_slot = std::make_shared<SplashSlot>();
  splash_slot->handle = splash::spawn_splash();
  // Letting the toolkit handle its queued events here allows the splash to appear before the
  // slower work below.
  platform::process_pending_ui_events();
  startup_times::mark("splash");

  // Loop::create refuses to run off the main thread. Everything posted through the proxy before
  // loop->run waits in the queue.
  auto loop = ui_loop::Loop::create();
  if (!loop) fail_start("Failed creating main window: " + loop.error());
  ui_loop::Proxy proxy = loop->proxy();
  EventEmitter emit = ui_loop::make_event_emitter(proxy);
  WindowActionCallback window_action = ui_loop::make_window_action_callback(proxy);
  RunningGameSlot game = make_running_game_slot();

  DiscordRpcHandle rpc = DiscordRpcHandle::start();
  zarno_api::use_local_accounts(server_api::launcher_accounts());
  // local_api may be empty; the web view then gets no video page port.
  auto local_api = server_api::start_embedded_server(rpc, emit, window_action, game);
  auto backend = std::make_shared<const commands::AppBackend>(commands::AppBackend{rpc, emit, window_action, game});
  auto pending_links = std::make_shared<PendingLinks>(
      [rpc, emit, window_action](std::string taken, std::chrono::milliseconds delay) {
        hand_link_to_page_soon(std::move(taken), rpc, emit, window_action, delay);
      });
  // The command-line link is queued before the listener starts, so it goes ahead of any
  // handed-over link.
  if (link) pending_links->add(std::move(*link));
  if (instance) {
    instance->listen(take_hand_overs(pending_links, window_action));
  }

  std::optional<image::Rgba> icon = assets::load_window_icon();
  auto window = main_window::build(std::move(icon));
  if (!window) fail_start("Failed creating main window: " + window.error());

  // The key is fresh each run. It goes into the injected script, and the bridge drops any message
  // that does not start with it.
  const std::string key = webview_bridge::new_message_key();
  webview_bridge::PageMessageHandler bridge(backend, proxy, key);
  platform::WebView* view_ptr = nullptr;
  webview_host::HostSetup setup;
  setup.data_root = data_root;
  setup.init_script = webview_bridge::injected_script(key);
  setup.serve = serve_asset;
  setup.open_outside = [](const std::string& url) { (void)config::open_external_url(url); };
  // view_ptr stays null until the web view exists, so messages arriving before then are dropped.
  // The reference captures stay valid because run ends the process rather than returning.
  setup.on_message = [&bridge, &view_ptr](const std::string& text) {
    if (view_ptr) bridge.handle(text, view_ptr->current_uri());
  };
  setup.automation = has_argument(arguments, "--automation");
  if (local_api) setup.video_page_port = local_api->video_page;
  auto view = webview_host::build_web_view(**window, std::move(setup));
  if (!view) fail_start("Failed creating WebKitGTK web view: " + view.error());
  view_ptr = view->get();
  // A web view in an unmapped window paints nothing: the page draws out of sight and its ready
  // report (after its first frame) brings the window in with that frame.
  (*window)->map_unseen();

  // The flag is shared by the fallback thread and the handler; the handler's exchange keeps only
  // the first report effective.
  auto ready = std::make_shared<std::atomic<bool>>(false);
  threads::start_detached("ready fallback", [proxy, ready] {
    std::this_thread::sleep_for(kReadyFallback);
    if (!ready->load()) (void)proxy.post(ui_loop::UserEvent::ready_fallback());
  });

  ui_events::Hooks hooks;
  hooks.close_splash = [splash_slot] { close_splash(*splash_slot); };
  hooks.after_first_ready = [splash_slot] {
    startup_times::mark("window");
    close_splash_soon(splash_slot);
  };
  // This runs once, on the page's own ready report: queued links are scheduled 650 ms later, then
  // free heap is released.
  hooks.after_page_ready = [pending_links] {
    startup_times::mark("page-ready");
    pending_links->open();
    platform::release_free_heap();
  };
  // Quitting the platform loop makes loop->run return this code.
  hooks.exit = [](int code) { platform::quit_ui_loop(code); };
  ui_events::Handler handler(**window, **view, ready, std::move(hooks));
  (*window)->on_close_request([&handler] { handler.on_close_request(); });
  // The page draws its own maximise button, which turns into a restore button.
  (*window)->on_maximize_change([emit](bool maximized) { emit("window-maximized", maximized); });
  // This call blocks until the exit hook quits the loop; the database pools are then closed and
  // the process ends with that code.
  const int exit_code = loop->run([&handler](ui_loop::EventBatch& batch) { handler.handle(batch); });
  database::close_kept_pools();
  platform::exit_process_now(exit_code);
}

}  // namespace startup
