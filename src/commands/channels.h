// The channel table behind AppBackend, generated from page_channels.table: each row names its
// channel, its session guard and the command that serves it. The commands are plain functions in
// the family files of their channels (page_channel_commands.h declares them); a guard runs before
// its command and answers in its place when the session does not pass.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "commands/app_backend.h"
#include "commands/invoke_args.h"
#include "commands/session_guards.h"
#include "page_channel_commands.h"

namespace commands {

using SendCommand = void (*)(const AppBackend& backend, const Json& payload);
using InvokeCommand = Json (*)(const AppBackend& backend, const InvokeArgs& args);

struct InvokeChannel {
  InvokeCommand command;
  std::optional<ChannelGuard> guard;
};

struct ChannelTable {
  std::map<std::string, SendCommand, std::less<>> sends;
  std::map<std::string, InvokeChannel, std::less<>> invokes;
};

const ChannelTable& channel_table();

// The window buttons, drag areas and ready report: one window command each, for the UI thread.
template <WindowAction action>
void window_command(const AppBackend& backend, const Json&) {
  backend.window_action(action);
}

// {"success": true}, or {"success": false, "<key>": the failure}.
Json status_answer(const Status& status, std::string_view error_key = "error");

}  // namespace commands
