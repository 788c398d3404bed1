// The one HTTP layer (libcurl): clients that share a connection pool, plain request and response records.
// Only http and https are spoken, redirects never go from https to http, and ZARNO_URL_REWRITE is applied
// to every address after those checks (see http_url.h).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/failure_text.h"
#include "common/json.h"
#include "common/result.h"

namespace http {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Value of the first header of that name (letter case ignored).
std::optional<std::string> find_header(const Headers& headers, std::string_view name);

struct ClientSettings {
  std::string user_agent;
  std::chrono::milliseconds total_timeout{60'000};  // connect, send and read the whole answer
  std::chrono::milliseconds connect_timeout{10'000};
  std::chrono::seconds idle_timeout{60};  // pooled connections unused for longer are closed
  long max_idle_connections = 12;
  bool tcp_no_delay = true;
  int max_redirects = 10;
};

struct FormPart {
  std::string name;
  std::string data;
  std::string filename;      // empty for a plain text field
  std::string content_type;  // empty: chosen by the library
};

struct Response {
  long status = 0;
  Headers headers;   // of the final answer
  std::string body;  // empty when a sink took it
  std::string url;   // the address that answered, after redirects (as the caller names it, not rewritten)

  bool success() const { return status >= 200 && status <= 299; }
  std::optional<std::string> header(std::string_view name) const { return find_header(headers, name); }
  // The body as JSON; the error text says why it is not.
  Result<Json> json() const;
  // "404 Not Found"
  std::string status_text() const;
};

// Takes the body piece by piece instead of keeping it in Response::body.
// on_head sees status and headers of the final answer before any body byte (also for an empty body);
// returning false there skips the body and the request still returns the Response.
// on_data returning false aborts the request with an error.
struct BodySink {
  std::function<bool(const Response& head)> on_head;
  std::function<bool(std::string_view chunk)> on_data;
};

struct Request {
  std::string method = "GET";
  std::string url;
  Headers headers;
  std::string body;                 // sent as is; the caller sets Content-Type
  std::vector<FormPart> multipart;  // when not empty: multipart/form-data, and body is ignored
  std::optional<BodySink> sink;

  static Request get(std::string url);
  static Request head(std::string url);
  static Request post_json(std::string url, const Json& body);
  static Request post_form(std::string url, const std::vector<std::pair<std::string, std::string>>& fields);
  static Request post_multipart(std::string url, std::vector<FormPart> parts);
  Request& with_header(std::string name, std::string value);
};

// Why no answer arrived: from libcurl's result code and, for a failed connect, the system's errno.
failure_text::Reason transport_reason(int curl_code, long os_error);

// "Not Found" for 404; empty for a code without a standard phrase.
std::string_view reason_phrase(long status);
// The code followed by its reason phrase when there is one ("502 Bad Gateway", "599").
std::string status_text(long status);

// A shared, thread-safe blocking client; copies share one connection pool and its settings.
class Client {
 public:
  // Blocks until the answer is read, the time-out expires or the connection fails. Every HTTP answer
  // is a Response whatever its status; an error (Turkish text) means no answer arrived.
  Result<Response> send(const Request& request) const;
  Result<Response> get(std::string url) const { return send(Request::get(std::move(url))); }
  Result<Response> head(std::string url) const { return send(Request::head(std::move(url))); }

  const ClientSettings& settings() const;
  bool shares_pool_with(const Client& other) const { return impl_ == other.impl_; }

  struct Impl;

 private:
  explicit Client(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<Impl> impl_;
  friend Result<Client> build_client(const ClientSettings& settings);
};

// Error: the library's description of why the client could not be made.
Result<Client> build_client(const ClientSettings& settings);

}  // namespace http
