/*
 * Turns pointer input and worker events into changes to SetupWindowState, and asks WindowHost for
 * anything visible or system-level. A click goes through hit_test, which maps logical coordinates
 * to a control, then through handle_click and, for the primary button, click_primary, which starts
 * a flow from Welcome or UninstallConfirm. Starting a flow opens a fresh EventChannel and starts
 * the timer. The worker pushes events through a sender that holds the channel weakly, and
 * drain_worker_events applies them on wake-ups and ticks until a finish event drops the channel
 * and stops the timer. On each tick, animation_step moves shown_percent toward target_percent.
 */
#include "setup_ui.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "installer.h"

namespace setup_ui {
namespace {

// Rectangle in logical (unscaled) window units; contains counts all four edges as inside, so a
// point on a shared edge belongs to whichever box is tested first.
struct Box {
  float x0, x1, y0, y1;
  bool contains(float x, float y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// Close and minimise lie inside kHeader, so hit_test must test them before the header, or clicking
// them would start a drag instead.
constexpr Box kClose{534, 564, 12, 38};
constexpr Box kMinimise{498, 528, 12, 38};
constexpr Box kHeader{0, 580, 0, 48};
constexpr Box kPrimary{398, 552, 380, 416};
constexpr Box kSecondary{304, 388, 380, 416};
constexpr Box kBrowse{454, 538, 239, 271};
constexpr Box kDesktopBox{32, 277, 296, 322};
constexpr Box kMenuBox{298, 543, 296, 322};
constexpr Box kLaunchBox{32, 412, 326, 352};

// While one of these screens shows, a worker is running: only the title-bar controls answer and
// closing is refused.
bool is_busy(SetupScreen screen) { return screen == SetupScreen::Installing || screen == SetupScreen::Uninstalling; }

// The sending end: holds the channel weakly, so once the window drops it the worker's sends fail.
installer::EventSender sender_for(const std::shared_ptr<EventChannel>& channel, std::function<void()> wake) {
  return [weak = std::weak_ptr<EventChannel>(channel), wake = std::move(wake)](installer::WorkerEvent event) {
    // lock() keeps the channel alive for the rest of the call, so it can't be freed between the
    // check and the push even if the window drops its pointer meanwhile; the window is woken only
    // after the channel lock is released.
    std::shared_ptr<EventChannel> alive = weak.lock();
    if (!alive) return false;
    {
      std::lock_guard guard(alive->lock);
      alive->queue.push_back(std::move(event));
    }
    wake();
    return true;
  };
}

// Each flow gets a new channel that replaces any previous one; the timer starts so ticks drain
// events and animate even without a wake-up.
installer::EventSender open_channel(SetupWindowState& state, WindowHost& host) {
  state.events = std::make_shared<EventChannel>();
  host.start_timer();
  return sender_for(state.events, host.waker());
}

// Takes a single event under the lock so the worker can keep pushing between takes; nullopt on an
// empty queue ends the drain loop.
std::optional<installer::WorkerEvent> take_one(EventChannel& channel) {
  std::lock_guard guard(channel.lock);
  if (channel.queue.empty()) return std::nullopt;
  installer::WorkerEvent event = std::move(channel.queue.front());
  channel.queue.pop_front();
  return event;
}

// Applies one event; true for a finish event.
bool apply(SetupWindowState& state, installer::WorkerEvent& event) {
  // Percents are clamped before narrowing so out-of-range values can't wrap, e.g. 130 becomes 100
  // and -5 becomes 0; install steps are held to 0..6.
  if (auto* p = std::get_if<installer::InstallProgress>(&event)) {
    state.target_percent = static_cast<std::uint8_t>(std::clamp(p->percent, 0, 100));
    state.step = static_cast<unsigned>(std::clamp(p->step, 0, 6));
    state.progress_text = std::move(p->text);
    return false;
  }
  if (auto* p = std::get_if<installer::UninstallProgress>(&event)) {
    state.target_percent = static_cast<std::uint8_t>(std::clamp(p->percent, 0, 100));
    state.progress_text = std::move(p->text);
    return false;
  }
  // On success shown_percent jumps to 100 as well, skipping the animation; on failure the Error
  // screen can go back to back_screen, which was set when the flow started.
  if (auto* f = std::get_if<installer::InstallFinished>(&event)) {
    if (f->result) {
      state.target_percent = 100;
      state.shown_percent = 100;
      state.summary = std::move(*f->result);
      state.screen = SetupScreen::InstallDone;
    } else {
      state.error_text = f->result.error();
      state.screen = SetupScreen::Error;
    }
    return true;
  }
  // After the three checks above only UninstallFinished remains of the variant's four
  // alternatives, so std::get can't throw here.
  auto& finished = std::get<installer::UninstallFinished>(event);
  if (finished.result) {
    state.target_percent = 100;
    state.shown_percent = 100;
    state.screen = SetupScreen::Uninstalled;
  } else {
    state.error_text = finished.result.error();
    state.screen = SetupScreen::Error;
  }
  return true;
}

// Busy screens do nothing here, and hit_test never gives them a primary button anyway.
void click_primary(SetupWindowState& state, WindowHost& host) {
  switch (state.screen) {
    case SetupScreen::Welcome:
      start_install(state, host);
      host.repaint();
      break;
    case SetupScreen::InstallDone: {
      if (state.launch_after_install) {
        // Launches from the folder holding the launcher, e.g. a launcher_exe of a/b/launcher gives
        // a/b; without a summary or a parent path it falls back to install_dir.
        const bool has_parent = state.summary && state.summary->launcher_exe.has_parent_path();
        host.launch(has_parent ? state.summary->launcher_exe.parent_path() : state.install_dir);
      }
      host.close();
      break;
    }
    case SetupScreen::UninstallConfirm:
      start_uninstall(state, host);
      host.repaint();
      break;
    case SetupScreen::Uninstalled:
    case SetupScreen::Error: host.close(); break;
    case SetupScreen::Installing:
    case SetupScreen::Uninstalling: break;
  }
}

}  // namespace

// Order matters, e.g. (540, 20) lies in both kClose and kHeader and returns CloseButton; busy
// screens get nothing past the title bar, Uninstalled gets only the primary button, and only
// Welcome adds browse and the checkboxes.
HitId hit_test(SetupScreen screen, float x, float y) {
  if (kClose.contains(x, y)) return HitId::CloseButton;
  if (kMinimise.contains(x, y)) return HitId::MinimizeButton;
  if (kHeader.contains(x, y)) return HitId::DragArea;
  if (is_busy(screen)) return HitId::NoControl;
  if (screen == SetupScreen::Uninstalled) return kPrimary.contains(x, y) ? HitId::PrimaryButton : HitId::NoControl;
  if (screen == SetupScreen::Welcome) {
    if (kBrowse.contains(x, y)) return HitId::BrowseButton;
    if (kDesktopBox.contains(x, y)) return HitId::DesktopShortcutBox;
    if (kMenuBox.contains(x, y)) return HitId::StartMenuShortcutBox;
    if (kLaunchBox.contains(x, y)) return HitId::LaunchAfterInstallBox;
  }
  if (kPrimary.contains(x, y)) return HitId::PrimaryButton;
  if (kSecondary.contains(x, y)) return HitId::SecondaryButton;
  return HitId::NoControl;
}

bool may_close(const SetupWindowState& state) { return !is_busy(state.screen); }

// Runs hit_test on every move but reports only a change, so the caller repaints once per control
// entered or left.
bool handle_mouse_move(SetupWindowState& state, float x, float y) {
  const HitId hit = hit_test(state.screen, x, y);
  if (hit == state.hover) return false;
  state.hover = hit;
  return true;
}

void handle_click(SetupWindowState& state, HitId hit, WindowHost& host) {
  const bool on_welcome = state.screen == SetupScreen::Welcome;
  // While the chooser is open only dragging and minimising pass; every other click is dropped
  // until the chooser's callback clears picking_folder.
  if (state.picking_folder && hit != HitId::DragArea && hit != HitId::MinimizeButton) return;
  switch (hit) {
    case HitId::NoControl: break;
    case HitId::DragArea: host.begin_drag(); break;
    case HitId::MinimizeButton: host.minimise(); break;
    case HitId::CloseButton:
      if (may_close(state)) host.close();
      break;
    case HitId::BrowseButton:
      if (!on_welcome) break;
      state.picking_folder = true;
      // The callback runs later on the window's thread and captures state and host by reference,
      // so both must outlive the chooser; it clears picking_folder even on cancel, and on a choice
      // re-checks the new folder for an existing install.
      host.pick_folder(state.install_dir, [&state, &host](std::optional<fs::path> chosen) {
        state.picking_folder = false;
        if (!chosen) return;
        state.install_dir = *chosen;
        state.existing_install = host.has_existing_install(state.install_dir);
        host.repaint();
      });
      break;
    case HitId::DesktopShortcutBox:
    case HitId::StartMenuShortcutBox:
    case HitId::LaunchAfterInstallBox: {
      if (!on_welcome) break;
      // Binds a reference to the flag behind the clicked box, so one toggle serves all three.
      bool& box = hit == HitId::DesktopShortcutBox     ? state.desktop_shortcut
                  : hit == HitId::StartMenuShortcutBox ? state.start_menu_shortcut
                                                       : state.launch_after_install;
      box = !box;
      host.repaint();
      break;
    }
    case HitId::PrimaryButton: click_primary(state, host); break;
    case HitId::SecondaryButton:
      // From Error it returns to the screen the failed flow started from; on Welcome, InstallDone
      // and UninstallConfirm it closes; on other screens it does nothing.
      if (state.screen == SetupScreen::Error) {
        state.screen = state.back_screen;
        host.repaint();
      } else if (state.screen == SetupScreen::Welcome || state.screen == SetupScreen::InstallDone ||
                 state.screen == SetupScreen::UninstallConfirm) {
        host.close();
      }
      break;
  }
}

void start_install(SetupWindowState& state, WindowHost& host) {
  state.screen = SetupScreen::Installing;
  state.back_screen = SetupScreen::Welcome;
  // target and shown start equal, so the bar doesn't animate from a leftover value.
  state.target_percent = 4;
  state.shown_percent = 4.0f;
  state.step = 0;
  state.progress_text = "Kurulum başlatılıyor...";
  state.hover = HitId::NoControl;
  // The choices are copied now, so toggling state later can't reach the running worker.
  installer::InstallOptions options{state.install_dir, state.desktop_shortcut, state.start_menu_shortcut};
  // The init-captures run when the lambda is built, before run_worker, so the channel and timer
  // exist before the worker can send.
  host.run_worker([options = std::move(options), payload = state.payload, send = open_channel(state, host)] {
    installer::install_worker(options, payload, send);
  });
}

void start_uninstall(SetupWindowState& state, WindowHost& host) {
  state.screen = SetupScreen::Uninstalling;
  state.back_screen = SetupScreen::UninstallConfirm;
  state.target_percent = 10;
  state.shown_percent = 10.0f;
  state.progress_text = "Kaldırma işlemi başlatılıyor...";
  state.hover = HitId::NoControl;
  // Uninstall progress carries no step, so step keeps whatever value it had.
  host.run_worker([folder = state.install_dir, send = open_channel(state, host)] {
    installer::uninstall_worker(folder, send);
  });
}

void drain_worker_events(SetupWindowState& state, WindowHost& host) {
  if (!state.events) return;
  bool finished = false;
  while (std::optional<installer::WorkerEvent> event = take_one(*state.events)) finished = apply(state, *event) || finished;
  if (finished) {
    // Dropping the channel makes the worker's later sends return false.
    state.events.reset();
    host.stop_timer();
  }
}

void animation_step(SetupWindowState& state, WindowHost& host) {
  // Moves a quarter of the gap per tick and stops within 0.2, e.g. from 4 toward 100: 28, 46,
  // 59.5; the cutoff ends repaints for a gap that would only keep shrinking.
  const float d = static_cast<float>(state.target_percent) - state.shown_percent;
  if (std::fabs(d) <= 0.2f) return;
  state.shown_percent += 0.25f * d;
  host.repaint();
}

}  // namespace setup_ui
