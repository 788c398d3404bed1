// Launching and stopping the game.
#include "commands/channels.h"
#include "core/threads.h"
#include "launch/launch_pipeline.h"

namespace commands {

void launch_game(const AppBackend& backend, const Json& payload) {
  launch_pipeline::spawn_launch_game(payload, backend.rpc, backend.emit,
                                     make_window_visibility_callback(backend.window_action), backend.game);
}

// Stopping waits for the game's process to end, which must not hold up the window.
void kill_game(const AppBackend& backend, const Json&) {
  threads::start_detached("kill-game", [game = backend.game] { launch_pipeline::kill_running_game(game); });
}

}  // namespace commands
