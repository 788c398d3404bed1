// The channel table behind AppBackend; each family of channels adds its rows in its own file.
// An invoke row reads its arguments with InvokeArgs and calls the command that serves it; the
// session guard of a row comes from the guard table (session_guards.h) and runs before the row.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "commands/app_backend.h"
#include "commands/invoke_args.h"

namespace commands {

using SendHandler = std::function<void(const AppBackend&, const Json& payload)>;
using InvokeHandler = std::function<Json(const AppBackend&, const InvokeArgs& args)>;

struct ChannelTable {
  std::map<std::string, SendHandler, std::less<>> sends;
  std::map<std::string, InvokeHandler, std::less<>> invokes;
};

const ChannelTable& channel_table();

// Families of channels.
void add_window_channels(ChannelTable& table);
void add_launch_channels(ChannelTable& table);
void add_desktop_channels(ChannelTable& table);
void add_account_channels(ChannelTable& table);
void add_web_channels(ChannelTable& table);
void add_java_channels(ChannelTable& table);
void add_mods_channels(ChannelTable& table);
void add_assets_channels(ChannelTable& table);
void add_files_channels(ChannelTable& table);
void add_system_channels(ChannelTable& table);
void add_social_channels(ChannelTable& table);

// {"success": true}, or {"success": false, "<key>": the failure}.
Json status_answer(const Status& status, std::string_view error_key = "error");

}  // namespace commands
