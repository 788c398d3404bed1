// In-process stand-ins for outside HTTP services: a cpp-httplib server on 127.0.0.1 (port chosen by the
// system) with routes that answer fixed or computed replies, can be slow or fail, and record every request.
// Code under test keeps the real addresses; UrlRewrite sends them here through ZARNO_URL_REWRITE.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "common/json.h"
#include "support/test_support.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}

namespace fakes {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct UploadedFile {
  std::string name;
  std::string filename;
  std::string content_type;
  std::string content;
};

struct RecordedRequest {
  std::string method;
  std::string path;   // percent-decoded, without the query
  std::string query;  // raw, without '?'
  Headers headers;
  std::string body;
  Headers params;                   // query and form fields, decoded
  std::vector<UploadedFile> files;  // parts of a multipart/form-data body
  int remote_port = 0;              // tells connections apart (a reused connection keeps its port)

  std::optional<std::string> header(std::string_view name) const;
  std::optional<std::string> param(std::string_view name) const;
  const UploadedFile* file(std::string_view name) const;
  Json json() const;  // the body as JSON (null when it is not JSON)
};

struct Reply {
  int status = 200;
  std::string body;
  std::string content_type = "text/plain";
  Headers headers;

  static Reply text(std::string body, int status = 200);
  static Reply json(const Json& body, int status = 200);
  static Reply bytes(std::string body, std::string content_type = "application/octet-stream");
  static Reply status_only(int status);
  static Reply redirect(std::string location, int status = 302);
  Reply& with_header(std::string name, std::string value);
};

enum class Failure {
  none,
  reset,         // the connection is reset before any answer
  truncate,      // headers and half the body, then the connection closes
  never_answer,  // the request is read and never answered (until the server stops)
};

using Handler = std::function<Reply(const RecordedRequest&)>;

struct Route {
  Handler handler;
  std::chrono::milliseconds delay{0};
  Failure failure = Failure::none;
  // Called on the server's thread once half the body is sent and before the rest: the client's side
  // of a download can be looked at while it is still under way.
  std::function<void()> midway;
};

class FakeServer {
 public:
  FakeServer();
  ~FakeServer();
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;

  int port() const { return port_; }
  std::string origin() const;                 // "http://127.0.0.1:PORT"
  std::string url(std::string_view path) const;  // origin + path

  // A path ending in '*' matches every path with that prefix; the exact path wins over a prefix,
  // the longer prefix over a shorter one. A GET route also answers HEAD (without the body).
  // Routes may be added while the server runs; change a returned Route only before requests reach it.
  // Unknown paths answer 404.
  Route& on(const std::string& method, const std::string& path, Reply reply);
  Route& on(const std::string& method, const std::string& path, Handler handler);
  Route& on_get(const std::string& path, Reply reply) { return on("GET", path, std::move(reply)); }
  Route& on_get(const std::string& path, Handler handler) { return on("GET", path, std::move(handler)); }
  Route& on_post(const std::string& path, Reply reply) { return on("POST", path, std::move(reply)); }
  Route& on_post(const std::string& path, Handler handler) { return on("POST", path, std::move(handler)); }

  std::vector<RecordedRequest> requests() const;
  std::vector<RecordedRequest> requests_to(std::string_view path) const;
  std::size_t count(std::string_view path) const { return requests_to(path).size(); }
  std::size_t total_count() const;
  void clear_requests();

  // Ends every waiting request and stops listening (also done by the destructor).
  void stop();

 private:
  void handle(const httplib::Request& request, httplib::Response& response);
  std::optional<Route> find_route(const std::string& method, const std::string& path) const;
  void wait_or_stop(std::chrono::milliseconds delay);

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable stopping_cv_;
  bool stopping_ = false;
  std::map<std::pair<std::string, std::string>, Route> routes_;
  std::vector<RecordedRequest> recorded_;
};

// Writes a rewrite file mapping real origins to fakes and points ZARNO_URL_REWRITE at it for this
// process (children started from it inherit it); the previous value returns at the end of the scope.
class UrlRewrite {
 public:
  UrlRewrite();
  explicit UrlRewrite(const std::map<std::string, std::string>& origin_to_target);
  // Sends one origin (e.g. "https://api.modrinth.com") to a fake.
  UrlRewrite& add(const std::string& origin, const std::string& target);
  UrlRewrite& add(const std::string& origin, const FakeServer& fake) { return add(origin, fake.origin()); }
  const testkit::fs::path& file() const { return file_; }

 private:
  void write() const;

  testkit::TempDir dir_;
  testkit::fs::path file_;
  std::map<std::string, std::string> map_;
  testkit::ScopedEnv env_;
};

}  // namespace fakes
