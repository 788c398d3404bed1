// The host side of the page bridge: page messages, answers and events as scripts, invoke workers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "commands/app_backend.h"
#include "common/json.h"
#include "common/result.h"
#include "app/ui_loop.h"

namespace webview_bridge {

struct SendMessage {
  std::string channel;
  Json payload;  // null when the page sent none
};

struct InvokeMessage {
  std::uint64_t id = 0;
  std::string channel;
  Json args = Json::array();
};

using IncomingIpcMessage = std::variant<SendMessage, InvokeMessage>;

// Strict: duplicate keys, a missing or unknown "kind", wrong types and text that is not JSON fail.
Result<IncomingIpcMessage> parse_ipc_message(std::string_view text);

// The id of an invoke that failed to parse, when one can still be read, so it can be answered.
std::optional<std::uint64_t> readable_invoke_id(std::string_view text);

std::string push_event_js(const std::string& name, const Json& payload);
std::string resolve_rpc_js(std::uint64_t id, const Json& result);
// The answer of an invoke that could not be carried out.
Json failure_answer(const std::string& error);

// The script injected at document start: the bridge, bound to this run's message key.
std::string injected_script(const std::string& message_key);
// A fresh random key for injected_script.
std::string new_message_key();

// Receives the texts the page posts (UI thread): sends run here, each invoke on a worker of its own
// that posts its answer back through the loop.
class PageMessageHandler {
 public:
  PageMessageHandler(commands::SharedAppBackend backend, ui_loop::Proxy proxy, std::string message_key);
  // current_page: the address of the view's top document when the message arrived. Nothing escapes:
  // a failure while handling is logged.
  void handle(const std::string& text, const std::string& current_page) const;

 private:
  void dispatch(const std::string& text, const std::string& current_page) const;
  void answer(std::uint64_t id, const Json& result) const;

  commands::SharedAppBackend backend_;
  ui_loop::Proxy proxy_;
  std::string prefix_;
};

}  // namespace webview_bridge
