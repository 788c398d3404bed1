/*
 * Parses absolute http and https addresses with libcurl's URL API into lower-cased parts, resolves
 * redirect references against a base address, and applies the rewrite named by ZARNO_URL_REWRITE.
 * rewrite_url reads the variable on every call and gets its rules from one process-wide cache
 * keyed by file name and file stat. It then compares the address's origin with each rule's origin
 * in list order. Keys that do not parse are dropped. Targets that do not parse are kept as
 * unusable, so a matching address is an error rather than passing through unchanged.
 */
#include "services/http_url.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "common/files.h"
#include "common/json.h"
#include "common/text.h"
#include "platform/file_system.h"

namespace http {

namespace {

// Lets unique_ptr release a CURLU handle with curl_url_cleanup on every return path.
struct UrlHandleDeleter {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleDeleter>;

// Copies the part into a std::string and releases libcurl's buffer with curl_free; nullopt
// whenever libcurl reports anything but CURLUE_OK.
std::optional<std::string> url_part(CURLU* handle, CURLUPart part, unsigned flags = 0) {
  char* value = nullptr;
  if (curl_url_get(handle, part, &value, flags) != CURLUE_OK) return std::nullopt;
  std::string copy = value;
  curl_free(value);
  return copy;
}

// Only http and https pass parse_url, so every scheme other than https gets 80.
int default_port(std::string_view scheme) { return scheme == "https" ? 443 : 80; }

}  // namespace

std::string Url::origin() const {
  std::string out = scheme + "://" + host;
  if (port != default_port(scheme)) out += ":" + std::to_string(port);
  return out;
}

// Example: path "/a" and query "x=1" give "/a?x=1"; with an empty query, just "/a".
std::string Url::target() const { return query.empty() ? path : path + "?" + query; }

std::optional<Url> parse_url(std::string_view url) {
  UrlHandle handle(curl_url());
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  Url out;
  auto scheme = url_part(handle.get(), CURLUPART_SCHEME);
  auto host = url_part(handle.get(), CURLUPART_HOST);
  // CURLU_DEFAULT_PORT makes libcurl return the scheme's default port when the address names none,
  // so port is set for both schemes.
  auto port = url_part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || host->empty() || !port) return std::nullopt;
  out.scheme = text::to_lower_ascii(*scheme);
  if (out.scheme != "http" && out.scheme != "https") return std::nullopt;
  out.host = text::to_lower_ascii(*host);
  // libcurl's port text is decimal digits, so atoi gives the number directly.
  out.port = std::atoi(port->c_str());
  out.path = url_part(handle.get(), CURLUPART_PATH).value_or("/");
  // Keeps target() valid when libcurl reports an empty path.
  if (out.path.empty()) out.path = "/";
  out.query = url_part(handle.get(), CURLUPART_QUERY).value_or("");
  return out;
}

// Sets the base first and then the reference on the same handle; libcurl resolves a relative
// reference against the URL already set, and an absolute one replaces it. No http or https check
// is made here.
std::optional<std::string> resolve_url(std::string_view base, std::string_view reference) {
  UrlHandle handle(curl_url());
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, std::string(base).c_str(), 0) != CURLUE_OK ||
      curl_url_set(handle.get(), CURLUPART_URL, std::string(reference).c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  return url_part(handle.get(), CURLUPART_URL);
}

namespace {

struct RewriteRule;
using RewriteRules = std::shared_ptr<const std::vector<RewriteRule>>;

struct RewriteRule {
  std::string origin;
  std::string written;                     // the key as the file writes it
  std::optional<std::string> replacement;  // nullopt: the target is not a usable address
};

// The rewrite file as last read, kept while the file's stat stays the same.
struct RewriteCache {
  std::mutex mutex;
  std::string file;
  std::optional<platform::RegularFileStat> stat;
  RewriteRules rules;
};

// Any read or JSON failure, or a top level that is not an object, fails the whole file, not only
// one rule.
Result<RewriteRules> read_rewrite_rules(const std::string& file) {
  auto bytes = files::read_all(file);
  if (!bytes) return fail("adres yönlendirme dosyası okunamadı: " + bytes.error());
  auto map = json_io::parse_lenient(*bytes);
  if (!map || !map->is_object()) return fail("adres yönlendirme dosyası geçersiz: " + file);
  std::vector<RewriteRule> rules;
  for (const auto& [from, to] : map->items()) {
    auto from_url = parse_url(from);
    if (!from_url) continue;
    RewriteRule rule{from_url->origin(), from, std::nullopt};
    if (to.is_string() && parse_url(to.get<std::string>())) {
      std::string replacement = to.get<std::string>();
      while (!replacement.empty() && replacement.back() == '/') replacement.pop_back();
      rule.replacement = std::move(replacement);
    }
    rules.push_back(std::move(rule));
  }
  return std::make_shared<const std::vector<RewriteRule>>(std::move(rules));
}

Result<RewriteRules> current_rewrite_rules(const std::string& file) {
  static RewriteCache cache;
  // The stat is taken before locking. A failed stat never matches the cache, so the file is read
  // again.
  auto stat = platform::regular_file_stat(file);
  std::lock_guard lock(cache.mutex);
  if (stat && cache.stat == stat && cache.file == file) return cache.rules;
  auto rules = read_rewrite_rules(file);
  // A read failure leaves the cached rules in place and returns the error, so a broken edit fails
  // every call until the file reads again.
  if (!rules) return rules;
  cache.file = file;
  cache.stat = stat;
  cache.rules = *rules;
  return rules;
}

}  // namespace

Result<std::string> rewrite_url(const std::string& url) {
  const char* file = std::getenv("ZARNO_URL_REWRITE");
  // An unset or empty variable switches rewriting off.
  if (!file || !*file) return url;
  auto rules = current_rewrite_rules(file);
  if (!rules) return rules.take_error();

  auto parsed = parse_url(url);
  // An address that does not parse is passed on unchanged and left to the transport to refuse.
  if (!parsed) return url;
  const std::string origin = parsed->origin();
  // The first rule with the same origin decides; later duplicates of that origin are never
  // reached.
  for (const RewriteRule& rule : **rules) {
    if (rule.origin != origin) continue;
    // The error names the key as the file wrote it, so the faulty entry can be found.
    if (!rule.replacement) return fail("adres yönlendirme hedefi geçersiz: " + rule.written);
    return *rule.replacement + parsed->target();
  }
  return url;
}

}  // namespace http
