#include "server_api/embedded_server.h"

#include <httplib.h>

#include <charconv>
#include <cstdlib>
#include <memory>

#include "common/network_config.h"
#include "common/text.h"
#include "core/config.h"
#include "core/config_links.h"
#include "core/threads.h"
#include "platform/sockets.h"

namespace server_api {

namespace {

const char* kJson = "application/json";

void answer_json(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  res.set_content(json_io::dump(body), kJson);
}

std::optional<std::string_view> header(const httplib::Request& req, const char* name) {
  if (!req.has_header(name)) return std::nullopt;
  return std::string_view(req.get_header_value(name));
}

std::string text_param(const Json& params, const char* key) {
  auto found = params.find(key);
  return found != params.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

std::uint16_t port_from_env() {
  const char* value = std::getenv("PORT");
  if (!value) return 4545;
  std::string_view text(value);
  unsigned port = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc() || end != text.data() + text.size() || text.empty() || port > 65535) return 4545;
  return static_cast<std::uint16_t>(port);
}

bool request_allowed(std::string_view host_header, std::optional<std::string_view> origin,
                     std::optional<std::string_view> sec_fetch_site, std::uint16_t port) {
  std::string host = text::to_lower_ascii(host_header);
  std::string suffix = ":" + std::to_string(port);
  if (host != "127.0.0.1" + suffix && host != "localhost" + suffix) return false;
  auto allowed_origin = [](std::string_view o) {
    std::string lower = text::to_lower_ascii(o);
    return lower == text::to_lower_ascii(network_config::web_origin()) || lower == "zarevuvo://localhost";
  };
  if (origin) return allowed_origin(*origin);
  return !sec_fetch_site || *sec_fetch_site != "cross-site";
}

Json dispatch_web_deeplink(const std::string& link, const DiscordRpcHandle&, const EventEmitter& emit,
                           const WindowActionCallback& window_action) {
  config::log_info("[WebBridge] Handling deep-link: " + link);
  Json parsed = config::parse_zarno_deeplink(link);
  window_action(WindowAction::Show);
  std::string action = text_param(parsed, "action");
  if (action == "play" || action == "join") {
    std::string server = text_param(parsed, "target");
    if (server.empty()) server = parsed.contains("params") ? text_param(parsed["params"], "server") : "";
    if (server.empty()) server = std::string(network_config::game_host());
    Json payload = {{"server", server}};
    emit("web-launch-request", payload);
    return payload;
  }
  if (action == "sso" || action == "login" || action == "sso-prompt") {
    Json payload = {{"action", "sso-prompt"}, {"uri", link}};
    emit("web-deeplink", payload);
    return payload;
  }
  emit("web-deeplink", parsed);
  return parsed;
}

std::optional<std::uint16_t> start_embedded_server_on(std::uint16_t port, DiscordRpcHandle rpc, EventEmitter emit,
                                                      WindowActionCallback window_action, RunningGameSlot) {
  auto server = std::make_shared<httplib::Server>();
  // Never two launchers on one port: the library's default would let a second one bind too.
  server->set_socket_options([](int socket) { platform::allow_rebinding_only(socket); });
  int bound = port == 0 ? server->bind_to_any_port("127.0.0.1") : (server->bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound < 0) {
    config::log_info("[API] Cannot listen on 127.0.0.1:" + std::to_string(port));
    return std::nullopt;
  }
  auto bound_port = static_cast<std::uint16_t>(bound);
  server->set_pre_routing_handler([bound_port](const httplib::Request& req, httplib::Response& res) {
    if (request_allowed(req.get_header_value("Host"), header(req, "Origin"), header(req, "Sec-Fetch-Site"),
                        bound_port)) {
      return httplib::Server::HandlerResponse::Unhandled;
    }
    answer_json(res, 403, {{"success", false}, {"error", "Bu istek kabul edilmedi"}});
    return httplib::Server::HandlerResponse::Handled;
  });
  server->Post("/api/web/deeplink", [rpc, emit, window_action](const httplib::Request& req, httplib::Response& res) {
    auto body = json_io::parse_lenient(req.body);
    if (!body || !body->is_object() || !(*body)["uri"].is_string()) {
      answer_json(res, 400, {{"success", false}, {"error", "Geçersiz istek"}});
      return;
    }
    std::string link = (*body)["uri"].get<std::string>();
    // Answer at once; the page gets the link on a thread of its own.
    threads::start_detached("web deeplink", [link, rpc, emit, window_action] {
      dispatch_web_deeplink(link, rpc, emit, window_action);
    });
    answer_json(res, 200, {{"success", true}});
  });
  server->set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.status == 404) answer_json(res, 404, {{"success", false}, {"error", "Bulunamadı"}});
  });
  threads::start_detached("local API", [server] {
    if (!server->listen_after_bind()) config::log_info("[API] The local API server stopped");
  });
  return bound_port;
}

void start_embedded_server(DiscordRpcHandle rpc, EventEmitter emit, WindowActionCallback window_action,
                           RunningGameSlot game) {
  (void)start_embedded_server_on(port_from_env(), std::move(rpc), std::move(emit), std::move(window_action),
                                 std::move(game));
}

}  // namespace server_api
