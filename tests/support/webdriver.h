// A small W3C WebDriver client: WebKitWebDriver starts the real launcher with --automation and the
// tests drive its page (find, click, type, run scripts, take screenshots) as a user would.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace testkit {

namespace fs = std::filesystem;

// A socket listening on 127.0.0.1 at a port the kernel picks; the caller closes fd.
struct LoopbackListener {
  int fd = -1;
  int port = 0;
};
LoopbackListener listen_on_loopback(int backlog = 4);
// A loopback port nobody listens on now.
int free_loopback_port();

// Everything a launcher started for a test needs: a private HOME (the data root and debug log live
// there), a private runtime folder for its single-instance lock, and its own local API port.
struct LauncherSandbox {
  fs::path root;  // HOME is root/home, XDG_RUNTIME_DIR root/run
  int api_port = 0;

  explicit LauncherSandbox(fs::path root_dir, int port = free_loopback_port());
  fs::path home() const { return root / "home"; }
  fs::path debug_log() const { return home() / "zarno-debug.log"; }
  std::vector<std::pair<std::string, std::string>> environment() const;
};

struct WebDriverOptions {
  fs::path binary;                                       // the launcher
  std::vector<std::string> args;                         // besides --automation
  std::vector<std::pair<std::string, std::string>> env;  // the launcher inherits them from the driver
  std::chrono::seconds start_timeout{90};
};

// One element found on the page (the W3C element reference).
struct Element {
  std::string id;
};

class WebDriverSession {
 public:
  // Starts WebKitWebDriver on a free port and opens a session, which starts the launcher.
  static Result<std::unique_ptr<WebDriverSession>> start(const WebDriverOptions& options);
  // The built launcher in the sandbox's environment.
  static Result<std::unique_ptr<WebDriverSession>> start_launcher(const LauncherSandbox& sandbox);
  ~WebDriverSession();  // closes the session (the launcher ends) and stops the driver
  WebDriverSession(const WebDriverSession&) = delete;
  WebDriverSession& operator=(const WebDriverSession&) = delete;

  // Runs a function body in the page; `arguments` are passed as its arguments.
  Result<Json> execute(const std::string& script, Json arguments = Json::array());
  // The same for a body that calls its last argument with the result.
  Result<Json> execute_async(const std::string& script, Json arguments = Json::array());
  // Imports the page's test hook (every page module's exports) as window.zarno, for scripts that call
  // the page's own functions; again after each reload.
  Status load_test_hook();
  // Polls an expression until it is truthy; its last value, or the failure when time runs out.
  Result<Json> wait_for(const std::string& expression, std::chrono::milliseconds timeout = std::chrono::seconds(30));

  Result<Element> find(const std::string& css);
  // Waits until the selector matches a displayed element, and hands back the element it saw.
  Result<Element> wait_for_element(const std::string& css,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(30));
  Status click(const Element& element);
  // Waits for the selector and for it to stand still, then clicks it as soon as nothing covers it (a
  // dialog still moving in, for example, intercepts clicks for a moment).
  Status click(const std::string& css, std::chrono::milliseconds timeout = std::chrono::seconds(30));
  Status type(const Element& element, const std::string& text);
  Result<std::string> text(const Element& element);

  // Later commands act in the document of the frame element; switch_to_top returns to the page.
  Status switch_to_frame(const Element& frame);
  Status switch_to_top();

  // The page's viewport as PNG bytes; save_screenshot also writes them to a file.
  Result<std::string> screenshot();
  Status save_screenshot(const fs::path& file);

 private:
  struct Driver;
  explicit WebDriverSession(std::unique_ptr<Driver> driver);
  Result<Json> command(const std::string& method, const std::string& path, const Json& body = Json::object());
  // Waits until the selector matches a displayed element for which `condition` (an expression of `e`)
  // holds, and hands back that very element.
  Result<Element> wait_for_shown(const std::string& css, const std::string& condition,
                                 std::chrono::milliseconds timeout);
  std::unique_ptr<Driver> driver_;
};

}  // namespace testkit
