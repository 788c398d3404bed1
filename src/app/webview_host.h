// Builds the web view of the main window: data folder, scheme, injected bridge, message handler and
// the navigation filters that keep the view on the launcher's own pages.
#pragma once

#include <filesystem>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/webview.h"

namespace webview_host {

inline constexpr const char* kStartPage = "zarevuvo://localhost/index.html";
inline constexpr const char* kScheme = "zarevuvo";

// Parsed scheme, host, port and path are matched, not substrings, so an address cannot smuggle an
// allowed name into its user part, query or a longer port. The video page's own listener, where the
// local API sends frames of "/ytplayer", is allowed when its port is given.
bool is_allowed_webview_url(std::string_view address, std::optional<std::uint16_t> video_page_port = std::nullopt);

// The lower-cased host of an absolute address ("" when it has none).
std::string host_of(std::string_view address);

// The launcher's own page: the only one the bridge answers.
bool is_app_page(std::string_view address);

// Opens an address outside the view (the user's browser).
using LinkOpener = std::function<void(const std::string& url)>;
// Answers one request of the launcher's scheme.
using SchemeServer = std::function<platform::SchemeReply(const std::string& uri, const std::filesystem::path& data_root)>;

// The filter of both navigations and new windows: true when the view may go there; otherwise false,
// and an http or https address (never file: or any other scheme) is handed to the opener only when
// the user's own click or key press in the page led there. A frame, or a script on its own, opens
// nothing; the page opens outside links on purpose through "open-external".
bool allow_or_open_outside(const platform::NavigationRequest& request, const LinkOpener& open_outside,
                           std::optional<std::uint16_t> video_page_port = std::nullopt);

struct HostSetup {
  std::filesystem::path data_root;
  std::string start_url = kStartPage;
  std::string init_script;
  SchemeServer serve;
  LinkOpener open_outside;
  std::function<void(const std::string& text)> on_message;
  bool automation = false;
  std::optional<std::uint16_t> video_page_port;
};

Result<std::unique_ptr<platform::WebView>> build_web_view(platform::Window& window, HostSetup setup);

}  // namespace webview_host
