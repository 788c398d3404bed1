/*
 * Wraps libcurl in a client that follows redirects itself. Client::send walks the redirect chain
 * one hop at a time under a single overall deadline and runs one Impl::exchange per hop. Each
 * exchange borrows a reused per-thread easy handle and attaches it to the client's share handle.
 * That handle pools connections, DNS and TLS sessions across threads, with one mutex per lock
 * kind. Header and body callbacks fill an Exchange. Headers reset at each status line, and the
 * head reaches an optional sink just before the first body bytes, unless the answer is a redirect
 * that will be followed, whose body is discarded.
 */
#include "services/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <mutex>

#include "common/clock.h"
#include "common/failure_text.h"
#include "common/text.h"
#include "platform/sockets.h"
#include "services/http_url.h"

namespace http {

namespace {

// curl_global_init must not race with other curl calls, so call_once runs it exactly once before
// the first share handle is made.
void ensure_curl_initialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct MimeDeleter {
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};

// Only these codes are followed; 300 and 304 are returned as plain answers.
bool is_redirect_status(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool is_loopback(const std::string& host) {
  return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

// The Turkish reason; libcurl's own text, with the address, goes to the debug log.
std::string transport_error(CURLcode code, long os_error, const char* detail, const std::string& address) {
  // curl's error buffer is used when curl wrote into it, since it is more specific than the
  // generic text for the code.
  std::string technical = (detail && *detail) ? detail : curl_easy_strerror(code);
  return failure_text::describe(transport_reason(code, os_error), technical + " (" + address + ")");
}

// One request/answer exchange with the server (one hop of a redirect chain).
struct Exchange {
  // Points at the caller's request, which outlives the exchange call.
  const Request* request = nullptr;
  bool follow_redirects = true;
  Response response;
  // Set by the first body callback, which is also where the redirect decision is made, once per
  // answer.
  bool body_started = false;
  bool redirecting = false;
  bool head_delivered = false;
  // Set when the sink refused the head; curl then fails with a write error that exchange does not
  // report as a transport failure.
  bool body_declined = false;
  // Set when on_data refused bytes; exchange reports this ahead of any curl error.
  bool sink_failed = false;

  // Lets the sink look at status and headers and refuse the body; a false return makes the body
  // callback return 0, which makes curl stop the transfer.
  bool deliver_head() {
    head_delivered = true;
    const auto& sink = request->sink;
    if (sink && sink->on_head && !sink->on_head(response)) {
      body_declined = true;
      return false;
    }
    return true;
  }
};

size_t on_header_line(char* data, size_t size, size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  std::string_view line(data, size * count);
  line = text::trim_ascii(line);
  if (line.starts_with("HTTP/")) {
    // A new status line: an interim (100) or redirect answer came before this one.
    exchange->response.headers.clear();
    auto space = line.find(' ');
    // Reads the three characters after the first space: "HTTP/1.1 404 Not Found" gives 404, and a
    // status line without a space gives 0.
    exchange->response.status = space == std::string_view::npos ? 0 : std::atol(std::string(line.substr(space + 1, 3)).c_str());
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    // Lines without a colon, such as the trimmed blank line that ends the header block, are
    // ignored; repeated headers are all kept, in arrival order.
    exchange->response.headers.emplace_back(std::string(text::trim_ascii(line.substr(0, colon))),
                                            std::string(text::trim_ascii(line.substr(colon + 1))));
  }
  // Returning any other count would make curl abort the transfer.
  return size * count;
}

size_t on_body_bytes(char* data, size_t size, size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  const size_t length = size * count;
  if (!exchange->body_started) {
    exchange->body_started = true;
    // Decided at the first body bytes, when every header of this answer has arrived. Follows only
    // with redirects allowed, a redirect status and a Location header.
    exchange->redirecting = exchange->follow_redirects && is_redirect_status(exchange->response.status) &&
                            exchange->response.header("Location").has_value();
    if (!exchange->redirecting && !exchange->deliver_head()) return 0;
  }
  // A followed redirect's body is consumed and dropped.
  if (exchange->redirecting) return length;
  const auto& sink = exchange->request->sink;
  if (sink && sink->on_data) {
    if (!sink->on_data(std::string_view(data, length))) {
      exchange->sink_failed = true;
      return 0;
    }
    return length;
  }
  // With a sink but no on_data the body is discarded; only without any sink is it collected in the
  // response.
  if (!sink) exchange->response.body.append(data, length);
  return length;
}

// Connections never leak into the game or any other program the launcher starts.
curl_socket_t open_socket(void*, curlsocktype, curl_sockaddr* address) {
  // CURL_SOCKET_BAD makes curl treat this address as a failed connect.
  int fd = platform::open_socket_closed_on_exec(address->family, address->socktype, address->protocol);
  return fd < 0 ? CURL_SOCKET_BAD : fd;
}

// Each thread keeps one easy handle and resets it between requests: building one per request costs more
// than the request to a local server. A request made from inside a body callback gets a handle of its own.
class EasyHandleLease {
 public:
  // A nested request on the same thread finds the slot busy and gets a temporary handle, freed
  // with the lease. Otherwise it would reconfigure the handle the outer transfer is still using.
  EasyHandleLease() {
    Slot& slot = thread_slot();
    if (slot.busy) {
      own_.reset(curl_easy_init());
      handle_ = own_.get();
      return;
    }
    if (!slot.handle) slot.handle.reset(curl_easy_init());
    // If curl_easy_init fails, handle_ stays null and exchange reports the request as unprepared.
    if (!slot.handle) return;
    slot.busy = true;
    slot_ = &slot;
    handle_ = slot.handle.get();
  }
  ~EasyHandleLease() {
    // Only the thread's own handle is detached and reset for reuse; a temporary one is simply
    // freed by own_.
    if (!slot_) return;
    // The connection pool may die before the thread: a handle still attached would keep it alive.
    curl_easy_setopt(handle_, CURLOPT_SHARE, nullptr);
    curl_easy_reset(handle_);
    slot_->busy = false;
  }
  EasyHandleLease(const EasyHandleLease&) = delete;
  EasyHandleLease& operator=(const EasyHandleLease&) = delete;

  CURL* get() const { return handle_; }

 private:
  struct Slot {
    std::unique_ptr<CURL, EasyDeleter> handle;
    bool busy = false;
  };
  static Slot& thread_slot() {
    thread_local Slot slot;
    return slot;
  }

  Slot* slot_ = nullptr;
  std::unique_ptr<CURL, EasyDeleter> own_;
  CURL* handle_ = nullptr;
};

std::string header_line(const std::string& name, const std::string& value) {
  // curl drops a header written "Name:"; "Name;" sends it with an empty value.
  return value.empty() ? name + ";" : name + ": " + value;
}

}  // namespace

// Matches names ignoring ASCII case and returns the first of repeated headers.
std::optional<std::string> find_header(const Headers& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (text::iequals_ascii(key, name)) return value;
  }
  return std::nullopt;
}

// A parse error becomes a failed result carrying the parser's message instead of an exception.
Result<Json> Response::json() const {
  try {
    return Json::parse(body);
  } catch (const std::exception& error) {
    return fail(std::string("geçersiz JSON: ") + error.what());
  }
}

std::string Response::status_text() const { return http::status_text(status); }

Request Request::get(std::string url) {
  Request request;
  request.url = std::move(url);
  return request;
}

Request Request::head(std::string url) {
  Request request = get(std::move(url));
  request.method = "HEAD";
  return request;
}

Request Request::post_json(std::string url, const Json& body) {
  Request request = get(std::move(url));
  request.method = "POST";
  request.body = json_io::dump(body);
  request.headers.emplace_back("Content-Type", "application/json");
  return request;
}

Request Request::post_form(std::string url, const std::vector<std::pair<std::string, std::string>>& fields) {
  Request request = get(std::move(url));
  request.method = "POST";
  for (const auto& [name, value] : fields) {
    // Fields are joined with '&' in the given order, each name and value form-encoded.
    if (!request.body.empty()) request.body += '&';
    request.body += text::form_encode(name) + "=" + text::form_encode(value);
  }
  request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
  return request;
}

Request Request::post_multipart(std::string url, std::vector<FormPart> parts) {
  Request request = get(std::move(url));
  request.method = "POST";
  request.multipart = std::move(parts);
  return request;
}

Request& Request::with_header(std::string name, std::string value) {
  headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

std::string_view reason_phrase(long status) {
  switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non-Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 425: return "Too Early";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 511: return "Network Authentication Required";
    // Unknown codes give an empty phrase, so status_text prints only the number: 299 gives "299",
    // 404 gives "404 Not Found".
    default: return "";
  }
}

std::string status_text(long status) {
  std::string out = std::to_string(status);
  if (auto phrase = reason_phrase(status); !phrase.empty()) out += " " + std::string(phrase);
  return out;
}

struct Client::Impl {
  ClientSettings settings;
  CURLSH* share = nullptr;
  // One mutex per curl lock kind, indexed by curl_lock_data, so DNS, connection and TLS-session
  // sharing do not block one another.
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

  ~Impl() {
    if (share) curl_share_cleanup(share);
  }

  // Shared and exclusive requests both take the mutex exclusively.
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Impl*>(user)->locks[data].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) { static_cast<Impl*>(user)->locks[data].unlock(); }

  Result<Response> exchange(const Request& request, const std::string& address, const std::string& method,
                            std::chrono::milliseconds remaining) const;
};

failure_text::Reason transport_reason(int curl_code, long os_error) {
  using failure_text::Reason;
  switch (static_cast<CURLcode>(curl_code)) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return Reason::name_not_resolved;
    case CURLE_COULDNT_CONNECT: {
      // Refused, unreachable or timed out: the system's errno tells which.
      Reason reason = failure_text::reason_of(std::error_code(static_cast<int>(os_error), std::generic_category()));
      // An errno that maps to no network reason is reported as a generic network failure rather
      // than a system one.
      return reason == Reason::other_system ? Reason::other_network : reason;
    }
    case CURLE_OPERATION_TIMEDOUT: return Reason::timed_out;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH: return Reason::certificate;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CIPHER:
    case CURLE_USE_SSL_FAILED: return Reason::secure_channel;
    case CURLE_GOT_NOTHING: return Reason::no_answer;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR: return Reason::connection_lost;
    case CURLE_PARTIAL_FILE: return Reason::incomplete_answer;
    case CURLE_FILESIZE_EXCEEDED: return Reason::too_large;
    case CURLE_ABORTED_BY_CALLBACK: return Reason::interrupted;
    case CURLE_UNSUPPORTED_PROTOCOL: return Reason::unsupported_address;
    case CURLE_TOO_MANY_REDIRECTS: return Reason::too_many_redirects;
    default: return Reason::other_network;
  }
}

Result<Client> build_client(const ClientSettings& settings) {
  ensure_curl_initialised();
  // Impl lives on the heap so the pointer given as share userdata stays valid however the Client
  // is moved.
  auto impl = std::make_shared<Client::Impl>();
  impl->settings = settings;
  impl->share = curl_share_init();
  if (!impl->share) return fail("bağlantı havuzu oluşturulamadı");
  CURLSHcode code = curl_share_setopt(impl->share, CURLSHOPT_LOCKFUNC, &Client::Impl::lock);
  if (code == CURLSHE_OK) code = curl_share_setopt(impl->share, CURLSHOPT_UNLOCKFUNC, &Client::Impl::unlock);
  if (code == CURLSHE_OK) code = curl_share_setopt(impl->share, CURLSHOPT_USERDATA, impl.get());
  // The chained checks keep the first failing code, so the error text names the first option that
  // failed.
  for (curl_lock_data data : {CURL_LOCK_DATA_CONNECT, CURL_LOCK_DATA_DNS, CURL_LOCK_DATA_SSL_SESSION}) {
    if (code == CURLSHE_OK) code = curl_share_setopt(impl->share, CURLSHOPT_SHARE, data);
  }
  if (code != CURLSHE_OK) return fail(curl_share_strerror(code));
  return Client(std::move(impl));
}

const ClientSettings& Client::settings() const { return impl_->settings; }

Result<Response> Client::Impl::exchange(const Request& request, const std::string& address,
                                        const std::string& method, std::chrono::milliseconds remaining) const {
  Exchange exchange;
  exchange.request = &request;
  // A max_redirects of zero or less returns redirect answers as they are, with their head
  // delivered to the sink.
  exchange.follow_redirects = settings.max_redirects > 0;

  EasyHandleLease easy;
  CURL* e = easy.get();
  if (!e) return fail("HTTP isteği hazırlanamadı");
  char error_buffer[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(e, CURLOPT_URL, address.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are followed in Client::send, so each hop gets its own scheme, origin and method
  // checks.
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_SHARE, share);
  // Keeps curl from using signals for timeouts, since requests run on several threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(e, CURLOPT_USERAGENT, settings.user_agent.c_str());
  // Both timeouts come from the time left before the overall deadline, so later hops get less.
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(remaining.count()));
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(std::min(settings.connect_timeout, remaining).count()));
  curl_easy_setopt(e, CURLOPT_MAXAGE_CONN, static_cast<long>(settings.idle_timeout.count()));
  curl_easy_setopt(e, CURLOPT_MAXCONNECTS, settings.max_idle_connections);
  curl_easy_setopt(e, CURLOPT_TCP_NODELAY, settings.tcp_no_delay ? 1L : 0L);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &on_header_line);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &exchange);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &on_body_bytes);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &exchange);
  curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, &open_socket);
  if (auto target = parse_url(address); target && is_loopback(target->host)) {
    curl_easy_setopt(e, CURLOPT_PROXY, "");  // local fakes and the local API never go through a proxy
  }

  std::unique_ptr<curl_slist, HeaderListDeleter> header_list;
  // curl_slist_append returns the new list or null; on null the old list is kept, so a failed
  // append loses only that header.
  auto add_header = [&](const std::string& line) {
    curl_slist* grown = curl_slist_append(header_list.get(), line.c_str());
    if (grown) {
      (void)header_list.release();
      header_list.reset(grown);
    }
  };
  for (const auto& [name, value] : request.headers) add_header(header_line(name, value));
  add_header("Expect:");  // no 100-continue round trip before bodies
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, header_list.get());

  std::unique_ptr<curl_mime, MimeDeleter> mime;
  // sends_body matters only for CUSTOMREQUEST below. PUT, PATCH or DELETE get their own verb while
  // their body goes out the same way a POST body does.
  const bool sends_body = method != "GET" && method != "HEAD";
  if (method == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (method == "GET") {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (!request.multipart.empty()) {
    mime.reset(curl_mime_init(e));
    for (const auto& part : request.multipart) {
      curl_mimepart* field = curl_mime_addpart(mime.get());
      curl_mime_name(field, part.name.c_str());
      curl_mime_data(field, part.data.data(), part.data.size());
      if (!part.filename.empty()) curl_mime_filename(field, part.filename.c_str());
      if (!part.content_type.empty()) curl_mime_type(field, part.content_type.c_str());
    }
    curl_easy_setopt(e, CURLOPT_MIMEPOST, mime.get());
  } else {
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.body.data());
  }
  if (sends_body && method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());

  CURLcode code = curl_easy_perform(e);
  // Checked first, so a sink's refusal is reported as its own failure rather than as curl's write
  // error.
  if (exchange.sink_failed) return fail("aktarım alıcı tarafından durduruldu");
  // A declined head also makes curl fail, but that case ends as a normal response without a body.
  if (code != CURLE_OK && !exchange.body_declined) {
    long os_error = 0;
    curl_easy_getinfo(e, CURLINFO_OS_ERRNO, &os_error);
    return fail(transport_error(code, os_error, error_buffer, address));
  }
  // No body bytes arrived (an empty body, HEAD, or 204), so the redirect decision and head
  // delivery that on_body_bytes would have made happen here.
  if (!exchange.body_started) {
    exchange.redirecting = exchange.follow_redirects && is_redirect_status(exchange.response.status) &&
                           exchange.response.header("Location").has_value();
    if (!exchange.redirecting) exchange.deliver_head();
  }
  return std::move(exchange.response);
}

// Each hop checks the time left, rewrites the address and sends. The answer is returned as soon as
// it is not a redirect that may be followed.
Result<Response> Client::send(const Request& original) const {
  const auto refused = [](const std::string& url) {
    return fail("yalnızca http ve https adresleri desteklenir: " + url);
  };
  auto current = parse_url(original.url);
  if (!current) return refused(original.url);

  // One deadline covers the whole chain, not each hop.
  const auto deadline = clocks::steady_now() + impl_->settings.total_timeout;
  Request request = original;
  std::string address = original.url;
  bool secure = current->scheme == "https";

  for (int hop = 0;; ++hop) {
    auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clocks::steady_now());
    if (remaining.count() <= 0) return fail("zaman aşımı (" + address + ")");
    // Only the rewritten address is contacted; the response's url and the resolving of Location
    // use the address before rewriting.
    auto actual = rewrite_url(address);
    if (!actual) return actual.take_error();

    auto answer = impl_->exchange(request, *actual, request.method, remaining);
    if (!answer) return answer;
    answer->url = address;
    auto location = answer->header("Location");
    if (!is_redirect_status(answer->status) || !location || impl_->settings.max_redirects <= 0) return answer;
    // With max_redirects of 2, redirects at hops 0 and 1 are followed, and a redirect at hop 2
    // fails.
    if (hop + 1 > impl_->settings.max_redirects) return fail("çok fazla yönlendirme (" + original.url + ")");

    auto next_address = resolve_url(address, *location);
    auto next = next_address ? parse_url(*next_address) : std::nullopt;
    // A Location that cannot be resolved, or does not parse as an http or https address, is
    // refused with the Location's own text.
    if (!next) return refused(location.value());
    // Once the chain has reached https it may not go back to http, and secure stays true for the
    // rest of the chain.
    if (secure && next->scheme != "https") return fail("https adresinden http adresine yönlendirme reddedildi: " + *next_address);
    secure = secure || next->scheme == "https";

    // Browsers' rules: 303 turns anything but HEAD into GET, 301 and 302 turn POST into GET.
    const long status = answer->status;
    if ((status == 303 && request.method != "HEAD") || ((status == 301 || status == 302) && request.method == "POST")) {
      request.method = "GET";
      request.body.clear();
      request.multipart.clear();
      std::erase_if(request.headers, [](const auto& h) { return text::iequals_ascii(h.first, "Content-Type"); });
    }
    // On any change of origin the Authorization and Cookie headers are removed from the working
    // request, and they stay removed even if a later hop returns to the first origin.
    if (next->origin() != current->origin()) {
      // Credentials are meant for the origin they were given to.
      std::erase_if(request.headers, [](const auto& h) {
        return text::iequals_ascii(h.first, "Authorization") || text::iequals_ascii(h.first, "Cookie");
      });
    }
    current = next;
    address = *next_address;
  }
}

}  // namespace http
