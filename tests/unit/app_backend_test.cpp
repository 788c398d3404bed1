/*
 * Checks AppBackend's routing of channels. The window channels, sent or invoked, turn into
 * WindowAction values passed to the callback the backend was built with. Unknown channels are
 * logged and answered with null. make_window_visibility_callback maps false to Hide and true to
 * Show. backend_recording builds each backend with a recording action callback and a do-nothing
 * callback for its other hook.
 */
#include <gtest/gtest.h>

#include <vector>

#include "commands/app_backend.h"
#include "core/config.h"
#include "core/debug_log.h"
#include "support/test_support.h"

namespace {

struct Recorded {
  std::vector<WindowAction> actions;
};

// The lambda captures recorded by reference, so recorded has to outlive the backend it is given
// to.
commands::AppBackend backend_recording(Recorded& recorded) {
  return commands::AppBackend{DiscordRpcHandle::start(), [](const std::string&, const Json&) {},
                                  [&recorded](WindowAction a) { recorded.actions.push_back(a); },
                                  make_running_game_slot()};
}

TEST(AppBackend, WindowChannelsBecomeWindowActions) {
  Recorded recorded;
  auto backend = backend_recording(recorded);
  // The channels are sent in the same order as the actions expected below, since the comparison is
  // of ordered vectors.
  for (const char* channel : {"close-app", "minimize-app", "maximize-app", "drag-window", "open-devtools", "app-ready"}) {
    backend.handle_send(channel, nullptr);
  }
  EXPECT_EQ(recorded.actions,
            (std::vector<WindowAction>{WindowAction::Close, WindowAction::Minimize, WindowAction::ToggleMaximize,
                                       WindowAction::StartDrag, WindowAction::OpenDevtools, WindowAction::AppReady}));
  recorded.actions.clear();
  // Invoked rather than sent, open-devtools both records the action and answers {"success": true}.
  EXPECT_EQ(backend.handle_invoke("open-devtools", Json::array()), (Json{{"success", true}}));
  EXPECT_EQ(recorded.actions, std::vector<WindowAction>{WindowAction::OpenDevtools});
}

TEST(AppBackend, UnknownChannelsAreLoggedAndAnsweredWithNull) {
  // ScopedHome points HOME, APPDATA and USERPROFILE at a fresh temporary folder for the rest of
  // the test, before the backend writes anything to the log.
  testkit::ScopedHome home;
  Recorded recorded;
  auto backend = backend_recording(recorded);
  backend.handle_send("no-such-send", Json{{"a", 1}});
  EXPECT_TRUE(backend.handle_invoke("no-such-invoke", Json::array({1})).is_null());
  EXPECT_TRUE(recorded.actions.empty());
  std::string log = testkit::read_file(debug_log::path());
  // Matching from "] " skips whatever prefix comes before the bracket, and the trailing newline
  // checks that the line ends right after the channel name.
  EXPECT_NE(log.find("] [IPC] Unhandled send channel: no-such-send\n"), std::string::npos) << log;
  EXPECT_NE(log.find("] [IPC] Unhandled invoke channel: no-such-invoke\n"), std::string::npos) << log;
}

TEST(AppBackend, VisibilityCallbackShowsAndHides) {
  std::vector<WindowAction> actions;
  auto visibility = commands::make_window_visibility_callback([&](WindowAction a) { actions.push_back(a); });
  visibility(false);
  visibility(true);
  EXPECT_EQ(actions, (std::vector<WindowAction>{WindowAction::Hide, WindowAction::Show}));
}

}  // namespace
