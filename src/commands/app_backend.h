// The command back end of the page's channels: fire-and-forget sends and request/response invokes.
#pragma once

#include <memory>
#include <string>

#include "common/json.h"
#include "core/app_types.h"
#include "services/discord_rpc.h"

namespace commands {

// Built once at start-up and never changed; shared by the page-message handler and every invoke worker.
struct AppBackend {
  DiscordRpcHandle rpc;
  EventEmitter emit;
  WindowActionCallback window_action;
  RunningGameSlot game;

  // One fire-and-forget channel, on the UI thread; long work runs on threads of its own.
  void handle_send(const std::string& channel, const Json& payload) const;
  // One request/response channel, on an invoke worker; failures travel inside the answer.
  Json handle_invoke(const std::string& channel, const Json& args) const;
};

using SharedAppBackend = std::shared_ptr<const AppBackend>;

// false hides the window, true shows it; safe from any thread.
WindowVisibilityCallback make_window_visibility_callback(WindowActionCallback window_action);

}  // namespace commands
