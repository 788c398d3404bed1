/*
 * Carries messages between the page and the backend. Page text arrives as the key, a colon, then
 * JSON. dispatch checks the sender page and the key, parses strictly, and runs a send on the
 * calling thread. An invoke runs on a detached thread, and its result returns as a script posted
 * through the UI loop with the invoke id. Outgoing scripts call page functions only if the
 * injected bridge defined them.
 */
#include "app/webview_bridge.h"

#include "bridge_script.h"
#include "common/digest.h"
#include "common/network_config.h"
#include "common/text.h"
#include "core/config.h"
#include "core/debug_log.h"
#include "core/threads.h"
#include "app/webview_host.h"

namespace webview_bridge {

namespace {

std::string missing(std::string_view field) { return "missing field `" + std::string(field) + "`"; }
std::string wrong_type(std::string_view field, std::string_view expected) {
  return "invalid type for `" + std::string(field) + "`, expected " + std::string(expected);
}

Result<std::string> string_field(const Json& object, const char* field) {
  auto found = object.find(field);
  if (found == object.end()) return fail(missing(field));
  if (!found->is_string()) return fail(wrong_type(field, "a string"));
  return found->get<std::string>();
}

}  // namespace

// {"kind":"send","channel":"x"} yields a send with a null payload;
// {"kind":"invoke","id":7,"channel":"y"} yields args []. For an invoke, a missing id is reported
// before a missing channel, and a negative or fractional id fails.
Result<IncomingIpcMessage> parse_ipc_message(std::string_view text) {
  auto document = json_io::parse_strict(text);
  if (!document) return document.take_error();
  const Json& root = document->root;
  if (!root.is_object()) return fail("invalid type: expected an object");
  auto kind = string_field(root, "kind");
  if (!kind) return kind.take_error();
  auto channel = string_field(root, "channel");
  if (*kind == "send") {
    if (!channel) return channel.take_error();
    auto payload = root.find("payload");
    return IncomingIpcMessage{SendMessage{*channel, payload == root.end() ? Json(nullptr) : *payload}};
  }
  if (*kind != "invoke") return fail("unknown variant `" + *kind + "`, expected `send` or `invoke`");
  auto id = root.find("id");
  if (id == root.end()) return fail(missing("id"));
  if (!id->is_number_unsigned()) return fail(wrong_type("id", "an unsigned 64-bit integer"));
  if (!channel) return channel.take_error();
  InvokeMessage invoke{id->get<std::uint64_t>(), *channel, Json::array()};
  if (auto args = root.find("args"); args != root.end()) {
    if (!args->is_array()) return fail(wrong_type("args", "an array"));
    invoke.args = *args;
  }
  return IncomingIpcMessage{std::move(invoke)};
}

// The lenient parse can still read an id from a message the strict parser rejected. Only an
// unsigned id under kind "invoke" is returned.
std::optional<std::uint64_t> readable_invoke_id(std::string_view text) {
  auto root = json_io::parse_lenient(text);
  if (!root || !root->is_object()) return std::nullopt;
  auto kind = root->find("kind");
  auto id = root->find("id");
  if (kind == root->end() || *kind != "invoke" || id == root->end() || !id->is_number_unsigned()) return std::nullopt;
  return id->get<std::uint64_t>();
}

// The name and payload are dumped as JSON so they become script literals. The guard makes the
// script do nothing if the bridge is absent.
std::string push_event_js(const std::string& name, const Json& payload) {
  return "if (window.__zarnoEmit) { window.__zarnoEmit(" + json_io::dump(Json(name)) + ", " + json_io::dump(payload) +
         "); }";
}

std::string resolve_rpc_js(std::uint64_t id, const Json& result) {
  return "if (window.__zarnoResolveRpc) { window.__zarnoResolveRpc(" + std::to_string(id) + ", " +
         json_io::dump(result) + "); }";
}

Json failure_answer(const std::string& error) { return Json{{"success", false}, {"error", error}}; }

std::string injected_script(const std::string& message_key) {
  Json host = {{"protocol", std::string(webview_host::kScheme) + ":"},
               {"key", message_key},
               {"webMapAddress", webview_host::host_of(network_config::map_origin()) + ":8123"}};
  return std::string(kBridgeScript) + "(" + json_io::dump(host) + ");\n";
}

// 16 random bytes give 32 lowercase hex characters.
std::string new_message_key() { return text::hex_lower(digest::random_bytes(16)); }

PageMessageHandler::PageMessageHandler(commands::SharedAppBackend backend, ui_loop::Proxy proxy,
                                       std::string message_key)
    : backend_(std::move(backend)), proxy_(std::move(proxy)), prefix_(std::move(message_key) + ":") {}

void PageMessageHandler::handle(const std::string& text, const std::string& current_page) const {
  // Whatever the page sends, nothing it causes may unwind into the web view and end the process.
  if (Status handled = run_catching([&] { dispatch(text, current_page); }); !handled) {
    debug_log::error("[IPC] " + handled.error());
  }
}

void PageMessageHandler::dispatch(const std::string& text, const std::string& current_page) const {
  // Only the launcher's own top document knows the key; anything else (frames of other origins,
  // pages the view was sent to) is dropped unread.
  if (!webview_host::is_app_page(current_page) || !text.starts_with(prefix_)) return;
  std::string_view body = std::string_view(text).substr(prefix_.size());
  auto message = parse_ipc_message(body);
  if (!message) {
    debug_log::error("[IPC] Parse error: " + message.error());
    // A rejected invoke still gets a failure answer when its id can be read, so the page's promise
    // settles.
    if (auto id = readable_invoke_id(body)) answer(*id, failure_answer(message.error()));
    return;
  }
  if (auto* send = std::get_if<SendMessage>(&*message)) {
    // A send has no answer, so a failure is only logged.
    if (Status sent = run_catching([&] { backend_->handle_send(send->channel, send->payload); }); !sent) {
      debug_log::error("[IPC] " + send->channel + ": " + sent.error());
    }
    return;
  }
  auto invoke = std::get<InvokeMessage>(std::move(*message));
  // The capture copies the handler (backend pointer and proxy) into the worker. Each invoke gets
  // its own thread, answers may return in any order, and the page matches them by id.
  threads::start_detached("invoke " + invoke.channel, [self = *this, invoke = std::move(invoke)] {
    Json result;
    if (Status ran = run_catching([&] { result = self.backend_->handle_invoke(invoke.channel, invoke.args); }); !ran) {
      result = failure_answer(ran.error());
    }
    self.answer(invoke.id, result);
  });
}

// Passing the id as answer_id lets ui_events substitute a failure answer if the script fails. Once
// the loop is closed the post fails and the answer is dropped.
void PageMessageHandler::answer(std::uint64_t id, const Json& result) const {
  (void)proxy_.post(ui_loop::UserEvent::eval(resolve_rpc_js(id, result), id));
}

}  // namespace webview_bridge
