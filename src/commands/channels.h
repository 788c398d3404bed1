// The channel table behind AppBackend; each family of channels adds its entries in its own file.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "commands/app_backend.h"

namespace ipc_handlers {

using SendHandler = std::function<void(const AppBackend&, const Json& payload)>;
using InvokeHandler = std::function<Json(const AppBackend&, const Json& args)>;

struct ChannelTable {
  std::map<std::string, SendHandler, std::less<>> sends;
  std::map<std::string, InvokeHandler, std::less<>> invokes;
};

// Families of channels.
void add_window_channels(ChannelTable& table);
void add_launch_channels(ChannelTable& table);

}  // namespace ipc_handlers
