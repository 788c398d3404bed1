#include "commands/app_backend.h"

#include "commands/channels.h"
#include "core/config.h"

namespace ipc_handlers {

namespace {

const ChannelTable& channel_table() {
  static const ChannelTable table = [] {
    ChannelTable t;
    add_window_channels(t);
    add_launch_channels(t);
    return t;
  }();
  return table;
}

}  // namespace

void AppBackend::handle_send(const std::string& channel, const Json& payload) const {
  const auto& sends = channel_table().sends;
  auto found = sends.find(channel);
  if (found == sends.end()) {
    config::log_info("[IPC] Unhandled send channel: " + channel);
    return;
  }
  found->second(*this, payload);
}

Json AppBackend::handle_invoke(const std::string& channel, const Json& args) const {
  const auto& invokes = channel_table().invokes;
  auto found = invokes.find(channel);
  if (found == invokes.end()) {
    config::log_info("[IPC] Unhandled invoke channel: " + channel);
    return nullptr;
  }
  return found->second(*this, args);
}

WindowVisibilityCallback make_window_visibility_callback(WindowActionCallback window_action) {
  return [window_action = std::move(window_action)](bool visible) {
    window_action(visible ? WindowAction::Show : WindowAction::Hide);
  };
}

}  // namespace ipc_handlers
