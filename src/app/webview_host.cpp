/*
 * Decides which addresses the web view may load, and builds the view. parse_url splits an address
 * into a lower-cased scheme and host, an optional port and a path. is_app_page and
 * is_allowed_webview_url compare those parts with fixed rules. allow_or_open_outside applies those
 * rules to both navigation and new-window requests, sending refused web links the user clicked to
 * the outside opener. build_web_view turns the host setup into the platform spec.
 */
#include "app/webview_host.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

#include "common/text.h"
#include "common/network_config.h"

namespace webview_host {

namespace {

struct UrlParts {
  std::string scheme;
  std::string host;
  std::optional<int> port;
  std::string path;
};

// A scheme must start with a letter, followed by letters, digits, "+", "-" or "."; "1http" is
// rejected.
bool valid_scheme(std::string_view scheme) {
  if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0]))) return false;
  return std::all_of(scheme.begin(), scheme.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

std::optional<UrlParts> parse_url(std::string_view address) {
  auto colon = address.find(':');
  if (colon == std::string_view::npos || !valid_scheme(address.substr(0, colon))) return std::nullopt;
  UrlParts parts;
  parts.scheme = text::to_lower_ascii(address.substr(0, colon));
  std::string_view rest = address.substr(colon + 1);
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    auto end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    auto port_colon = authority.rfind(':');
    // A colon followed later by "]" lies inside an IPv6 literal: "[::1]" keeps no port, while
    // "[::1]:80" splits off 80. An empty port after a colon counts as no port.
    if (port_colon != std::string_view::npos && authority.find(']', port_colon) == std::string_view::npos) {
      std::string_view port = authority.substr(port_colon + 1);
      authority = authority.substr(0, port_colon);
      if (!port.empty()) {
        // More than five digits, or any non-digit, rejects the whole address.
        if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
          return std::nullopt;
        }
        parts.port = std::stoi(std::string(port));
      }
    }
    parts.host = text::to_lower_ascii(authority);
  }
  parts.path = std::string(rest.substr(0, rest.find_first_of("?#")));
  return parts;
}

bool is_web_scheme(const UrlParts& url) { return url.scheme == "http" || url.scheme == "https"; }


bool is_video_embed(const UrlParts& url) {
  static constexpr std::array<std::string_view, 4> kEmbedHosts = {"youtube.com", "www.youtube.com",
                                                                   "youtube-nocookie.com", "www.youtube-nocookie.com"};
  if (!is_web_scheme(url) || url.port) return false;
  if (std::find(kEmbedHosts.begin(), kEmbedHosts.end(), url.host) == kEmbedHosts.end()) return false;
  // "/embed" or paths under it match, but "/embedded" does not. Any explicit port refuses the
  // embed.
  return url.path == "/embed" || url.path.starts_with("/embed/");
}

}  // namespace

std::string host_of(std::string_view origin) {
  auto parts = parse_url(origin);
  return parts ? parts->host : std::string();
}

bool is_app_page(std::string_view address) {
  auto url = parse_url(address);
  // Only the app scheme with exact host "localhost" and no explicit port counts; "localhost:80"
  // does not.
  return url && url->scheme == kScheme && url->host == "localhost" && !url->port;
}

bool is_allowed_webview_url(std::string_view address, std::optional<std::uint16_t> video_page_port) {
  auto url = parse_url(address);
  if (!url) return false;
  // These schemes are always allowed, whatever follows the colon.
  if (url->scheme == "about" || url->scheme == "data" || url->scheme == "blob") return true;
  if (is_app_page(address)) return true;
  if (is_web_scheme(*url) && url->host == "zarevuvo.localhost" && !url->port) return true;
  if (url->scheme == "http" && (url->host == "localhost" || url->host == "127.0.0.1") && url->port == 4545) return true;
  if (url->scheme == "http" && url->host == "127.0.0.1" && video_page_port && url->port == *video_page_port) return true;
  // The map host is computed once, on the first call, and reused for the rest of the process.
  static const std::string map_host = host_of(network_config::map_origin());
  if (is_web_scheme(*url) && !map_host.empty() && url->host == map_host && url->port == 8123) return true;
  return is_video_embed(*url);
}

bool allow_or_open_outside(const platform::NavigationRequest& request, const LinkOpener& open_outside,
                           std::optional<std::uint16_t> video_page_port) {
  if (is_allowed_webview_url(request.url, video_page_port)) return true;
  auto parts = parse_url(request.url);
  // Only user-initiated http or https requests with a host are opened outside. Either way the view
  // itself never loads a refused address.
  if (request.by_user_in_page && parts && is_web_scheme(*parts) && !parts->host.empty() && open_outside) {
    open_outside(request.url);
  }
  return false;
}

Result<std::unique_ptr<platform::WebView>> build_web_view(platform::Window& window, HostSetup setup) {
  platform::WebViewSpec spec;
  spec.data_dir = setup.data_root / "webview2-data";
  spec.start_url = setup.start_url;
  spec.scheme = kScheme;
  spec.init_script = std::move(setup.init_script);
  spec.background = platform::Rgb{11, 14, 20};
  spec.automation = setup.automation;
  spec.on_message = std::move(setup.on_message);
  // The lambda keeps its own copy of the data root for every scheme request.
  spec.on_scheme_request = [serve = std::move(setup.serve), root = setup.data_root](const std::string& uri) {
    return serve(uri, root);
  };
  auto filter = [open = std::move(setup.open_outside),
                 video_page_port = setup.video_page_port](const platform::NavigationRequest& request) {
    return allow_or_open_outside(request, open, video_page_port);
  };
  // One filter governs both navigation and new-window requests, so a popup cannot reach an address
  // plain navigation would refuse.
  spec.allow_navigation = filter;
  spec.allow_new_window = filter;
  return platform::create_web_view(window, std::move(spec));
}

}  // namespace webview_host
