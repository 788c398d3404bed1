#include "server_api/web_bridge_routes.h"

#include "common/network_config.h"
#include "common/redact.h"
#include "common/text.h"
#include "core/config.h"
#include "core/config_links.h"
#include "core/debug_log.h"
#include "server_api/body_fields.h"

namespace server_api {

namespace {

constexpr const char* kDefaultLink = "zarno://open";

std::string default_server() { return std::string(network_config::game_host()); }

// The target when it holds more than blanks (used as sent), else the "server" parameter even when
// empty, else the network's own server.
std::string server_of(const Json& parsed) {
  auto target = body_string(parsed, "target");
  // A blank target such as "  " falls through. After that, params.server is used even when it is
  // empty; only its absence falls back to the game host.
  if (target && !text::is_blank(*target)) return *target;
  auto params = parsed.find("params");
  if (params != parsed.end()) {
    if (auto server = body_string(*params, "server")) return *server;
  }
  return default_server();
}

}  // namespace

std::string deeplink_for_log(std::string_view link) {
  auto fragment = link.find('#');
  // The fragment is set aside first, so a '?' inside it is not taken for the start of the query.
  std::string_view before_fragment = link.substr(0, fragment);
  auto question = before_fragment.find('?');
  std::string out(before_fragment.substr(0, question));
  if (question != std::string_view::npos) {
    out += '?';
    bool first = true;
    for (const std::string& piece : text::split(before_fragment.substr(question + 1), '&')) {
      if (!first) out += '&';
      first = false;
      auto equals = piece.find('=');
      // Keeps each key and its '=' but masks the value, so "a=1&b" becomes "a=" + mask + "&b"; a
      // piece without '=' stays whole.
      out += equals == std::string::npos ? piece : piece.substr(0, equals + 1) + std::string(redact::kMask);
    }
  }
  // The fragment is replaced by the mask in full, whatever it held.
  if (fragment != std::string_view::npos) out += "#" + std::string(redact::kMask);
  return redact::secrets(out);
}

Json dispatch_web_deeplink(const std::string& link, const DiscordRpcHandle&, const EventEmitter& emit,
                           const WindowActionCallback& window_action) {
  Json parsed = config::parse_zarno_deeplink(link);
  std::string action = body_string(parsed, "action").value_or("open");
  // The action as the masked link gives it: "zarno://user@host" makes "user@host" the action.
  const std::string logged_link = deeplink_for_log(link);
  // The logged action comes from the masked link, so it can differ from the action that is
  // dispatched.
  const std::string logged_action = body_string(config::parse_zarno_deeplink(logged_link), "action").value_or("open");
  debug_log::info("[WebBridge] Handling deep-link: " + logged_link + " (action=" + logged_action + ")");
  // The window is shown before every action, including ones that are not recognised.
  window_action(WindowAction::Show);
  if (action == "sso" || action == "login" || action == "sso-prompt") {
    // The page gets the unmasked link, because it needs the sign-on code inside it.
    emit("web-deeplink", {{"action", "sso-prompt"}, {"uri", link}});
    return {{"success", true}, {"action", "sso-prompt"}};
  }
  if (action == "play" || action == "join") {
    std::string server = server_of(parsed);
    emit("web-launch-request", {{"server", server}});
    return {{"success", true}, {"action", action}, {"server", server}};
  }
  emit("web-deeplink", parsed);
  return {{"success", true}, {"deeplink", parsed}};
}

HttpAnswer route_web_launch(const RouteRequest& request) {
  // default_server() is the fallback for the "server" body field.
  std::string server = trimmed_body_text(request.body, "server", default_server());
  request.shared.window_action(WindowAction::Show);
  request.shared.emit("web-launch-request", {{"server", server}});
  return respond_json(200, {{"success", true}, {"server", server}});
}

HttpAnswer route_web_deeplink(const RouteRequest& request) {
  std::string link = trimmed_body_text(request.body, "uri", kDefaultLink);
  const SharedValues& shared = request.shared;
  // The dispatcher never fails: every text is some link.
  return respond_json(200, dispatch_web_deeplink(link, shared.rpc, shared.emit, shared.window_action));
}

}  // namespace server_api
