// The three watchers of a running game: two output readers and the exit poller.
#pragma once

#include <memory>

#include "core/app_types.h"
#include "launch/game_events.h"

namespace game_process {

// The shared child handle: the exit poller, the launch thread and the running-game slot hold it.
using GameHandle = std::shared_ptr<GameProcess>;

// Starts the stdout reader, the stderr reader ("[ERR] " lines) and the exit poller; none is joined.
// The poller reports Exit only after both readers reached the end of their pipes, so the last
// lines (often the crash) arrive before it.
void start_game_watch(GameHandle handle, std::unique_ptr<platform::PipeReader> out,
                      std::unique_ptr<platform::PipeReader> err, GameEventSender sender);

// Ends the game's process group and reaps it, leaving the handle empty; the poller then reports
// an Exit without code. Takes only the handle's own lock.
void kill_game(GameProcess& game);

}  // namespace game_process
