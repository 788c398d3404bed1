#include "server_api/embedded_server.h"

#include <httplib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>

#include "common/environment.h"
#include "common/network_config.h"
#include "common/text.h"
#include "core/config.h"
#include "core/debug_log.h"
#include "core/threads.h"
#include "database/database.h"
#include "platform/local_ipc.h"
#include "platform/sockets.h"
#include "server_api/music_routes.h"
#include "server_api/schema.h"

namespace server_api {

namespace {

constexpr std::uint16_t kDefaultPort = 4545;
// Request bodies above this are answered 413 without being read.
constexpr std::size_t kMaxRequestBodyBytes = 1024 * 1024;
// Connections served at once; further ones wait for a worker.
constexpr std::size_t kMaxConnectionsInFlight = 256;
// One deadline for a request's whole head and one for its whole body, however the bytes trickle in.
constexpr auto kHeadDeadline = std::chrono::seconds(10);
constexpr auto kBodyDeadline = std::chrono::seconds(30);
// For each piece of an answer to find room in the connection.
constexpr auto kWriteDeadline = std::chrono::seconds(5);
// How long a kept-alive connection may wait for its next request to start.
constexpr auto kKeepAlive = std::chrono::seconds(3);
constexpr std::size_t kKeepAliveRequests = 100;
// A worker waits this long for a head to arrive whole; a slower one is waited for without a worker.
constexpr auto kHeadGrace = std::chrono::milliseconds(100);
// Heads are looked at up to this size; a longer one goes to the parser, which refuses it.
constexpr std::size_t kHeadLookLimit = 16 * 1024;
constexpr auto kIdleWorkerLifetime = std::chrono::seconds(10);

using HandlerResponse = httplib::Server::HandlerResponse;

// Connections run on workers started on demand, at most `limit` at once; a worker with nothing to do
// for a while ends. Connections beyond the limit wait in order.
class ConnectionWorkers final : public httplib::TaskQueue {
 public:
  explicit ConnectionWorkers(std::size_t limit) : limit_(limit) {}

  void enqueue(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    if (tasks_.size() > idle_ && workers_ < limit_) {
      ++workers_;
      threads::start_detached("local API worker", [this] { work(); });
    }
    wake_.notify_one();
  }

  void shutdown() override {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    wake_.notify_all();
    finished_.wait(lock, [this] { return workers_ == 0; });
  }

 private:
  void work() {
    std::unique_lock lock(mutex_);
    while (true) {
      if (tasks_.empty()) {
        if (stopping_) break;
        ++idle_;
        bool woken = wake_.wait_for(lock, kIdleWorkerLifetime, [this] { return !tasks_.empty() || stopping_; });
        --idle_;
        if (!woken) break;
        continue;
      }
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      try {
        task();
      } catch (...) {
        debug_log::info("[friends-api] A connection ended with an error");
      }
      lock.lock();
    }
    if (--workers_ == 0) finished_.notify_all();
  }

  const std::size_t limit_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::deque<std::function<void()>> tasks_;
  std::size_t workers_ = 0;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

bool head_complete(std::string_view arrived) { return arrived.find("\r\n\r\n") != std::string_view::npos; }

// A connection's bytes with the deadline of the part now read (head or body) instead of a time-out per
// read; answers wait for room a while per piece.
class DeadlineStream final : public httplib::Stream {
 public:
  explicit DeadlineStream(int socket) : socket_(socket) {}

  void read_until(platform::SocketDeadline deadline) { deadline_ = deadline; }
  bool has_buffered() const { return next_ < end_; }

  bool is_readable() const override { return has_buffered() || platform::readable_before(socket_, deadline_); }
  bool is_writable() const override { return true; }  // each write waits for room itself

  ssize_t read(char* out, size_t size) override {
    if (!has_buffered()) {
      long got = platform::receive_before(socket_, buffer_.data(), buffer_.size(), deadline_);
      if (got <= 0) return got;
      next_ = 0;
      end_ = static_cast<std::size_t>(got);
    }
    std::size_t count = std::min(size, end_ - next_);
    std::copy_n(buffer_.data() + next_, count, out);
    next_ += count;
    return static_cast<ssize_t>(count);
  }

  ssize_t write(const char* data, size_t size) override {
    return platform::send_before(socket_, data, size, std::chrono::steady_clock::now() + kWriteDeadline);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    auto peer = platform::peer_endpoint(socket_);
    ip = std::move(peer.address);
    port = peer.port;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    auto local = platform::local_endpoint(socket_);
    ip = std::move(local.address);
    port = local.port;
  }
  socket_t socket() const override { return socket_; }

 private:
  const int socket_;
  platform::SocketDeadline deadline_ = std::chrono::steady_clock::now() + kHeadDeadline;
  std::array<char, 4096> buffer_{};
  std::size_t next_ = 0;
  std::size_t end_ = 0;
};

// The connection this worker thread serves, so that the request's screen can start its body's deadline.
thread_local DeadlineStream* serving_stream = nullptr;

void start_body_deadline() {
  if (serving_stream) serving_stream->read_until(std::chrono::steady_clock::now() + kBodyDeadline);
}

// Serves only this user's programs, and only requests whose head has arrived: a connection whose head
// trickles in waits without a worker, so slow clients never hold the workers that others need.
class LocalServer final : public httplib::Server {
 public:
  LocalServer() {
    new_task_queue = [this] {
      workers_ = new ConnectionWorkers(kMaxConnectionsInFlight);
      return workers_;
    };
    arrivals_ = platform::start_socket_arrivals(head_complete, [this](int socket, bool arrived) {
      if (!arrived) return platform::close_socket(socket);
      workers_->enqueue([this, socket] { serve(socket); });
    }, kHeadLookLimit);
  }

 private:
  // Another user's program is closed on before a byte of its request is read.
  bool process_and_close_socket(socket_t socket) override {
    if (platform::tcp_peer_user_id(socket) != platform::current_user_id()) {
      platform::close_socket(socket);
      return false;
    }
    return serve(socket);
  }

  // True when a whole head is waiting; false when the socket went to wait without a worker.
  bool head_waiting(int socket, platform::SocketDeadline deadline) {
    std::array<char, kHeadLookLimit> arrived;  // filled by the peek
    if (platform::readable_before(socket, std::chrono::steady_clock::now() + kHeadGrace)) {
      auto size = platform::peek_arrived(socket, arrived.data(), arrived.size());
      if (size && (*size == 0 || *size == arrived.size() || head_complete({arrived.data(), *size}))) return true;
    }
    arrivals_->watch(socket, deadline);
    return false;
  }

  bool serve(int socket) {
    DeadlineStream stream(socket);
    bool served = false;
    for (std::size_t count = 0; count < kKeepAliveRequests && svr_sock_ != INVALID_SOCKET; ++count) {
      const auto now = std::chrono::steady_clock::now();
      const auto head_deadline = now + (count == 0 ? kHeadDeadline : kKeepAlive + kHeadDeadline);
      // Bytes already read belong to the next request: it is read here, whatever its pace.
      if (!stream.has_buffered() && !head_waiting(socket, head_deadline)) return served;
      stream.read_until(now + kHeadDeadline);
      bool closed = false;
      serving_stream = &stream;
      served = process_request(stream, count + 1 == kKeepAliveRequests, closed, nullptr);
      serving_stream = nullptr;
      if (!served || closed) break;
    }
    platform::close_socket(socket);
    return served;
  }

  ConnectionWorkers* workers_ = nullptr;  // made and owned by the library's listener
  std::unique_ptr<platform::SocketArrivals> arrivals_;
};

// A copy: the library hands header values out by value.
std::optional<std::string> header(const httplib::Request& req, const char* name) {
  if (!req.has_header(name)) return std::nullopt;
  return req.get_header_value(name);
}

// The Origin is echoed only once the gate let it through; requests without one get no origin grant.
void add_cors_headers(httplib::Response& res, const std::optional<std::string>& allowed_origin) {
  if (allowed_origin) res.set_header("Access-Control-Allow-Origin", *allowed_origin);
  res.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
  res.set_header("Access-Control-Allow-Headers", "Content-Type");
  if (allowed_origin) {
    res.set_header("Access-Control-Allow-Private-Network", "true");
    res.set_header("Vary", "Origin");
  }
}

void write_answer(httplib::Response& res, const HttpAnswer& answer, const std::optional<std::string>& allowed_origin) {
  res.status = answer.status;
  add_cors_headers(res, allowed_origin);
  for (const auto& [name, value] : answer.headers) res.set_header(name, value);
  res.set_content(answer.body, answer.content_type.c_str());
}

// The client is asked to close: the unread body of a refused request must not become the next request.
void refuse_body(httplib::Response& res, int status, const char* message,
                 const std::optional<std::string>& allowed_origin) {
  write_answer(res, failure_answer(status, message), allowed_origin);
  res.set_header("Connection", "close");
}

// A Host naming another server is refused, so no other name (a rebound domain) reaches ours.
bool names_this_server(std::string_view host_header, std::uint16_t port) {
  std::string host = text::to_lower_ascii(host_header);
  std::string suffix = ":" + std::to_string(port);
  return host == "127.0.0.1" + suffix || host == "localhost" + suffix;
}

// The target's path, without its query.
std::string_view path_of(const httplib::Request& req) {
  std::string_view target(req.target);
  return target.substr(0, target.find('?'));
}

bool compressed_body(const httplib::Request& req) {
  auto encoding = header(req, "Content-Encoding");
  return encoding && !text::iequals_ascii(text::trim_ascii(*encoding), "identity");
}

bool declared_body_too_large(const httplib::Request& req) {
  auto length = header(req, "Content-Length");
  if (!length) return false;
  std::uint64_t bytes = 0;
  auto [end, error] = std::from_chars(length->data(), length->data() + length->size(), bytes);
  return error == std::errc::result_out_of_range || (error == std::errc() && bytes > kMaxRequestBodyBytes);
}

HttpAnswer answer_request(const SharedValues& shared, const httplib::Request& req, HttpMethod method, Json body) {
  RouteRequest request{parse_request_target(req.target), std::move(body),
                       client_address(header(req, "X-Forwarded-For"), req.remote_addr), shared};
  const Route* route = find_route(method, request.target.path);
  if (!route) return failure_answer(404, "Not found");
  return run_route(*route, request);
}

// Whatever a route lets escape is answered 500; the connection and the server carry on.
void serve(const SharedValues& shared, const httplib::Request& req, httplib::Response& res, HttpMethod method,
           Json body) {
  HttpAnswer answer;
  try {
    answer = answer_request(shared, req, method, std::move(body));
  } catch (const std::exception& error) {
    debug_log::info(std::string("[friends-api] ") + req.method + " request failed: " + error.what());
    answer = failure_answer(500, "Sunucu hatası.");
  } catch (...) {
    answer = failure_answer(500, "Sunucu hatası.");
  }
  write_answer(res, answer, header(req, "Origin"));
}

// Runs before any body is read: the gate, preflight, methods outside the table, and the body limits.
HandlerResponse screen_request(const SharedValues& shared, std::uint16_t port, const httplib::Request& req,
                               httplib::Response& res) {
  start_body_deadline();
  auto origin = header(req, "Origin");
  // The video page's address here only sends frames on to its own listener; browsers mark that
  // navigation cross-site without an Origin, and the page's frame-ancestors decides who may show it.
  std::string_view path = path_of(req);
  bool framed_page = req.method == "GET" && path == "/ytplayer";
  auto fetch_site = framed_page ? std::nullopt : header(req, "Sec-Fetch-Site");
  if (!request_allowed(path, req.get_header_value("Host"), origin, fetch_site, port)) {
    refuse_body(res, 403, "Bu istek kabul edilmedi", std::nullopt);
    return HandlerResponse::Handled;
  }
  // From here on an Origin, when there is one, is an allowed one.
  if (req.method == "OPTIONS") {
    res.status = 204;
    add_cors_headers(res, origin);
    return HandlerResponse::Handled;
  }
  if (req.method == "GET") {
    serve(shared, req, res, HttpMethod::Get, Json());
    return HandlerResponse::Handled;
  }
  if (req.method != "POST") {
    refuse_body(res, 404, "Not found", origin);
    return HandlerResponse::Handled;
  }
  if (compressed_body(req)) {
    refuse_body(res, 415, "Sıkıştırılmış istek gövdesi kabul edilmez.", origin);
    return HandlerResponse::Handled;
  }
  if (declared_body_too_large(req)) {
    refuse_body(res, 413, "İstek gövdesi çok büyük.", origin);
    return HandlerResponse::Handled;
  }
  return HandlerResponse::Unhandled;
}

void configure(httplib::Server& server, std::shared_ptr<const SharedValues> shared, std::uint16_t port) {
  server.set_pre_routing_handler([shared, port](const httplib::Request& req, httplib::Response& res) {
    return screen_request(*shared, port, req, res);
  });
  // The body is read here, piece by piece, so that the limit also holds for chunked bodies.
  server.Post(".*", [shared](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
    std::string body;
    bool too_large = false;
    bool read = reader([&](const char* data, std::size_t length) {
      too_large = body.size() + length > kMaxRequestBodyBytes;
      if (!too_large) body.append(data, length);
      return !too_large;
    });
    if (too_large) {
      refuse_body(res, 413, "İstek gövdesi çok büyük.", header(req, "Origin"));
      return;
    }
    // A failed read counts as an empty body.
    serve(*shared, req, res, HttpMethod::Post, parse_request_body(read ? body : std::string()));
  });
  // Answers the library makes itself (malformed requests, a chunked body over the limit) get JSON too.
  server.set_error_handler(httplib::Server::HandlerWithResponse(
      [](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return HandlerResponse::Unhandled;
        write_answer(res, failure_answer(res.status, "Geçersiz istek"), std::nullopt);
        return HandlerResponse::Handled;
      }));
}

struct BoundServer {
  std::shared_ptr<LocalServer> server;
  std::uint16_t port = 0;
};

// Binds 127.0.0.1 on `port` (0 picks a free one); a failure is logged.
std::optional<BoundServer> bind_local_server(std::uint16_t port) {
  auto server = std::make_shared<LocalServer>();
  // Never two launchers on one port: the library's default would let a second one bind too.
  auto listening_socket = std::make_shared<int>(-1);
  server->set_socket_options([listening_socket](int socket) {
    platform::allow_rebinding_only(socket);
    *listening_socket = socket;
  });
  // Small answers go out at once instead of waiting for the client's delayed acknowledgement.
  server->set_tcp_nodelay(true);
  int bound = port == 0 ? server->bind_to_any_port("127.0.0.1") : (server->bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound < 0) {
    std::string reason = std::generic_category().message(errno);
    debug_log::info("[friends-api] port " + std::to_string(port) + " bind skipped: " + reason);
    return std::nullopt;
  }
  // The library listens with a backlog of 5, too few for a burst of connections.
  platform::widen_listen_backlog(*listening_socket);
  return BoundServer{std::move(server), static_cast<std::uint16_t>(bound)};
}

void serve_in_background(std::shared_ptr<LocalServer> server, const char* name) {
  threads::start_detached(name, [server, name] {
    if (!server->listen_after_bind()) debug_log::info(std::string("[friends-api] The ") + name + " server stopped");
  });
}

// The video page's listener answers GET "/ytplayer" and nothing else: a request its page's script
// makes to its own origin finds no data there.
HandlerResponse screen_video_page_request(std::uint16_t port, const httplib::Request& req, httplib::Response& res) {
  start_body_deadline();
  if (!names_this_server(req.get_header_value("Host"), port)) {
    refuse_body(res, 403, "Bu istek kabul edilmedi", std::nullopt);
  } else if (req.method != "GET" || path_of(req) != "/ytplayer") {
    refuse_body(res, 404, "Not found", std::nullopt);
  } else {
    write_answer(res, video_page(parse_request_target(req.target)), std::nullopt);
  }
  return HandlerResponse::Handled;
}

std::optional<std::uint16_t> start_video_page_server() {
  auto video = bind_local_server(0);
  if (!video) return std::nullopt;
  const std::uint16_t port = video->port;
  video->server->set_pre_routing_handler([port](const httplib::Request& req, httplib::Response& res) {
    return screen_video_page_request(port, req, res);
  });
  serve_in_background(std::move(video->server), "video page");
  return port;
}

}  // namespace

std::uint16_t port_from_env() { return database::parse_port_setting(environment::text("PORT"), kDefaultPort); }

Audience audience_of(std::string_view path) {
  if (path.starts_with("/api/client/") || path == "/api/presence/discord") return Audience::Program;
  for (std::string_view bridge :
       {"/health", "/api/web/status", "/api/web/sso", "/api/web/sso-prompt", "/api/web/launch", "/api/web/deeplink"}) {
    if (path == bridge) return Audience::WebSite;
  }
  return Audience::Launcher;
}

bool request_allowed(std::string_view path, std::string_view host_header, std::optional<std::string_view> origin,
                     std::optional<std::string_view> sec_fetch_site, std::uint16_t port) {
  if (!names_this_server(host_header, port)) return false;
  const Audience audience = audience_of(path);
  // Nothing of ours asks from this server's own origin, and no page is served in it.
  if (sec_fetch_site == "same-origin") return false;
  // The client mod is a program: anything a browser sends on a page's behalf is refused.
  if (audience == Audience::Program) return !origin && (!sec_fetch_site || *sec_fetch_site == "none");
  if (origin) {
    std::string lower = text::to_lower_ascii(*origin);
    if (lower == "zarevuvo://localhost") return true;
    return audience == Audience::WebSite && lower == text::to_lower_ascii(network_config::web_origin());
  }
  return !sec_fetch_site || (*sec_fetch_site != "cross-site" && *sec_fetch_site != "same-site");
}

std::optional<ListeningPorts> start_embedded_server_on(std::uint16_t port, DiscordRpcHandle rpc, EventEmitter emit,
                                                       WindowActionCallback window_action, RunningGameSlot game) {
  auto api = bind_local_server(port);
  if (!api) return std::nullopt;
  debug_log::info("[friends-api] listening on :" + std::to_string(port));
  ListeningPorts ports{api->port, start_video_page_server()};
  auto shared = std::make_shared<const SharedValues>(SharedValues{
      std::move(rpc), std::move(emit), std::move(window_action), std::move(game), ports.video_page});
  configure(*api->server, std::move(shared), api->port);
  serve_in_background(std::move(api->server), "local API");
  return ports;
}

std::optional<ListeningPorts> start_embedded_server(DiscordRpcHandle rpc, EventEmitter emit,
                                                    WindowActionCallback window_action, RunningGameSlot game) {
  threads::start_detached("database schema", [] { init_database_schema(); });
  return start_embedded_server_on(port_from_env(), std::move(rpc), std::move(emit), std::move(window_action),
                                  std::move(game));
}

}  // namespace server_api
