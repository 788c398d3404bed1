// Builds the web view of the main window: data folder, scheme, injected bridge, message handler and
// the navigation filters that keep the view on the launcher's own pages.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/webview.h"

namespace webview_host {

inline constexpr const char* kStartPage = "zarevuvo://localhost/index.html";
inline constexpr const char* kScheme = "zarevuvo";

// Parsed scheme, host, port and path are matched, not substrings, so an address cannot smuggle an
// allowed name into its user part, query or a longer port.
bool is_allowed_webview_url(std::string_view address);

// The lower-cased host of an absolute address ("" when it has none).
std::string host_of(std::string_view address);

// The launcher's own page: the only one the bridge answers.
bool is_app_page(std::string_view address);

// Opens an address outside the view (the user's browser).
using LinkOpener = std::function<void(const std::string& url)>;
// Answers one request of the launcher's scheme.
using SchemeServer = std::function<platform::SchemeReply(const std::string& uri, const std::filesystem::path& data_root)>;

// The filter of both navigations and new windows: true when the view may go there; otherwise an http
// or https address is handed to the opener (never file: or any other scheme) and false comes back.
bool allow_or_open_outside(const std::string& url, const LinkOpener& open_outside);

struct HostSetup {
  std::filesystem::path data_root;
  std::string start_url = kStartPage;
  std::string init_script;
  SchemeServer serve;
  LinkOpener open_outside;
  std::function<void(const std::string& text)> on_message;
  bool automation = false;
};

Result<std::unique_ptr<platform::WebView>> build_web_view(platform::Window& window, HostSetup setup);

}  // namespace webview_host
