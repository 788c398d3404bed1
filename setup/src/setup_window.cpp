// The setup window on the platform's pixel window: its state, the host the screens talk to,
// and the loop.
#include <thread>

#include "platform/pixel_window.h"
#include "setup_ui.h"
#include "setup_window.h"
#include "win_integration.h"

namespace setup_ui {
namespace {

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
  std::optional<fs::path> pick_folder(const fs::path& current) override {
    return win_integration::pick_install_folder(current);
  }
  bool has_existing_install(const fs::path& folder) override { return win_integration::has_existing_install(folder); }
  void launch(const fs::path& folder) override { (void)win_integration::launch_launcher(folder); }

 private:
  platform::PixelWindow& window_;
};

std::string_view find_icon(installer::Payload payload) {
  for (const installer::PayloadFile& file : payload)
    if (file.name == win_integration::kIconName) return file.bytes;
  return {};
}

}  // namespace

int run_window(const installer::SetupOptions& options, installer::Payload payload, std::string_view background_png) {
  std::unique_ptr<platform::PixelWindow> window = platform::PixelWindow::connect();
  if (!window) return 0;  // nothing can be shown; nothing was changed
  SetupWindowState state;
  state.install_dir = options.uninstall ? win_integration::uninstall_dir(options.dir)
                                        : options.dir.value_or(win_integration::default_install_dir());
  state.existing_install = win_integration::has_existing_install(state.install_dir);
  state.canvas = canvas::Canvas::create(window->scale(), {background_png, find_icon(payload)});
  state.webview_present = !win_integration::webview_runtime_problem().has_value();
  state.launch_after_install = !options.no_launch;
  state.screen = state.back_screen = options.uninstall ? SetupScreen::UninstallConfirm : SetupScreen::Welcome;
  state.payload = payload;
  if (!window->open(kWindowTitle, "ZarnoLauncherSetupWindow", state.canvas.width, state.canvas.height)) return 0;

  PixelWindowHost host(*window);
  canvas::PaintFrame frame;
  const float scale = state.canvas.scale;
  platform::PixelWindow::Handler handler;
  handler.mouse_move = [&](int x, int y) {
    if (!handle_mouse_move(state, static_cast<float>(x) / scale, static_cast<float>(y) / scale)) return;
    window->set_hand_cursor(static_cast<int>(state.hover) >= static_cast<int>(HitId::MinimizeButton));
    window->repaint();
  };
  handler.left_press = [&](int x, int y) {
    handle_click(state, hit_test(state.screen, static_cast<float>(x) / scale, static_cast<float>(y) / scale), host);
  };
  handler.close_requested = [&] { return may_close(state); };
  handler.woken = [&] {
    drain_worker_events(state, host);
    window->repaint();
  };
  handler.tick = [&] {
    drain_worker_events(state, host);
    animation_step(state, host);
  };
  handler.frame = [&]() -> const std::vector<std::uint8_t>& {
    frame = paint_screen(state);
    return frame.pixels;
  };
  window->run(handler);
  return 0;
}

}  // namespace setup_ui
