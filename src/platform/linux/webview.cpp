#include "platform/webview.h"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "platform/linux/gtk_window.h"
#include "platform/linux/web_view_environment.h"
#include "platform/ui_loop.h"

namespace platform {

namespace {

GdkRGBA to_rgba(Rgb c) { return GdkRGBA{c.r / 255.0, c.g / 255.0, c.b / 255.0, 1.0}; }

WebKitHardwareAccelerationPolicy acceleration_policy() {
  return accelerated_compositing() ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
}

class GtkWebView;

// A started page stays under about 85 MB. Above that the page's web process lets go of its caches and
// then of collected objects and compiled code, which is what the views it has left keep. WebKit's own
// limit, 3 GB or the machine's memory, is never reached, so an idle launcher would keep it all.
constexpr unsigned kWebProcessMemoryLimitMb = 256;
constexpr double kReleaseCachesAt = 1.0 / 3;  // of the limit, about 85 MB
constexpr double kReleaseAllAt = 0.34;        // of the limit, about 87 MB
constexpr double kMemoryCheckSeconds = 10;

WebKitWebContext* new_web_context(WebKitWebsiteDataManager* manager) {
  WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(pressure, kWebProcessMemoryLimitMb);
  // Strict first: WebKit refuses a conservative threshold that is not below the strict one in place.
  webkit_memory_pressure_settings_set_strict_threshold(pressure, kReleaseAllAt);
  webkit_memory_pressure_settings_set_conservative_threshold(pressure, kReleaseCachesAt);
  webkit_memory_pressure_settings_set_poll_interval(pressure, kMemoryCheckSeconds);
  auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager,
                                                  "memory-pressure-settings", pressure, nullptr));
  webkit_memory_pressure_settings_free(pressure);
  return context;
}

// The view's data folder and all in it for this user alone (0700 folders, 0600 files), also when an
// earlier version left it open to others. A failure shows up when the view stores data.
void keep_to_this_user(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(folder, ec);
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ignored;
    const fs::file_status status = it->symlink_status(ignored);
    if (fs::is_directory(status)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::replace, ignored);
    if (fs::is_regular_file(status)) {
      fs::permissions(it->path(), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ignored);
    }
  }
}

// Evaluation callbacks outlive nothing: they only carry the error reporter.
struct EvalCall {
  std::function<void(const std::string&)> on_error;
};

class GtkWebView final : public WebView {
 public:
  GtkWebView(Window& window, WebViewSpec spec) : spec_(std::move(spec)) {
    std::string data = (spec_.data_dir / "data").string();
    std::string cache = (spec_.data_dir / "cache").string();
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    context_ = new_web_context(manager);
    g_object_unref(manager);
    // One page of local files: no memory cache or back-forward pages to keep.
    webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
    webkit_security_manager_register_uri_scheme_as_secure(security, spec_.scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, spec_.scheme.c_str());
    webkit_web_context_register_uri_scheme(context_, spec_.scheme.c_str(), on_scheme_request, this, nullptr);

    if (spec_.automation) {
      webkit_web_context_set_automation_allowed(context_, TRUE);
      g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started), this);
    }

    content_ = webkit_user_content_manager_new();
    WebKitUserScript* script = webkit_user_script_new(spec_.init_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_, script);
    webkit_user_script_unref(script);
    g_signal_connect(content_, "script-message-received::ipc", G_CALLBACK(on_script_message), this);
    webkit_user_content_manager_register_script_message_handler(content_, "ipc");
    watch_user_input();

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, TRUE);
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
    webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
    webkit_settings_set_hardware_acceleration_policy(settings, acceleration_policy());

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                         content_, "settings", settings, "is-controlled-by-automation",
                                         spec_.automation ? TRUE : FALSE, nullptr));
    g_object_unref(settings);
    g_object_ref_sink(view_);
    GdkRGBA background = to_rgba(spec_.background);
    webkit_web_view_set_background_color(view_, &background);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "create", G_CALLBACK(on_create), this);

    gtk_container_add(GTK_CONTAINER(gtk::native_window(window)), GTK_WIDGET(view_));
    gtk_widget_show(GTK_WIDGET(view_));
    webkit_web_view_load_uri(view_, spec_.start_url.c_str());
    // Starts the network process, which keeps the data, while the caller's file mode mask holds.
    webkit_website_data_manager_fetch(webkit_web_view_get_website_data_manager(view_),
                                      WEBKIT_WEBSITE_DATA_LOCAL_STORAGE, nullptr, on_data_fetched, nullptr);
  }

  static void on_data_fetched(GObject* manager, GAsyncResult* result, gpointer) {
    GList* records = webkit_website_data_manager_fetch_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager), result, nullptr);
    g_list_free_full(records, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
  }

  ~GtkWebView() override {
    gtk_widget_destroy(GTK_WIDGET(view_));
    g_object_unref(view_);
    g_object_unref(content_);
    g_object_unref(context_);
  }

  void evaluate_script(const std::string& script, std::function<void(const std::string&)> on_error) override {
    auto* call = new EvalCall{std::move(on_error)};
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, on_evaluated, call);
  }

  void open_devtools() override { webkit_web_inspector_show(webkit_web_view_get_inspector(view_)); }

  std::string current_uri() const override {
    const gchar* uri = webkit_web_view_get_uri(view_);
    return uri ? uri : "";
  }

  void load_uri(const std::string& uri) override { webkit_web_view_load_uri(view_, uri.c_str()); }

 private:
  static void on_evaluated(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<EvalCall> call(static_cast<EvalCall*>(data));
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (value) g_object_unref(value);
    if (error) {
      if (call->on_error) run_ui_callback("script failure report", [&] { call->on_error(error->message); });
      g_error_free(error);
    }
  }

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
    auto* me = static_cast<GtkWebView*>(self);
    SchemeReply reply;
    reply.status = 404;
    if (me->spec_.on_scheme_request) {
      const std::string uri = webkit_uri_scheme_request_get_uri(request);
      if (!run_ui_callback("page file", [&] { reply = me->spec_.on_scheme_request(uri); })) {
        reply = SchemeReply{};
        reply.status = 500;
      }
    }
    GBytes* bytes = g_bytes_new(reply.body.data(), reply.body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(reply.body.size()));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(reply.status), nullptr);
    if (!reply.content_type.empty()) webkit_uri_scheme_response_set_content_type(response, reply.content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : reply.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
  }

  // WebKit tells whether a navigation follows a user gesture, not in which frame the gesture was. A
  // script in a world of its own, which the documents' scripts cannot reach, reports the user's input
  // in the top document, and the top window losing focus (to a frame inside it, or to another window).
  // Messages come in order with the navigations they lead to.
  void watch_user_input() {
    static constexpr const char* kWorld = "zarno-user-input";
    static constexpr const char* kWatcher = R"js(
      for (const kind of ['pointerdown', 'mousedown', 'touchstart', 'keydown']) {
        window.addEventListener(kind, (event) => {
          if (event.isTrusted) window.webkit.messageHandlers.userInput.postMessage('page');
        }, true);
      }
      window.addEventListener('blur', (event) => {
        if (event.target === window) window.webkit.messageHandlers.userInput.postMessage('elsewhere');
      }, true);)js";
    WebKitUserScript* watcher = webkit_user_script_new_for_world(
        kWatcher, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_, watcher);
    webkit_user_script_unref(watcher);
    g_signal_connect(content_, "script-message-received::userInput", G_CALLBACK(on_user_input), this);
    webkit_user_content_manager_register_script_message_handler_in_world(content_, "userInput", kWorld);
  }

  static void on_user_input(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    gchar* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
    static_cast<GtkWebView*>(self)->user_in_page_ = text && std::string_view(text) == "page";
    g_free(text);
  }

  static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
    auto* me = static_cast<GtkWebView*>(self);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value) || !me->spec_.on_message) return;
    gchar* text = jsc_value_to_string(value);
    std::string message = text ? text : "";
    g_free(text);
    run_ui_callback("page message", [&] { me->spec_.on_message(message); });
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self) {
    auto* me = static_cast<GtkWebView*>(self);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      return FALSE;
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    NavigationRequest request{uri ? uri : "", webkit_navigation_action_is_user_gesture(action) && me->user_in_page_};
    const auto& filter =
        type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION ? me->spec_.allow_navigation : me->spec_.allow_new_window;
    bool allowed = !filter;
    if (filter) run_ui_callback("navigation check", [&] { allowed = filter(request); });
    if (allowed) webkit_policy_decision_use(decision);
    else webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  // An allowed new window: a plain window of its own sharing the view's process and filters.
  static GtkWidget* on_create(WebKitWebView* related, WebKitNavigationAction*, gpointer self) {
    GtkWidget* child = webkit_web_view_new_with_related_view(related);
    g_signal_connect(child, "decide-policy", G_CALLBACK(on_decide_policy), self);
    g_signal_connect(child, "ready-to-show", G_CALLBACK(+[](WebKitWebView* view, gpointer) {
                       GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
                       gtk_window_set_default_size(GTK_WINDOW(window), 1024, 700);
                       gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
                       gtk_widget_show_all(window);
                     }),
                     nullptr);
    g_signal_connect(child, "close", G_CALLBACK(+[](WebKitWebView* view, gpointer) {
                       gtk_widget_destroy(gtk_widget_get_toplevel(GTK_WIDGET(view)));
                     }),
                     nullptr);
    return child;
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "zarno-launcher");
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer me) {
                       return static_cast<GtkWebView*>(me)->view_;
                     }),
                     self);
  }

  WebViewSpec spec_;
  WebKitWebContext* context_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  WebKitWebView* view_ = nullptr;
  // The user's last input went to the top document, and it has kept the focus since.
  bool user_in_page_ = false;
};

}  // namespace

Result<std::unique_ptr<WebView>> create_web_view(Window& window, WebViewSpec spec) {
  if (!gdk_display_get_default()) return fail("Ekran bağlantısı yok");
  keep_to_this_user(spec.data_dir);
  // WebKit's helper processes write the view's data with the file mode mask they start with; they start
  // here (the web process with the first load, the network process with the data fetch), under a mask
  // that keeps what they write to this user.
  const mode_t previous = ::umask(077);
  std::unique_ptr<WebView> view = std::make_unique<GtkWebView>(window, std::move(spec));
  ::umask(previous);
  return view;
}

void keep_gl_out_of_the_launcher_process() {
  if (accelerated_compositing()) return;
  set_for_web_view("GDK_GL", "disable");  // GTK would probe GLX when it opens the display
  // WebKit's launcher side would start EGL to choose a DMA-BUF renderer and to find the render node
  // for the web process; painting without compositing needs neither.
  set_for_web_view("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
  set_for_web_view("WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/null");
}

}  // namespace platform
