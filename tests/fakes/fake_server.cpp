#include "fakes/fake_server.h"


#include <dirent.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "common/text.h"
#include "platform/atomic_write.h"
#include "platform/sockets.h"

namespace fakes {

namespace {

// The first match wins. Headers are compared case-insensitively and params exactly.
std::optional<std::string> find_in(const Headers& list, std::string_view name, bool ignore_case) {
  for (const auto& [key, value] : list) {
    if (ignore_case ? text::iequals_ascii(key, name) : key == name) return value;
  }
  return std::nullopt;
}

// The result is -1 when the call fails or the address is not IPv4, so only IPv4 sockets are
// matched.
int socket_port(int fd, bool peer) {
  sockaddr_storage address{};
  socklen_t length = sizeof(address);
  int rc = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length)
                : ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  if (rc != 0 || address.ss_family != AF_INET) return -1;
  return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

// The server's sockets of accepted connections, found by their ports (cpp-httplib does not hand them out);
// remote_port -1 matches every connection to local_port.
std::vector<int> connection_sockets(int local_port, int remote_port) {
  // Every descriptor of this process is scanned. The "." and ".." entries parse as 0 and are
  // skipped by the fd <= 2 check.
  std::vector<int> found;
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) return found;
  while (dirent* entry = ::readdir(dir)) {
    int fd = std::atoi(entry->d_name);
    if (fd <= 2 || socket_port(fd, false) != local_port) continue;
    int peer = socket_port(fd, true);
    // The listening socket has no peer, so getpeername fails and it is excluded here.
    if (peer > 0 && (remote_port < 0 || peer == remote_port)) found.push_back(fd);
  }
  ::closedir(dir);
  return found;
}

// Closing with a zero linger time sends RST. The descriptor is replaced by /dev/null rather than closed,
// so the server thread that still owns the number cannot touch a reused descriptor.
void reset_connection(int local_port, int remote_port) {
  // Only the first matching connection is reset.
  auto sockets = connection_sockets(local_port, remote_port);
  if (sockets.empty()) return;
  int fd = sockets.front();
  // Linger on with a zero timeout.
  linger option{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &option, sizeof(option));
  // If /dev/null cannot be opened, the socket stays as it is with linger set.
  int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null_fd < 0) return;
  ::dup2(null_fd, fd);
  ::close(null_fd);
}

// The path excludes the query string. The query is cut from the raw target after the first '?'.
// remote_port is kept so a reset can find this connection again.
RecordedRequest record(const httplib::Request& request) {
  RecordedRequest out;
  out.method = request.method;
  out.path = request.path;
  if (auto mark = request.target.find('?'); mark != std::string::npos) out.query = request.target.substr(mark + 1);
  out.headers.assign(request.headers.begin(), request.headers.end());
  out.params.assign(request.params.begin(), request.params.end());
  out.body = request.body;
  for (const auto& [name, part] : request.files) {
    out.files.push_back({part.name, part.filename, part.content_type, part.content});
  }
  out.remote_port = request.remote_port;
  return out;
}

}  // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const { return find_in(headers, name, true); }
std::optional<std::string> RecordedRequest::param(std::string_view name) const { return find_in(params, name, false); }

const UploadedFile* RecordedRequest::file(std::string_view name) const {
  for (const auto& part : files) {
    if (part.name == name) return &part;
  }
  return nullptr;
}

// A body that is not JSON gives a null Json.
Json RecordedRequest::json() const { return json_io::parse_lenient(body).value_or(Json()); }

Reply Reply::text(std::string body, int status) {
  Reply reply;
  reply.status = status;
  reply.body = std::move(body);
  return reply;
}

Reply Reply::json(const Json& body, int status) {
  Reply reply = text(json_io::dump(body), status);
  reply.content_type = "application/json";
  return reply;
}

// This uses text()'s default status.
Reply Reply::bytes(std::string body, std::string content_type) {
  Reply reply = text(std::move(body));
  reply.content_type = std::move(content_type);
  return reply;
}

Reply Reply::status_only(int status) { return text("", status); }

// This builds an empty body with only the status and a Location header.
Reply Reply::redirect(std::string location, int status) {
  return status_only(status).with_header("Location", std::move(location));
}

// Returns the reply so calls can be chained. A repeated name adds a second header rather than
// replacing the first.
Reply& Reply::with_header(std::string name, std::string value) {
  headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

FakeServer::FakeServer() : server_(std::make_unique<httplib::Server>()) {
  // Requests that never answer hold a worker each; keep enough for the others.
  server_->new_task_queue = [] { return new httplib::ThreadPool(32); };
  server_->set_tcp_nodelay(true);
  // The socket-options callback runs on the listening socket during bind, and the descriptor is
  // kept here so its backlog can be widened afterwards.
  auto listening = std::make_shared<int>(-1);
  server_->set_socket_options([listening](int socket) {
    httplib::default_socket_options(socket);
    *listening = socket;
  });
  auto handler = [this](const httplib::Request& request, httplib::Response& response) { handle(request, response); };
  // ".*" sends every path for these methods to handle(), where routing is done. A HEAD request
  // with no HEAD route falls back to GET in find_route.
  const std::string any = ".*";
  server_->Get(any, handler);
  server_->Post(any, handler);
  server_->Put(any, handler);
  server_->Patch(any, handler);
  server_->Delete(any, handler);
  server_->Options(any, handler);
  // A port of zero or less means the bind failed.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("fake server: cannot bind 127.0.0.1");
  // The library listens with a backlog of 5: a dozen download workers connecting at once would see
  // connections dropped and retried a second later.
  platform::widen_listen_backlog(*listening);
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() before the loop runs would be lost and the join would hang: wait until it listens.
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeServer::~FakeServer() { stop(); }

// stopping_ is set under the lock and then notified, so handlers sleeping in wait_or_stop (delays,
// never_answer) return and free their workers before the join.
void FakeServer::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopping_cv_.notify_all();
  server_->stop();
  // Idle keep-alive connections would hold their workers for the server's keep-alive time.
  for (int fd : connection_sockets(port_, -1)) ::shutdown(fd, SHUT_RDWR);
  // join waits for listen_after_bind to return after server_->stop().
  if (thread_.joinable()) thread_.join();
}

std::string FakeServer::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
std::string FakeServer::url(std::string_view path) const { return origin() + std::string(path); }

Route& FakeServer::on(const std::string& method, const std::string& path, Reply reply) {
  // Shared, so that looking the route up (under the lock) copies no body.
  auto shared = std::make_shared<const Reply>(std::move(reply));
  return on(method, path, [shared](const RecordedRequest&) { return *shared; });
}

Route& FakeServer::on(const std::string& method, const std::string& path, Handler handler) {
  std::lock_guard lock(mutex_);
  Route& route = routes_[{method, path}];
  // The slot is reset, so a delay, failure or midway hook from an earlier route on the same method
  // and path does not carry over.
  route = Route{};
  route.handler = std::move(handler);
  return route;
}

std::optional<Route> FakeServer::find_route(const std::string& method, const std::string& path) const {
  std::lock_guard lock(mutex_);
  // For a non-HEAD method both candidates are the same method. For HEAD, GET routes are tried
  // second.
  for (const std::string& candidate : {method, method == "HEAD" ? std::string("GET") : method}) {
    if (auto exact = routes_.find({candidate, path}); exact != routes_.end()) return exact->second;
    const Route* best = nullptr;
    std::size_t best_length = 0;
    for (const auto& [key, route] : routes_) {
      const std::string& pattern = key.second;
      if (key.first != candidate || pattern.empty() || pattern.back() != '*') continue;
      std::string_view prefix(pattern.data(), pattern.size() - 1);
      if (path.starts_with(prefix) && (!best || prefix.size() > best_length)) {
        best = &route;
        best_length = prefix.size();
      }
    }
    // The route is returned as a copy, so its handler runs outside the lock.
    if (best) return *best;
  }
  return std::nullopt;
}

void FakeServer::wait_or_stop(std::chrono::milliseconds delay) {
  std::unique_lock lock(mutex_);
  stopping_cv_.wait_for(lock, delay, [this] { return stopping_; });
}

void FakeServer::handle(const httplib::Request& request, httplib::Response& response) {
  // The request is recorded before routing, so unmatched 404 requests are counted too.
  RecordedRequest recorded = record(request);
  {
    std::lock_guard lock(mutex_);
    recorded_.push_back(recorded);
  }
  auto route = find_route(recorded.method, recorded.path);
  if (!route) {
    response.status = 404;
    response.set_content("not found", "text/plain");
    return;
  }
  if (route->delay.count() > 0) wait_or_stop(route->delay);
  switch (route->failure) {
    case Failure::reset:
      // No response is written. The client sees the connection reset.
      reset_connection(request.local_port, request.remote_port);
      return;
    case Failure::never_answer:
      // The request waits until stop() and only then answers 503.
      wait_or_stop(std::chrono::hours(24));
      response.status = 503;
      return;
    default: break;
  }
  Reply reply = route->handler(recorded);
  response.status = reply.status;
  for (const auto& [name, value] : reply.headers) response.set_header(name, value);
  // Both cases stream the body with its full declared length. For a 10-byte body, 5 bytes go out
  // first. Truncate then stops, leaving the body short of that length. Midway calls the hook and
  // then sends the other 5 bytes.
  if (route->failure == Failure::truncate || route->midway) {
    auto body = std::make_shared<std::string>(std::move(reply.body));
    const bool whole = route->failure != Failure::truncate;
    response.set_content_provider(body->size(), reply.content_type,
                                  [body, whole, midway = route->midway](size_t, size_t, httplib::DataSink& sink) {
                                    const std::size_t half = body->size() / 2;
                                    if (!sink.write(body->data(), half) || !whole) return false;
                                    midway();
                                    return sink.write(body->data() + half, body->size() - half);
                                  });
    return;
  }
  // What set_content does, without a copy of the body.
  response.body = std::move(reply.body);
  // Erasing first leaves exactly one Content-Type header.
  response.headers.erase("Content-Type");
  response.set_header("Content-Type", reply.content_type);
}

// The caller gets a copy, so later requests do not change it.
std::vector<RecordedRequest> FakeServer::requests() const {
  std::lock_guard lock(mutex_);
  return recorded_;
}

// Matching is on the exact path, with no query and no wildcard.
std::vector<RecordedRequest> FakeServer::requests_to(std::string_view path) const {
  std::vector<RecordedRequest> out;
  for (auto& request : requests()) {
    if (request.path == path) out.push_back(std::move(request));
  }
  return out;
}

std::size_t FakeServer::total_count() const {
  std::lock_guard lock(mutex_);
  return recorded_.size();
}

// Counts from requests_to and total_count start again from zero.
void FakeServer::clear_requests() {
  std::lock_guard lock(mutex_);
  recorded_.clear();
}

// The empty map is written at once, so the variable never points at a missing file.
UrlRewrite::UrlRewrite() : file_(dir_ / "url-rewrite.json"), env_("ZARNO_URL_REWRITE", file_.string()) { write(); }

UrlRewrite::UrlRewrite(const std::map<std::string, std::string>& origin_to_target) : UrlRewrite() {
  map_ = origin_to_target;
  write();
}

UrlRewrite& UrlRewrite::add(const std::string& origin, const std::string& target) {
  // An origin added again gets the new target, and the whole map is rewritten each time.
  map_[origin] = target;
  write();
  return *this;
}

// A new file each time: the HTTP layer keeps the rules while the file's size, time and inode stay the same.
void UrlRewrite::write() const { (void)files::write_atomic(file_, json_io::pretty(Json(map_))); }

}  // namespace fakes
