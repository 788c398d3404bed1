/*
 * Implements a WebDriver client over HTTP for the launcher tests. start spawns WebKitWebDriver on
 * a free loopback port, polls /status until it answers, then posts a new-session request whose
 * capabilities name the launcher binary and its arguments. The session id is kept in Driver, whose
 * destructor deletes the session and then kills and reaps the driver process. The other methods
 * build paths under /session/<id> and go through command. command turns transport faults,
 * unreadable replies and non-200 statuses into failures, and otherwise returns the reply's
 * "value". The waiting helpers poll page scripts every 100 ms against a deadline.
 */
#include "support/webdriver.h"

#include <httplib.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <thread>

#include "common/text.h"
#include "platform/process.h"
#include "support/test_support.h"

namespace testkit {

using namespace std::chrono_literals;

namespace {

// The member name under which the W3C protocol wraps an element id, both in replies and in command
// arguments.
constexpr const char* kElementKey = "element-6066-11e4-a52e-4f735466cecf";

// Mirrors JavaScript truthiness for values a script can return: null, false, 0 and "" are false,
// while arrays and objects, even empty ones, are true.
bool truthy(const Json& value) {
  if (value.is_null()) return false;
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<double>() != 0;
  if (value.is_string()) return !value.get<std::string>().empty();
  return true;
}

// The W3C reference to an element, as commands take it and scripts hand it back.
Json reference(const Element& element) { return {{kElementKey, element.id}}; }

// Yields nothing for any value that is not an object holding this key with a string, e.g. the null
// a page script returns when its selector matched nothing.
std::optional<Element> referenced(const Json& value) {
  if (!value.is_object() || !value.contains(kElementKey) || !value[kElementKey].is_string()) return std::nullopt;
  return Element{value[kElementKey].get<std::string>()};
}

// Clamped at zero, so a deadline already passed hands on a zero timeout rather than a negative
// one.
std::chrono::milliseconds time_left(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return std::max(left, std::chrono::milliseconds(0));
}

}  // namespace

// sin_port is left zero, which lets the kernel choose the port; getsockname reads back the chosen
// port, converted from network byte order.
LoopbackListener listen_on_loopback(int backlog) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  ::listen(fd, backlog);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  return LoopbackListener{fd, ntohs(address.sin_port)};
}

// Borrows a port the kernel picked and releases it before returning, handing back only its number.
int free_loopback_port() {
  LoopbackListener listener = listen_on_loopback();
  ::close(listener.fd);
  return listener.port;
}

// Creating home() also creates root; root/run is then restricted to its owner (0700).
LauncherSandbox::LauncherSandbox(fs::path root_dir, int port) : root(std::move(root_dir)), api_port(port) {
  fs::create_directories(home());
  fs::create_directories(root / "run");
  ::chmod((root / "run").c_str(), 0700);
}

std::vector<std::pair<std::string, std::string>> LauncherSandbox::environment() const {
  std::string home_dir = home().string();
  return {{"HOME", home_dir},
          {"APPDATA", home_dir},
          {"USERPROFILE", home_dir},
          {"XDG_RUNTIME_DIR", (root / "run").string()},
          {"XDG_CONFIG_HOME", home_dir + "/.config"},
          {"XDG_DATA_HOME", home_dir + "/.local/share"},
          {"PORT", std::to_string(api_port)},
          {"ZARNO_FRIENDS_API_BASE", "http://127.0.0.1:" + std::to_string(api_port)}};
}

// Owns the driver process and its HTTP client; session stays empty until the new-session reply has
// been read.
struct WebDriverSession::Driver {
  std::unique_ptr<platform::ChildProcess> process;
  std::unique_ptr<httplib::Client> client;
  std::string session;

  // The DELETE goes out while the driver still runs to receive it, and only then is the process
  // killed and waited for. A Driver dropped before a session id was stored sends no DELETE.
  ~Driver() {
    if (client && !session.empty()) client->Delete("/session/" + session);
    if (process) {
      process->kill();
      process->wait();
    }
  }
};

WebDriverSession::WebDriverSession(std::unique_ptr<Driver> driver) : driver_(std::move(driver)) {}
WebDriverSession::~WebDriverSession() = default;

Result<std::unique_ptr<WebDriverSession>> WebDriverSession::start(const WebDriverOptions& options) {
  auto driver = std::make_unique<Driver>();
  // The port is only borrowed here; the driver binds it itself through --port.
  int port = free_loopback_port();
  platform::SpawnOptions spawn;
  spawn.argv = {"WebKitWebDriver", "--port=" + std::to_string(port)};
  spawn.env_set = options.env;
  spawn.capture_stdout = false;
  spawn.capture_stderr = false;
  auto process = platform::spawn(spawn);
  if (!process.ok()) return fail("WebKitWebDriver did not start: " + process.error());
  driver->process = std::move(*process);

  driver->client = std::make_unique<httplib::Client>("127.0.0.1", port);
  // Until the session exists, reads may take up to start_timeout (90 s by default), since the
  // new-session reply waits for the launcher to start; afterwards the limit drops to 60 s.
  driver->client->set_read_timeout(std::chrono::duration_cast<std::chrono::seconds>(options.start_timeout));
  // The Get result converts to true only once a reply arrives, so this waits up to 20 s for the
  // driver to listen.
  if (!wait_until([&] { return static_cast<bool>(driver->client->Get("/status")); }, 20s)) {
    return fail("WebKitWebDriver never answered");
  }

  // --automation always comes first, followed by options.args in their order.
  Json args = Json::array({"--automation"});
  for (const auto& arg : options.args) args.push_back(arg);
  Json capabilities = {{"capabilities",
                        {{"alwaysMatch",
                          {{"webkitgtk:browserOptions", {{"binary", options.binary.string()}, {"args", args}}}}}}}};
  // The session object exists before the POST because command works through driver_. If the POST
  // fails, returning destroys it, and its Driver only stops the process since session is still
  // empty.
  std::unique_ptr<WebDriverSession> session(new WebDriverSession(std::move(driver)));
  auto created = session->command("POST", "/session", capabilities);
  if (!created.ok()) return created.take_error();
  // value() gives "" when sessionId is absent, which the next check turns into a failure.
  session->driver_->session = created->value("sessionId", "");
  if (session->driver_->session.empty()) return fail("no session id in " + created->dump());
  session->driver_->client->set_read_timeout(60s);
  return session;
}

Result<std::unique_ptr<WebDriverSession>> WebDriverSession::start_launcher(const LauncherSandbox& sandbox) {
  WebDriverOptions options;
  options.binary = binary_dir() / "zarno-launcher";
  options.env = sandbox.environment();
  return start(options);
}

Result<Json> WebDriverSession::command(const std::string& method, const std::string& path, const Json& body) {
  auto& client = *driver_->client;
  // Any method other than GET and DELETE is sent as a POST carrying the serialized body; GET and
  // DELETE send no body.
  httplib::Result answer = method == "GET"      ? client.Get(path)
                           : method == "DELETE" ? client.Delete(path)
                                                : client.Post(path, body.dump(), "application/json");
  if (!answer) return fail(method + " " + path + ": " + httplib::to_string(answer.error()));
  auto parsed = json_io::parse_lenient(answer->body);
  // A reply that is not a JSON object fails even with status 200.
  if (!parsed || !parsed->is_object()) return fail(method + " " + path + ": unreadable answer " + answer->body);
  Json value = (*parsed)["value"];
  // Error replies carry error and message inside value; e.g. a 404 with {"error": "no such
  // element", "message": "m"} becomes "POST <path>: no such element: m". When value is not an
  // object, the raw body is reported instead.
  if (answer->status != 200) {
    std::string error = value.is_object() ? value.value("error", "") + ": " + value.value("message", "") : answer->body;
    return fail(method + " " + path + ": " + error);
  }
  return value;
}

Result<Json> WebDriverSession::execute(const std::string& script, Json arguments) {
  // script is a function body, so a result must be returned explicitly, as wait_for does.
  return command("POST", "/session/" + driver_->session + "/execute/sync",
                 {{"script", script}, {"args", std::move(arguments)}});
}

Result<Json> WebDriverSession::execute_async(const std::string& script, Json arguments) {
  // The driver appends a completion callback as the last argument, and the result is whatever the
  // body passes to it.
  return command("POST", "/session/" + driver_->session + "/execute/async",
                 {{"script", script}, {"args", std::move(arguments)}});
}

Status WebDriverSession::load_test_hook() {
  // The dynamic import settles later, so the body reports through the callback: true once
  // window.zarno is set, or the rejection's text.
  auto loaded = execute_async(
      "const done = arguments[arguments.length - 1];"
      "import('/js/test-hook.js').then((hook) => { window.zarno = hook; done(true); }, (err) => done(String(err)));");
  if (!loaded.ok()) return fail(loaded.error());
  // A rejection's text, e.g. "TypeError: ...", is not equal to true and ends up in the message.
  if (*loaded != true) return fail("the page's test hook did not load: " + loaded->dump());
  return ok_status();
}

Result<Json> WebDriverSession::wait_for(const std::string& expression, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  Result<Json> last = fail("not tried");
  do {
    // Wrapping the expression in return (...) lets any expression be passed. The loop runs at
    // least once even with a zero timeout. A failed script call is retried like a falsy value, and
    // the last outcome goes into the timeout message.
    last = execute("return (" + expression + ");");
    if (last.ok() && truthy(*last)) return last;
    std::this_thread::sleep_for(100ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return fail("timed out waiting for " + expression + (last.ok() ? "; last value " + last->dump() : "; " + last.error()));
}

Result<Element> WebDriverSession::find(const std::string& css) {
  auto found = command("POST", "/session/" + driver_->session + "/element",
                       {{"using", "css selector"}, {"value", css}});
  if (!found.ok()) return found.take_error();
  auto element = referenced(*found);
  if (!element) return fail("no element reference for " + css + " in " + found->dump());
  return *element;
}

Result<Element> WebDriverSession::wait_for_element(const std::string& css, std::chrono::milliseconds timeout) {
  // "true" as the condition leaves only the presence and display checks.
  return wait_for_shown(css, "true", timeout);
}

Result<Element> WebDriverSession::wait_for_shown(const std::string& css, const std::string& condition,
                                                 std::chrono::milliseconds timeout) {
  // The script that sees the element shown hands it back: looking it up again could meet a list drawn
  // anew in between, where it no longer is.
  Json selector = css;
  // Dumping the selector as JSON gives a quoted, escaped JavaScript string literal. The arrow
  // function returns the element only when it exists, has at least one client rect and meets the
  // condition; otherwise it returns null, which wait_for treats as not yet.
  auto shown = wait_for("((e) => e && e.getClientRects().length > 0 && (" + condition + ") ? e : null)"
                            "(document.querySelector(" + selector.dump() + "))",
                        timeout);
  if (!shown.ok()) return shown.take_error();
  auto element = referenced(*shown);
  if (!element) return fail("no element reference for " + css + " in " + shown->dump());
  return *element;
}

Status WebDriverSession::switch_to_frame(const Element& frame) {
  // The frame goes in as a W3C element reference, not a bare id.
  auto done = command("POST", "/session/" + driver_->session + "/frame", {{"id", reference(frame)}});
  return done.ok() ? ok_status() : Status(done.take_error());
}

Status WebDriverSession::switch_to_top() {
  // A null id selects the top-level browsing context.
  auto done = command("POST", "/session/" + driver_->session + "/frame", {{"id", nullptr}});
  return done.ok() ? ok_status() : Status(done.take_error());
}

Status WebDriverSession::click(const Element& element) {
  // No body is given, so the default empty object is posted.
  auto done = command("POST", "/session/" + driver_->session + "/element/" + element.id + "/click");
  return done.ok() ? ok_status() : Status(done.take_error());
}

Status WebDriverSession::click(const std::string& css, std::chrono::milliseconds timeout) {
  // One deadline covers both waiting for the element and any retried clicks.
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // The click lands where the element was when the command began: on a drawer still sliding in it
  // would hit the neighbour that has moved there since.
  const std::string still =
      "(() => { for (let a = e; a; a = a.parentElement) { if (a.getAnimations().some((n) => n.playState === 'running'"
      " && n.effect?.getTiming().iterations !== Infinity)) return false; } return true; })()";
  // still walks from e up through its ancestors and rejects the element while any of them runs a
  // finite animation; animations repeating without end, with iterations Infinity, are ignored.
  for (;;) {
    // Each round looks the element up afresh with the time left. Past the deadline it gets a zero
    // timeout, which still tests once.
    auto element = wait_for_shown(css, still, time_left(deadline));
    if (!element.ok()) return element.take_error();
    Status clicked = click(*element);
    // Covered for a moment, or drawn anew since it was seen: the next look finds it again.
    bool passing = !clicked.ok() && (clicked.error().find("intercepted") != std::string::npos ||
                                     clicked.error().find("not interactable") != std::string::npos ||
                                     clicked.error().find("stale element") != std::string::npos);
    // Success, any other failure, or a retryable one once the deadline has passed is returned. So
    // "element click intercepted" at 29.9 s of 30 leads to another round, and at 30.1 s it is
    // returned.
    if (!passing || std::chrono::steady_clock::now() > deadline) return clicked;
    std::this_thread::sleep_for(100ms);
  }
}

Status WebDriverSession::type(const Element& element, const std::string& text) {
  // The text is posted under "text" to the element's value endpoint.
  auto done = command("POST", "/session/" + driver_->session + "/element/" + element.id + "/value", {{"text", text}});
  return done.ok() ? ok_status() : Status(done.take_error());
}

Result<std::string> WebDriverSession::text(const Element& element) {
  auto value = command("GET", "/session/" + driver_->session + "/element/" + element.id + "/text");
  if (!value.ok()) return value.take_error();
  // A non-string value gives an empty string rather than a failure.
  return value->is_string() ? value->get<std::string>() : std::string();
}

Result<std::string> WebDriverSession::screenshot() {
  // WebKit takes the picture at the page's next rendering update, and a page at rest makes none: a dot
  // all but transparent, changed every frame for two seconds, keeps them coming until the picture is taken.
  auto asked = execute(
      "const dot = document.createElement('div');"
      "dot.style.cssText = 'position: fixed; left: 0; top: 0; width: 1px; height: 1px; pointer-events: none';"
      "document.documentElement.append(dot);"
      "const end = performance.now() + 2000;"
      "let odd = false;"
      "const step = () => {"
      "  if (performance.now() > end) { dot.remove(); return; }"
      "  odd = !odd;"
      "  dot.style.background = odd ? 'rgba(0, 0, 0, 0.004)' : 'rgba(0, 0, 0, 0.008)';"
      "  requestAnimationFrame(step);"
      "};"
      "requestAnimationFrame(step);");
  if (!asked.ok()) return asked.take_error();
  // The frame script above only schedules its frames and returns at once; the screenshot command
  // follows while they run.
  auto value = command("GET", "/session/" + driver_->session + "/screenshot");
  if (!value.ok()) return value.take_error();
  // A value that is not a string and one that does not decode both end in the same failure.
  auto png = value->is_string() ? text::base64_decode(value->get<std::string>()) : std::nullopt;
  if (!png) return fail("the screenshot is not base64");
  return *png;
}

Status WebDriverSession::save_screenshot(const fs::path& file) {
  auto png = screenshot();
  if (!png.ok()) return png.take_error();
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << *png;
  // The stream state after writing reports failures to open and to write alike.
  return out ? ok_status() : Status(fail("cannot write " + file.string()));
}

}  // namespace testkit
