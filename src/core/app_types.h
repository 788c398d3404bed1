// Values shared by start-up, the page bridge, the launch pipeline and the local API server.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "common/json.h"
#include "platform/process.h"

// One window command, applied only on the UI thread.
enum class WindowAction : std::uint8_t {
  Hide = 0,
  Show = 1,
  Close = 2,
  Minimize = 3,
  ToggleMaximize = 4,
  StartDrag = 5,
  OpenDevtools = 6,
  AppReady = 7,
};

// Pushes an event (name, payload) to the page; safe to call from any thread.
using EventEmitter = std::function<void(const std::string& event, const Json& payload)>;
// Posts a window command to the UI thread; safe to call from any thread.
using WindowActionCallback = std::function<void(WindowAction)>;
// true shows the window, false hides it.
using WindowVisibilityCallback = std::function<void(bool)>;

// The running game's process record. Lock order: the slot before the record.
struct GameProcess {
  std::mutex mutex;
  int pid = 0;
  std::unique_ptr<platform::ChildProcess> child;  // empty once the game was killed or reaped
};

struct RunningGameSlotState {
  std::mutex mutex;
  std::shared_ptr<GameProcess> game;  // empty when no game runs
};

using RunningGameSlot = std::shared_ptr<RunningGameSlotState>;

inline RunningGameSlot make_running_game_slot() { return std::make_shared<RunningGameSlotState>(); }
