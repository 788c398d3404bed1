// A web view that fills a window: custom scheme, injected script, page messages, navigation filters.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/result.h"
#include "platform/window.h"

namespace platform {

struct SchemeReply {
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// A navigation the page, or a frame inside it, asks for.
struct NavigationRequest {
  std::string url;
  // It follows the user's own click or key press in the page itself: not in a frame inside it, and
  // not a script acting on its own.
  bool by_user_in_page = false;
};

struct WebViewSpec {
  std::filesystem::path data_dir;  // local storage, cookies and cache persist here
  std::string start_url;
  std::string scheme;       // served by scheme_handler, secure and CORS-enabled
  std::string init_script;  // top frame only, before the document's own scripts
  Rgb background;
  bool automation = false;  // may be driven by WebKitWebDriver
  // The page posts text through window.webkit.messageHandlers.ipc.postMessage.
  std::function<void(const std::string& text)> on_message;
  std::function<SchemeReply(const std::string& uri)> on_scheme_request;
  // true lets a navigation go on.
  std::function<bool(const NavigationRequest& request)> allow_navigation;
  // true opens the address in a window of the view's own.
  std::function<bool(const NavigationRequest& request)> allow_new_window;
};

// Only the UI thread calls these.
class WebView {
 public:
  virtual ~WebView() = default;
  // Runs the script in the top document without waiting; on_error gets the engine's message.
  virtual void evaluate_script(const std::string& script, std::function<void(const std::string&)> on_error) = 0;
  virtual void open_devtools() = 0;
  // The address of the top document now shown.
  virtual std::string current_uri() const = 0;
  virtual void load_uri(const std::string& uri) = 0;
};

Result<std::unique_ptr<WebView>> create_web_view(Window& window, WebViewSpec spec);

// Where the web view paints without GL compositing, keeps the GL driver (software GL loads a whole
// compiler) out of the launcher's own process: only the web process that draws the page's WebGL loads
// it. The programs the launcher starts do not inherit these settings. Call it before any thread
// starts: it changes the environment.
void keep_gl_out_of_the_launcher_process();

}  // namespace platform
