/*
 * Drives the setup window's screen logic through a recording fake host and checks the results: hit
 * regions per screen, what each click asks of the window, hover and progress animation, percent
 * and path formatting, and how worker events reach the state. Each test builds a fresh
 * SetupWindowState from welcome_state and passes it with a FakeHost to free functions in setup_ui,
 * which change the state and call back into the host. Because the fake runs workers synchronously
 * and can hold a folder choice open, whole install and browse flows play out in one thread. The
 * last test paints every screen off-screen and compares each picture with a stored reference.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/image.h"
#include "setup_ui.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using setup_ui::HitId;
using setup_ui::SetupScreen;
using setup_ui::SetupWindowState;

// Records what the screens asked of the window; workers run at once on the caller's thread.
class FakeHost : public setup_ui::WindowHost {
 public:
  void repaint() override { calls.push_back("repaint"); }
  void minimise() override { calls.push_back("minimise"); }
  void begin_drag() override { calls.push_back("drag"); }
  void close() override { calls.push_back("close"); }
  void start_timer() override { calls.push_back("start_timer"); }
  void stop_timer() override { calls.push_back("stop_timer"); }
  // The returned callback only counts calls, so a test can tell that a worker signalled the window
  // without any event loop running.
  std::function<void()> waker() override {
    return [this] { ++wakes; };
  }
  // With run_workers false the body is dropped, so a flow starts but its worker never posts, and
  // the test fills the event queue itself.
  void run_worker(std::function<void()> body) override {
    calls.push_back("worker");
    if (run_workers) body();
  }
  // Answers at once unless told to hold the answer back (the chooser still open).
  void pick_folder(const fs::path&, std::function<void(std::optional<fs::path>)> chosen) override {
    calls.push_back("pick_folder");
    // A held callback is kept in pending and must be called by the test later, which stands in for
    // the user closing the chooser.
    if (hold_answer) pending = std::move(chosen);
    else chosen(picked);
  }
  // Only a folder equal to existing counts as installed, so an empty existing path matches nothing
  // a test picks.
  bool has_existing_install(const fs::path& folder) override { return folder == existing; }
  void launch(const fs::path& folder) override { launched.push_back(folder); }

  // Names of host calls in the order the code under test made them, compared whole in several
  // tests.
  std::vector<std::string> calls;
  std::vector<fs::path> launched;
  // Left empty, the chooser answers with no folder, which is how a test simulates a cancelled
  // browse.
  std::optional<fs::path> picked;
  fs::path existing;
  int wakes = 0;
  bool run_workers = true;
  bool hold_answer = false;
  // Filled only while hold_answer is set; calling it resolves the open chooser.
  std::function<void(std::optional<fs::path>)> pending;

  bool called(const std::string& name) const { return std::find(calls.begin(), calls.end(), name) != calls.end(); }
};

// The images are read and the canvas is built once per test run through function-local statics,
// then shared by every state that copies it.
const canvas::Canvas& real_canvas() {
  static const std::string background = testkit::read_file(fs::path(ZARNO_SOURCE_DIR) / "ui/bg.png");
  static const std::string logo = testkit::read_file(fs::path(ZARNO_SOURCE_DIR) / "ui/logo.png");
  static const canvas::Canvas c = canvas::Canvas::create(1, {background, logo});
  return c;
}

// Starts on the default screen with a fixed folder and size label; tests change only the fields
// they check.
SetupWindowState welcome_state() {
  SetupWindowState s;
  s.canvas = real_canvas();
  s.install_dir = "/home/oyuncu/.local/share/Zarno Launcher";
  s.size_label = "~11 MB";
  return s;
}

// How far a drawn screen is from its reference picture: pixels off by more than a shade of
// anti-aliasing, and the mean difference of all channels.
struct PictureDifference {
  std::size_t pixels_off = 0;
  double mean = 0;
};

// Only the first three bytes of each 4-byte pixel are compared, so alpha is ignored. The caller
// checks that both pictures have the same width and height first, because the loop reads b at a's
// indices.
PictureDifference difference(const image::Rgba& a, const image::Rgba& b) {
  PictureDifference d;
  std::uint64_t total = 0;
  for (std::size_t i = 0; i + 3 < a.pixels.size(); i += 4) {
    int largest = 0;
    for (std::size_t c = 0; c < 3; ++c) {
      const int off = std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c]));
      total += static_cast<std::uint64_t>(off);
      largest = std::max(largest, off);
    }
    // A pixel counts as off only when some channel moves by more than 40, so small anti-aliasing
    // shifts add to the mean without counting as off.
    if (largest > 40) ++d.pixels_off;
  }
  // Divides by the number of colour channels: for 580 by 440 pixels that is 580 * 440 * 3, and an
  // empty picture gives a mean of 0 instead of dividing by zero.
  d.mean = a.pixels.empty() ? 0 : static_cast<double>(total) / static_cast<double>(a.pixels.size() / 4 * 3);
  return d;
}

TEST(SetupScreens, HitTable) {
  struct Case {
    SetupScreen screen;
    float x, y;
    HitId expected;
  };
  // Points sit on and just outside control edges, and the same spot can mean different things on
  // different screens, such as 454,239, which is Browse only on Welcome.
  const Case cases[] = {
      {SetupScreen::Welcome, 534, 12, HitId::CloseButton},  // close wins over the header band
      {SetupScreen::Welcome, 564, 38, HitId::CloseButton},
      {SetupScreen::Welcome, 498, 12, HitId::MinimizeButton},
      {SetupScreen::Welcome, 531, 20, HitId::DragArea},
      {SetupScreen::Welcome, 0, 48, HitId::DragArea},
      {SetupScreen::Installing, 534, 12, HitId::CloseButton},
      {SetupScreen::Installing, 400, 400, HitId::NoControl},
      {SetupScreen::Uninstalling, 40, 300, HitId::NoControl},
      {SetupScreen::Welcome, 454, 239, HitId::BrowseButton},
      {SetupScreen::Welcome, 538, 271, HitId::BrowseButton},
      {SetupScreen::Welcome, 32, 296, HitId::DesktopShortcutBox},
      {SetupScreen::Welcome, 543, 322, HitId::StartMenuShortcutBox},
      {SetupScreen::Welcome, 412, 352, HitId::LaunchAfterInstallBox},
      {SetupScreen::Welcome, 398, 380, HitId::PrimaryButton},
      {SetupScreen::Welcome, 388, 416, HitId::SecondaryButton},
      {SetupScreen::Welcome, 390, 400, HitId::NoControl},
      {SetupScreen::InstallDone, 552, 416, HitId::PrimaryButton},
      {SetupScreen::InstallDone, 454, 239, HitId::NoControl},  // no browse button there
      {SetupScreen::UninstallConfirm, 304, 380, HitId::SecondaryButton},
      {SetupScreen::Uninstalled, 400, 400, HitId::PrimaryButton},
      {SetupScreen::Uninstalled, 320, 400, HitId::NoControl},
      {SetupScreen::Error, 320, 400, HitId::SecondaryButton},
      {SetupScreen::Error, 500, 400, HitId::PrimaryButton},
  };
  // The screen and point are printed so a failing row can be found in the table.
  for (const Case& c : cases)
    EXPECT_EQ(setup_ui::hit_test(c.screen, c.x, c.y), c.expected)
        << static_cast<int>(c.screen) << " at " << c.x << "," << c.y;
}

TEST(SetupScreens, ClickEffects) {
  struct Case {
    SetupScreen screen;
    HitId hit;
    std::string expected;  // the host call, "" for none
  };
  // An empty expected string means the click must make no host call at all, as for Close while a
  // flow runs.
  const Case cases[] = {
      {SetupScreen::Welcome, HitId::DragArea, "drag"},       {SetupScreen::Installing, HitId::DragArea, "drag"},
      {SetupScreen::Installing, HitId::MinimizeButton, "minimise"},
      {SetupScreen::Installing, HitId::CloseButton, ""},     {SetupScreen::Uninstalling, HitId::CloseButton, ""},
      {SetupScreen::Welcome, HitId::CloseButton, "close"},   {SetupScreen::Error, HitId::CloseButton, "close"},
      {SetupScreen::Welcome, HitId::SecondaryButton, "close"},
      {SetupScreen::UninstallConfirm, HitId::SecondaryButton, "close"},
      {SetupScreen::Uninstalled, HitId::PrimaryButton, "close"}, {SetupScreen::Error, HitId::PrimaryButton, "close"},
      {SetupScreen::Installing, HitId::PrimaryButton, ""},   {SetupScreen::Welcome, HitId::NoControl, ""},
  };
  // Each case gets a fresh state and host, so calls from one case cannot leak into the next.
  for (const Case& c : cases) {
    SetupWindowState s = welcome_state();
    s.screen = c.screen;
    FakeHost host;
    setup_ui::handle_click(s, c.hit, host);
    if (c.expected.empty()) {
      EXPECT_TRUE(host.calls.empty()) << static_cast<int>(c.screen) << "/" << static_cast<int>(c.hit);
    } else {
      EXPECT_EQ(host.calls, std::vector<std::string>{c.expected})
          << static_cast<int>(c.screen) << "/" << static_cast<int>(c.hit);
    }
  }
}

TEST(SetupScreens, ClosingIsRefusedOnlyWhileAFlowRuns) {
  // Walks the screen enum as the values 0 to 6 and expects closing to be refused on the two
  // running-flow screens only.
  for (int screen = 0; screen <= 6; ++screen) {
    SetupWindowState s;
    s.screen = static_cast<SetupScreen>(screen);
    const bool busy = s.screen == SetupScreen::Installing || s.screen == SetupScreen::Uninstalling;
    EXPECT_EQ(setup_ui::may_close(s), !busy) << screen;
  }
}

TEST(SetupScreens, OptionBoxesFlipAndBrowseRechecksTheFolder) {
  SetupWindowState s = welcome_state();
  FakeHost host;
  // The three option boxes start ticked in welcome_state, so a single click on each must leave
  // each one unticked.
  setup_ui::handle_click(s, HitId::DesktopShortcutBox, host);
  setup_ui::handle_click(s, HitId::StartMenuShortcutBox, host);
  setup_ui::handle_click(s, HitId::LaunchAfterInstallBox, host);
  EXPECT_FALSE(s.desktop_shortcut);
  EXPECT_FALSE(s.start_menu_shortcut);
  EXPECT_FALSE(s.launch_after_install);
  setup_ui::handle_click(s, HitId::BrowseButton, host);  // cancelled: nothing changes
  EXPECT_EQ(s.install_dir, "/home/oyuncu/.local/share/Zarno Launcher");
  // Setting existing to the picked folder makes the host report an install there, so the state
  // must set existing_install when it takes the new folder.
  host.picked = host.existing = "/opt/oyunlar/zarno";
  setup_ui::handle_click(s, HitId::BrowseButton, host);
  EXPECT_EQ(s.install_dir, "/opt/oyunlar/zarno");
  EXPECT_TRUE(s.existing_install);
  // A folder with no install must clear the flag again, so the check reruns on every pick and is
  // not set only once.
  host.picked = "/opt/bos";
  setup_ui::handle_click(s, HitId::BrowseButton, host);
  EXPECT_FALSE(s.existing_install);
}

TEST(SetupScreens, WhileTheChooserIsOpenOnlyMovingAndMinimisingWork) {
  SetupWindowState s = welcome_state();
  FakeHost host;
  // Holding the answer keeps the chooser open until the test calls pending.
  host.hold_answer = true;
  setup_ui::handle_click(s, HitId::BrowseButton, host);
  ASSERT_TRUE(s.picking_folder);
  // None of these clicks may reach the host or change the state while picking_folder is set; the
  // recorded calls and the still-ticked box show that.
  for (HitId hit : {HitId::BrowseButton, HitId::PrimaryButton, HitId::SecondaryButton, HitId::CloseButton,
                    HitId::DesktopShortcutBox}) {
    setup_ui::handle_click(s, hit, host);
  }
  EXPECT_EQ(host.calls, std::vector<std::string>{"pick_folder"});
  EXPECT_EQ(s.screen, SetupScreen::Welcome);
  EXPECT_TRUE(s.desktop_shortcut);
  // Dragging and minimising stay available with the chooser open.
  setup_ui::handle_click(s, HitId::DragArea, host);
  setup_ui::handle_click(s, HitId::MinimizeButton, host);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"pick_folder", "drag", "minimise"}));

  host.existing = "/opt/oyunlar/zarno";
  // Delivering the answer late must still update the folder, recheck it for an install, clear
  // picking_folder and ask for a repaint.
  host.pending(fs::path("/opt/oyunlar/zarno"));
  EXPECT_FALSE(s.picking_folder);
  EXPECT_EQ(s.install_dir, "/opt/oyunlar/zarno");
  EXPECT_TRUE(s.existing_install);
  EXPECT_TRUE(host.called("repaint"));
  // With the chooser closed, Primary starts the install again, so the block was tied to
  // picking_folder alone.
  setup_ui::handle_click(s, HitId::PrimaryButton, host);  // the window answers again
  EXPECT_EQ(s.screen, SetupScreen::Installing);
}

TEST(SetupScreens, FinishButtonLaunchesOnlyWhenTicked) {
  for (bool ticked : {true, false}) {
    SetupWindowState s = welcome_state();
    s.screen = SetupScreen::InstallDone;
    s.launch_after_install = ticked;
    // The summary gives the folder that is passed to launch; a ticked box must launch /opt/z, and
    // either way the window closes.
    s.summary = installer::InstallSummary{"/opt/z", "/opt/z/zarno-launcher", std::nullopt, std::nullopt};
    FakeHost host;
    setup_ui::handle_click(s, HitId::PrimaryButton, host);
    EXPECT_EQ(host.launched, ticked ? std::vector<fs::path>{"/opt/z"} : std::vector<fs::path>{});
    EXPECT_TRUE(host.called("close"));
  }
}

// handle_mouse_move returns true only when the hovered control changes: 400,390 enters Primary,
// 410,400 stays on it, and 200,200 leaves it.
TEST(SetupScreens, HoverRepaintsOnlyWhenTheControlChanges) {
  SetupWindowState s = welcome_state();
  EXPECT_TRUE(setup_ui::handle_mouse_move(s, 400, 390));
  EXPECT_EQ(s.hover, HitId::PrimaryButton);
  EXPECT_FALSE(setup_ui::handle_mouse_move(s, 410, 400));
  EXPECT_TRUE(setup_ui::handle_mouse_move(s, 200, 200));
  EXPECT_EQ(s.hover, HitId::NoControl);
}

TEST(SetupScreens, AnimationApproachesTheTargetByQuarters) {
  SetupWindowState s = welcome_state();
  s.shown_percent = 4;
  s.target_percent = 28;
  FakeHost host;
  // Each step moves a quarter of the remaining gap: 4 + (28 - 4) / 4 = 10, then 10 + 18 / 4 =
  // 14.5, then 14.5 + 13.5 / 4 = 17.875.
  for (float expected : {10.0f, 14.5f, 17.875f}) {
    setup_ui::animation_step(s, host);
    EXPECT_FLOAT_EQ(s.shown_percent, expected);
  }
  // After 43 steps the gap would be far below 0.2, so a shown value still between 0 and 0.2 under
  // 28 means the animation stopped moving without jumping to the target.
  for (int i = 0; i < 40; ++i) setup_ui::animation_step(s, host);
  const float settled = s.shown_percent;
  EXPECT_LE(28 - settled, 0.2f);
  EXPECT_GT(28 - settled, 0.0f);  // never snapped
  // Once settled, a further step must change nothing and make no host call, such as a repaint.
  host.calls.clear();
  setup_ui::animation_step(s, host);
  EXPECT_EQ(s.shown_percent, settled);
  EXPECT_TRUE(host.calls.empty());
}

// Rounds to the nearest whole percent, with halves going up (99.5 gives 100), and anything below
// zero gives 0.
TEST(SetupScreens, PercentNumberAndRounding) {
  EXPECT_EQ(setup_ui::percent_number(99.5f), 100);
  EXPECT_EQ(setup_ui::percent_number(0.4f), 0);
  EXPECT_EQ(setup_ui::percent_number(17.875f), 18);
  EXPECT_EQ(setup_ui::percent_number(-3), 0);
}

TEST(SetupScreens, ShortenPathTable) {
  // "/home/oyuncu/" is 13 bytes, so 47 more make 60 and 39 more make 52, exactly the limit of the
  // third case.
  const std::string sixty = "/home/oyuncu/" + std::string(47, 'a');
  ASSERT_EQ(sixty.size(), 60u);
  const std::string fifty_two = "/home/oyuncu/" + std::string(39, 'b');
  std::string turkish = "/home/şükrü/", turkish_tail;  // 62 characters, more bytes
  for (int i = 0; i < 50; ++i) turkish += "ı";
  for (int i = 0; i < 39; ++i) turkish_tail += "ı";
  struct Case {
    std::string path;
    std::size_t max;
    std::string expected;
  };
  // Each cut keeps head + 3 dots + tail equal to the limit: 52 keeps 10 + 3 + 39, 46 keeps 10 + 3
  // + 33, and 12 keeps 4 + 3 + 5. The last case counts characters and not bytes, so the head is
  // the first 10 characters of the path.
  const Case cases[] = {
      {sixty, 52, sixty.substr(0, 10) + "..." + sixty.substr(60 - 39)},
      {sixty, 46, sixty.substr(0, 10) + "..." + sixty.substr(60 - 33)},
      {fifty_two, 52, fifty_two},
      {sixty, 11, sixty},  // below 12 nothing is cut
      {sixty, 12, sixty.substr(0, 4) + "..." + sixty.substr(60 - 5)},
      {turkish, 52, "/home/şükr..." + turkish_tail},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(setup_ui::shorten_path(c.path, c.max), c.expected) << c.path << " / " << c.max;
  }
  // Bytes that are not text are replaced, never split further.
  EXPECT_EQ(setup_ui::shorten_path(fs::path(std::string("/tmp/\xff")), 52), "/tmp/\xEF\xBF\xBD");
}

TEST(SetupScreens, DrainAppliesAllEventsInOrderAndStopsAfterTheFinish) {
  SetupWindowState s = welcome_state();
  FakeHost host;
  // Without workers running, the queue holds only what the test pushes, so each drain sees a known
  // set of events.
  host.run_workers = false;
  setup_ui::start_install(s, host);
  EXPECT_EQ(s.screen, SetupScreen::Installing);
  EXPECT_EQ(s.progress_text, "Kurulum başlatılıyor...");
  EXPECT_EQ(s.shown_percent, 4);
  ASSERT_TRUE(s.events);
  {
    // The queue is shared with a worker thread, so it is filled only under its lock, as a worker
    // would fill it.
    std::lock_guard guard(s.events->lock);
    s.events->queue.push_back(installer::InstallProgress{"bir", 1, 14});
    s.events->queue.push_back(installer::InstallProgress{"iki", 2, 28});
  }
  // Both progress events are applied in one drain, in order, so the text, step and target end at
  // the second one.
  setup_ui::drain_worker_events(s, host);
  EXPECT_EQ(s.progress_text, "iki");
  EXPECT_EQ(s.step, 2u);
  EXPECT_EQ(s.target_percent, 28);
  // The channel stays open after progress; only a finish may release it.
  EXPECT_TRUE(s.events);
  {
    std::lock_guard guard(s.events->lock);
    s.events->queue.push_back(installer::InstallFinished{installer::InstallSummary{"/opt/z", "/opt/z/zarno-launcher",
                                                                                    std::nullopt, std::nullopt}});
  }
  // A finish moves to the done screen, shows the bar full, drops the channel and stops the
  // animation timer.
  setup_ui::drain_worker_events(s, host);
  EXPECT_EQ(s.screen, SetupScreen::InstallDone);
  EXPECT_EQ(s.shown_percent, 100);
  EXPECT_FALSE(s.events);
  EXPECT_TRUE(host.called("stop_timer"));
}

TEST(SetupScreens, FailedFlowShowsItsErrorAndGoesBack) {
  SetupWindowState s = welcome_state();
  // A relative folder makes the worker fail at once, and with run_workers true the failure is
  // posted during the click.
  s.install_dir = "goreli/klasor";  // refused by the install flow before it touches anything
  FakeHost host;
  setup_ui::handle_click(s, HitId::PrimaryButton, host);
  // The worker must wake the window after posting, or the drain that follows would have nothing to
  // answer.
  EXPECT_GT(host.wakes, 0);
  setup_ui::drain_worker_events(s, host);
  EXPECT_EQ(s.screen, SetupScreen::Error);
  EXPECT_FALSE(s.error_text.empty());
  // A failed flow leaves no summary, so the done screen cannot show results from it.
  EXPECT_FALSE(s.summary);
  setup_ui::handle_click(s, HitId::SecondaryButton, host);
  EXPECT_EQ(s.screen, SetupScreen::Welcome);
  EXPECT_EQ(s.install_dir, "goreli/klasor");
  // A second start after going back resets the progress text and the bar to the values of a fresh
  // install.
  setup_ui::handle_click(s, HitId::PrimaryButton, host);
  EXPECT_EQ(s.progress_text, "Kurulum başlatılıyor...");
  EXPECT_EQ(s.shown_percent, 4);
}

TEST(SetupScreens, SendsFailOnceTheWindowDroppedTheChannel) {
  SetupWindowState s = welcome_state();
  s.screen = SetupScreen::UninstallConfirm;
  FakeHost host;
  // The worker body is never run, so the state's pointer is the only owner of the channel once the
  // start returns.
  host.run_workers = false;
  setup_ui::start_uninstall(s, host);
  EXPECT_EQ(s.screen, SetupScreen::Uninstalling);
  EXPECT_EQ(s.shown_percent, 10);
  const std::weak_ptr<setup_ui::EventChannel> channel = s.events;
  // Dropping the state's pointer must free the channel, so no hidden owner outlives the window.
  s.events.reset();
  EXPECT_TRUE(channel.expired());
}

// Every screen drawn off-screen, kept as a picture of the tour and compared with its reference in
// tests/fixtures/setup-screens (scripts/update-setup-screens copies the tour's pictures there).
TEST(SetupScreens, TourOfTheSevenScreens) {
  // References come from the source tree, while the drawn pictures go to the build tree so they
  // can be compared or copied back.
  const fs::path references = fs::path(ZARNO_SOURCE_DIR) / "tests/fixtures/setup-screens";
  const fs::path tour = fs::path(ZARNO_BINARY_DIR) / "setup-tour";
  fs::create_directories(tour);
  struct Shot {
    const char* name;
    void (*prepare)(SetupWindowState&);
  };
  // Each shot starts from welcome_state and changes only what its screen needs, so the same canvas
  // and folder back every picture.
  const Shot shots[] = {
      {"0-welcome", [](SetupWindowState& s) { s.hover = HitId::PrimaryButton; }},
      {"0-welcome-update",
       [](SetupWindowState& s) {
         s.existing_install = true;
         s.webview_present = true;
         s.desktop_shortcut = false;
         // A long folder with non-ASCII letters exercises path shortening and the drawing of
         // accented glyphs on the update variant.
         s.install_dir = "/home/oyuncu/çok/uzun/bir/klasör/yolu/burada/duruyor/Zarno Launcher";
       }},
      {"1-installing",
       [](SetupWindowState& s) {
         s.screen = SetupScreen::Installing;
         s.step = 2;
         s.shown_percent = 42;
         s.progress_text = "Zarno Launcher dosyalari cikariliyor...";
       }},
      {"2-install-done",
       [](SetupWindowState& s) {
         s.screen = SetupScreen::InstallDone;
         s.summary = installer::InstallSummary{s.install_dir, s.install_dir / "zarno-launcher", std::nullopt,
                                               std::nullopt};
       }},
      {"3-uninstall-confirm", [](SetupWindowState& s) { s.screen = SetupScreen::UninstallConfirm; }},
      {"4-uninstalling",
       [](SetupWindowState& s) {
         s.screen = SetupScreen::Uninstalling;
         s.shown_percent = 60;
         s.progress_text = "Uygulama dosyalari siliniyor...";
       }},
      {"5-uninstalled", [](SetupWindowState& s) { s.screen = SetupScreen::Uninstalled; }},
      {"6-error",
       [](SetupWindowState& s) {
         s.screen = SetupScreen::Error;
         s.error_text = "Dosya silinemedi (/home/oyuncu/.local/share/Zarno Launcher/" + std::string(90, 'x') +
                        "): Permission denied";
       }},
  };
  for (const Shot& shot : shots) {
    SetupWindowState s = welcome_state();
    shot.prepare(s);
    const canvas::PaintFrame frame = setup_ui::paint_screen(s);
    // The frame is 580 by 440 pixels at four bytes each; any other size means the layout changed.
    ASSERT_EQ(frame.pixels.size(), 580u * 440 * 4);
    const image::Rgba drawn = canvas::to_rgba(frame);
    Result<std::string> png = image::encode_png(drawn);
    // The picture is written before it is compared, so a failing screen can be looked at and
    // copied as the new reference.
    ASSERT_TRUE(png) << shot.name;
    const std::string file = std::string(shot.name) + ".png";
    testkit::write_file(tour / file, *png);

    // Every screen is drawn and kept even when one differs: the refresh script takes them all.
    Result<image::Rgba> reference = fs::exists(references / file)
                                        ? image::decode_png(testkit::read_file(references / file))
                                        : Result<image::Rgba>(fail("no reference picture"));
    // A missing, unreadable or differently sized reference fails this shot but goes on to the
    // next, since difference needs equal sizes.
    if (!reference || reference->width != drawn.width || reference->height != drawn.height) {
      ADD_FAILURE() << file << ": no reference picture of this size; see scripts/update-setup-screens";
      continue;
    }
    // Another font renderer's anti-aliasing shades glyph edges a little; a changed letter (even a
    // cedilla), shape or colour changes pixels by far more.
    const PictureDifference d = difference(drawn, *reference);
    // Allows at most two clearly changed pixels and a mean shift of 0.25 per channel.
    EXPECT_LE(d.pixels_off, 2u) << file << " differs from its reference (" << tour / file << ")";
    EXPECT_LE(d.mean, 0.25) << file;
  }
}

}  // namespace
