// The setup window on the platform's pixel window: its state, the host the screens talk to,
// and the loop.
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

#include "installer.h"
#include "platform/pixel_window.h"
#include "setup_ui.h"
#include "setup_window.h"
#include "system_integration.h"

namespace setup_ui {
namespace {

// Printed when no display connection can be made or the window fails to open; run_window then
// returns 1 before changing anything.
constexpr std::string_view kNeedsDisplay =
    "Kurulum penceresi acilamadi: ekran baglantisi yok (DISPLAY). Ekransiz kurmak icin /S ile, kaldirmak icin "
    "--uninstall /S ile baslatin.";

// Tasks other threads hand to the window's thread; they run when the window is woken.
struct Mailbox {
  std::mutex lock;
  std::vector<std::function<void()>> tasks;
};

// Forwards most calls to the platform window, with kTimerMilliseconds as the timer period, and
// adds the mailbox that brings folder-chooser answers back to the window's thread.
class PixelWindowHost : public WindowHost {
 public:
  explicit PixelWindowHost(platform::PixelWindow& window) : window_(window) {}
  void repaint() override { window_.repaint(); }
  void minimise() override { window_.minimise(); }
  void begin_drag() override { window_.begin_drag(); }
  void close() override { window_.close(); }
  void start_timer() override { window_.start_timer(kTimerMilliseconds); }
  void stop_timer() override { window_.stop_timer(); }
  std::function<void()> waker() override { return window_.waker(); }
  // Detached: when the window closes the process ends, and the worker with it.
  void run_worker(std::function<void()> body) override { std::thread(std::move(body)).detach(); }
  void pick_folder(const fs::path& current, std::function<void(std::optional<fs::path>)> chosen) override {
    // post may run on any thread: it queues a task that calls chosen and wakes the window. The
    // mailbox is held weakly, so an answer arriving after the host is destroyed is dropped.
    auto post = [mailbox = std::weak_ptr<Mailbox>(mailbox_), wake = window_.waker(),
                 chosen = std::move(chosen)](std::optional<fs::path> folder) {
      std::shared_ptr<Mailbox> alive = mailbox.lock();
      if (!alive) return;  // the window is gone
      {
        std::lock_guard guard(alive->lock);
        alive->tasks.push_back([chosen, folder = std::move(folder)] { chosen(folder); });
      }
      wake();
    };
    system_integration::pick_install_folder(current, window_.native_id(), std::move(post));
  }
  // Swaps the list out under the lock and runs the tasks with the lock released, so a task may
  // post again; such posts wait for the next wake.
  void run_posted_tasks() {
    std::vector<std::function<void()>> tasks;
    {
      std::lock_guard guard(mailbox_->lock);
      tasks.swap(mailbox_->tasks);
    }
    for (auto& task : tasks) task();
  }
  bool has_existing_install(const fs::path& folder) override { return system_integration::has_existing_install(folder); }
  // The launch result is ignored; the caller closes the window either way.
  void launch(const fs::path& folder) override { (void)system_integration::launch_launcher(folder); }

 private:
  platform::PixelWindow& window_;
  std::shared_ptr<Mailbox> mailbox_ = std::make_shared<Mailbox>();
};

std::string_view find_icon(installer::Payload payload) {
  for (const installer::PayloadFile& file : payload)
    if (file.name == system_integration::kIconName) return file.bytes;
  return {};
}

// The launcher's icon in the sizes task bars and window switchers ask for most.
std::vector<platform::PixelWindow::Icon> window_icon(std::string_view icon_png) {
  std::vector<platform::PixelWindow::Icon> sizes;
  for (int size : {32, 64, 128}) {
    canvas::LogoImage picture = canvas::load_logo(icon_png, static_cast<float>(size));
    // A size whose decoded width differs from the requested one is skipped, so only exact sizes
    // reach the window.
    if (picture.width != static_cast<std::uint32_t>(size)) continue;
    sizes.push_back({size, std::move(picture.pixels)});
  }
  return sizes;
}

}  // namespace

int run_window(const installer::SetupOptions& options, installer::Payload payload, std::string_view background_png) {
  std::unique_ptr<platform::PixelWindow> window = platform::PixelWindow::connect();
  if (!window) {
    std::cerr << kNeedsDisplay << "\n";
    return 1;  // nothing was changed
  }
  SetupWindowState state;
  // Uninstall derives its folder from the given one through uninstall_dir; install takes the given
  // folder or the default.
  state.install_dir = options.uninstall ? system_integration::uninstall_dir(options.dir)
                                        : options.dir.value_or(system_integration::default_install_dir());
  state.existing_install = system_integration::has_existing_install(state.install_dir);
  state.canvas = canvas::Canvas::create(window->scale(), {background_png, find_icon(payload)});
  state.webview_present = !system_integration::webview_runtime_problem().has_value();
  state.launch_after_install = !options.no_launch;
  // back_screen starts equal to the first screen, so Error's secondary button always has a screen
  // to return to.
  state.screen = state.back_screen = options.uninstall ? SetupScreen::UninstallConfirm : SetupScreen::Welcome;
  state.payload = payload;
  state.size_label = installer::size_label(installer::installed_size(payload));
  // The state is built before opening because the window's size comes from the canvas.
  if (!window->open(kWindowTitle, "ZarnoLauncherSetupWindow", state.canvas.width, state.canvas.height)) {
    std::cerr << kNeedsDisplay << "\n";
    return 1;
  }
  window->set_icon(window_icon(find_icon(payload)));

  PixelWindowHost host(*window);
  canvas::PaintFrame frame;
  const float scale = state.canvas.scale;
  platform::PixelWindow::Handler handler;
  // Device pixels are divided by the canvas scale into the logical units hit_test uses, e.g.
  // (1080, 40) at scale 2 becomes (540, 20), the close button.
  handler.mouse_move = [&](int x, int y) {
    if (!handle_mouse_move(state, static_cast<float>(x) / scale, static_cast<float>(y) / scale)) return;
    // Every HitId from MinimizeButton up gets the hand cursor, i.e. everything but NoControl and
    // DragArea; this relies on the enum's numbering.
    window->set_hand_cursor(static_cast<int>(state.hover) >= static_cast<int>(HitId::MinimizeButton));
    window->repaint();
  };
  handler.left_press = [&](int x, int y) {
    handle_click(state, hit_test(state.screen, static_cast<float>(x) / scale, static_cast<float>(y) / scale), host);
  };
  handler.close_requested = [&] { return may_close(state); };
  // A wake may come from the chooser or a worker: posted tasks run first, then queued events, then
  // one repaint.
  handler.woken = [&] {
    host.run_posted_tasks();
    drain_worker_events(state, host);
    window->repaint();
  };
  handler.tick = [&] {
    drain_worker_events(state, host);
    animation_step(state, host);
  };
  // frame lives outside the lambda so the returned pixel reference stays valid after it returns,
  // until the next paint.
  handler.frame = [&]() -> const std::vector<std::uint8_t>& {
    frame = paint_screen(state);
    return frame.pixels;
  };
  // Blocks until the window closes and then returns 0, even when a flow ended in Error.
  window->run(handler);
  return 0;
}

}  // namespace setup_ui
