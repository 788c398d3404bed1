/*
 * Implements the platform Window on GTK 3, and create_window builds one from a WindowSpec once a
 * display is open. The window is realized when it is built. A capture-phase press gesture records
 * each pointer press for start_drag and starts a resize drag when the press lands on the border
 * band. map_unseen maps the window fully transparent, unfocusable, click-through, off the task bar
 * and far off-screen, keeping the position it should come back to in place_x_/place_y_. show and
 * restore first call come_into_sight, which moves the window back and undoes those hints. While
 * unseen, state() reports the kept position and not the real one.
 */
#include "platform/window.h"

#include <gtk/gtk.h>

#include <cmath>
#include <cstdio>
#include <utility>

#include "platform/linux/gtk_window.h"
#include "platform/ui_loop.h"

namespace platform {

namespace {

// Pointer presses this close to the border resize the frameless window.
constexpr int kResizeBorder = 6;

// Far beyond any monitor layout, inside X11's 16-bit coordinates.
constexpr int kUnseenX = -20000;
constexpr int kUnseenY = -20000;

// The last pointer press in root coordinates. A button of 0 means no press has been recorded yet,
// and start_drag checks for that.
struct Press {
  guint button = 0;
  gdouble x_root = 0, y_root = 0;
  guint32 time = 0;
};

void apply_background(GtkWidget* widget, Rgb c) {
  GtkCssProvider* css = gtk_css_provider_new();
  char rule[96];
  std::snprintf(rule, sizeof rule, "window { background-color: rgb(%d,%d,%d); }", c.r, c.g, c.b);
  gtk_css_provider_load_from_data(css, rule, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The style context holds its own reference to the provider, so dropping the local one here
  // leaves the rule in force.
  g_object_unref(css);
}

// Accepts only tightly packed 8-bit RGBA: a 32x32 icon needs exactly 32*32*4 = 4096 bytes, and any
// other size leaves the icon unset.
void apply_icon(GtkWindow* window, const image::Rgba& icon) {
  if (icon.width <= 0 || icon.height <= 0 ||
      icon.pixels.size() != static_cast<std::size_t>(icon.width) * icon.height * 4) {
    return;
  }
  GBytes* bytes = g_bytes_new(icon.pixels.data(), icon.pixels.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height,
                                                icon.width * 4);
  gtk_window_set_icon(window, pixbuf);
  // The pixbuf keeps its own reference to the bytes and the window keeps one to the pixbuf, so
  // both local references can be released.
  g_object_unref(pixbuf);
  g_bytes_unref(bytes);
}

// Which edge (if any) a point in window coordinates is on.
bool edge_at(GtkWindow* window, double x, double y, GdkWindowEdge* edge) {
  // Corners are tested before sides, so a point in two bands gets the diagonal. For an 800x600
  // window, (3,300) gives WEST and (797,2) gives NORTH_EAST.
  int w = 0, h = 0;
  gtk_window_get_size(window, &w, &h);
  bool left = x < kResizeBorder, right = x >= w - kResizeBorder;
  bool top = y < kResizeBorder, bottom = y >= h - kResizeBorder;
  if (top && left) *edge = GDK_WINDOW_EDGE_NORTH_WEST;
  else if (top && right) *edge = GDK_WINDOW_EDGE_NORTH_EAST;
  else if (bottom && left) *edge = GDK_WINDOW_EDGE_SOUTH_WEST;
  else if (bottom && right) *edge = GDK_WINDOW_EDGE_SOUTH_EAST;
  else if (top) *edge = GDK_WINDOW_EDGE_NORTH;
  else if (bottom) *edge = GDK_WINDOW_EDGE_SOUTH;
  else if (left) *edge = GDK_WINDOW_EDGE_WEST;
  else if (right) *edge = GDK_WINDOW_EDGE_EAST;
  else return false;
  return true;
}

class GtkMainWindow final : public Window {
 public:
  explicit GtkMainWindow(const WindowSpec& spec) : resizable_(spec.resizable), skip_taskbar_(spec.skip_taskbar) {
    widget_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // Takes ownership of the floating reference, which the destructor's destroy and unref pair
    // later releases.
    g_object_ref_sink(widget_);
    GtkWindow* win = GTK_WINDOW(widget_);
    gtk_window_set_title(win, spec.title.c_str());
    gtk_window_set_default_size(win, spec.width, spec.height);
    gtk_window_set_resizable(win, spec.resizable);
    gtk_window_set_decorated(win, spec.decorated);
    gtk_window_set_keep_above(win, spec.keep_above);
    gtk_window_set_skip_taskbar_hint(win, spec.skip_taskbar);
    gtk_window_set_skip_pager_hint(win, spec.skip_taskbar);
    // Size hints are set only when a minimum is given, so otherwise GTK keeps its own minimum.
    if (spec.min_width > 0 || spec.min_height > 0) {
      GdkGeometry hints{};
      hints.min_width = spec.min_width;
      hints.min_height = spec.min_height;
      gtk_window_set_geometry_hints(win, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    // This is a process-wide GTK setting, so it affects every window of the process and not just
    // this one.
    if (spec.dark_theme) g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
    apply_background(widget_, spec.background);
    if (spec.icon) apply_icon(win, *spec.icon);

    g_signal_connect(widget_, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(widget_, "window-state-event", G_CALLBACK(on_window_state), this);
    // Seen before the web view gets the press: remembers it for drags and handles the resize border.
    presses_ = gtk_gesture_multi_press_new(widget_);
    // Button 0 makes the gesture react to every button, so last_press_ also records middle and
    // right presses.
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(presses_), 0);
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(presses_), GTK_PHASE_CAPTURE);
    g_signal_connect(presses_, "pressed", G_CALLBACK(on_pressed), this);
    // Realizing creates the GdkWindow before the first show. state() and monitor() still handle
    // its absence.
    gtk_widget_realize(widget_);
  }

  ~GtkMainWindow() override {
    g_object_unref(presses_);
    gtk_widget_destroy(widget_);
    g_object_unref(widget_);
  }

  GtkWindow* native() { return GTK_WINDOW(widget_); }

  // gtk_window_present would deiconify the window, so a minimized window is only marked visible
  // and stays minimized.
  void show() override {
    come_into_sight();
    if (state().minimized) {
      gtk_widget_show(widget_);
      return;
    }
    gtk_widget_show(widget_);
    gtk_window_present(native());
  }

  void map_unseen() override {
    if (gtk_widget_get_visible(widget_)) return;
    // Keeps the current position unless move_to already asked for one, so that come_into_sight has
    // somewhere to return to.
    if (!placed_) gtk_window_get_position(native(), &place_x_, &place_y_);
    unseen_ = true;
    // A window manager that keeps windows on the screen still gets a window it cannot see, click,
    // focus or list.
    gtk_widget_set_opacity(widget_, 0.0);
    set_unseen_hints(true);
    gtk_window_move(native(), kUnseenX, kUnseenY);
    gtk_widget_show(widget_);
  }

  void restore() override {
    come_into_sight();
    gtk_window_deiconify(native());
    gtk_widget_show(widget_);
    gtk_window_present(native());
  }

  void hide() override { gtk_widget_hide(widget_); }
  void minimize() override { gtk_window_iconify(native()); }

  void toggle_maximize() override {
    if (gtk_window_is_maximized(native())) gtk_window_unmaximize(native());
    else gtk_window_maximize(native());
  }

  // Does nothing until some press has been seen. The window manager's move is tied to that press's
  // button, root point and timestamp.
  void start_drag() override {
    if (last_press_.button == 0) return;
    gtk_window_begin_move_drag(native(), static_cast<gint>(last_press_.button),
                               static_cast<gint>(last_press_.x_root), static_cast<gint>(last_press_.y_root),
                               last_press_.time);
  }

  void move_to(int x, int y) override {
    place_x_ = x;
    place_y_ = y;
    placed_ = true;
    // While unseen, the position is only remembered and takes effect when come_into_sight moves
    // the window back.
    if (!unseen_) gtk_window_move(native(), x, y);
  }

  // Tries the monitor under the window, then the primary monitor, then the first one. With none of
  // these, it returns a default MonitorArea.
  MonitorArea monitor() const override {
    GdkDisplay* display = gtk_widget_get_display(widget_);
    GdkWindow* gdk = gtk_widget_get_window(widget_);
    GdkMonitor* mon = gdk ? gdk_display_get_monitor_at_window(display, gdk) : nullptr;
    if (!mon) mon = gdk_display_get_primary_monitor(display);
    if (!mon && gdk_display_get_n_monitors(display) > 0) mon = gdk_display_get_monitor(display, 0);
    MonitorArea area;
    if (!mon) return area;
    GdkRectangle r;
    gdk_monitor_get_geometry(mon, &r);
    area = {r.x, r.y, r.width, r.height, static_cast<double>(gdk_monitor_get_scale_factor(mon))};
    return area;
  }

  WindowState state() const override {
    WindowState s;
    GtkWindow* win = GTK_WINDOW(widget_);
    // A window that is mapped but unseen counts as not visible.
    s.visible = gtk_widget_get_visible(widget_) && !unseen_;
    GdkWindow* gdk = gtk_widget_get_window(widget_);
    GdkWindowState flags = gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
    s.minimized = (flags & GDK_WINDOW_STATE_ICONIFIED) != 0;
    s.maximized = (flags & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    s.focused = (flags & GDK_WINDOW_STATE_FOCUSED) != 0;
    if (unseen_) {
      s.x = place_x_;
      s.y = place_y_;
    } else {
      gtk_window_get_position(win, &s.x, &s.y);
    }
    gtk_window_get_size(win, &s.width, &s.height);
    return s;
  }

  void on_close_request(std::function<void()> handler) override { close_handler_ = std::move(handler); }
  void on_maximize_change(std::function<void(bool)> handler) override { maximize_handler_ = std::move(handler); }

 private:
  void come_into_sight() {
    // std::exchange clears the flag and returns its old value, so calling this on a window that is
    // not unseen does nothing.
    if (!std::exchange(unseen_, false)) return;
    gtk_window_move(native(), place_x_, place_y_);
    gtk_widget_set_opacity(widget_, 1.0);
    set_unseen_hints(false);
  }

  void set_unseen_hints(bool unseen) {
    gtk_window_set_accept_focus(native(), !unseen);
    gtk_window_set_skip_taskbar_hint(native(), unseen || skip_taskbar_);
    gtk_window_set_skip_pager_hint(native(), unseen || skip_taskbar_);
    // An empty input region lets every click pass through the window, and nullptr restores the
    // normal region.
    if (unseen) {
      cairo_region_t* nothing = cairo_region_create();
      gtk_widget_input_shape_combine_region(widget_, nothing);
      cairo_region_destroy(nothing);
    } else {
      gtk_widget_input_shape_combine_region(widget_, nullptr);
    }
  }

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self) {
    auto* me = static_cast<GtkMainWindow*>(self);
    if (me->close_handler_) run_ui_callback("close request", me->close_handler_);
    // Returning TRUE stops GTK's default handling, so the window manager's close never destroys
    // the window; the handler decides what happens.
    return TRUE;
  }

  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    auto* me = static_cast<GtkMainWindow*>(self);
    if ((event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) && me->maximize_handler_) {
      me->maximize_handler_((event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0);
    }
    // FALSE lets other handlers see the same state change.
    return FALSE;
  }

  static void on_pressed(GtkGestureMultiPress* gesture, gint, gdouble x, gdouble y, gpointer self) {
    auto* me = static_cast<GtkMainWindow*>(self);
    const GdkEvent* event = gtk_gesture_get_last_event(GTK_GESTURE(gesture),
                                                       gtk_gesture_single_get_current_sequence(GTK_GESTURE_SINGLE(gesture)));
    if (!event) return;
    Press press;
    press.button = gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture));
    gdk_event_get_root_coords(event, &press.x_root, &press.y_root);
    press.time = gdk_event_get_time(event);
    me->last_press_ = press;
    GdkWindowEdge edge;
    // A resize starts only for a resizable, unmaximized window, a primary-button press and a point
    // inside the border band. Claiming the sequence takes the press for this gesture.
    if (me->resizable_ && press.button == GDK_BUTTON_PRIMARY && !gtk_window_is_maximized(me->native()) &&
        edge_at(me->native(), x, y, &edge)) {
      gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
      gtk_window_begin_resize_drag(me->native(), edge, static_cast<gint>(press.button),
                                   static_cast<gint>(press.x_root), static_cast<gint>(press.y_root), press.time);
    }
  }

  GtkWidget* widget_ = nullptr;
  GtkGesture* presses_ = nullptr;
  bool resizable_ = true;
  bool skip_taskbar_ = false;
  // Set by map_unseen and cleared by come_into_sight.
  bool unseen_ = false;
  bool placed_ = false;  // place_x_/place_y_ hold a position asked for
  int place_x_ = 0, place_y_ = 0;
  Press last_press_;
  std::function<void()> close_handler_;
  std::function<void(bool)> maximize_handler_;
};

}  // namespace

Result<std::unique_ptr<Window>> create_window(const WindowSpec& spec) {
  // Fails when GDK has no default display, so no window is built without a display connection.
  if (!gdk_display_get_default()) return fail("Ekran bağlantısı yok");
  return std::unique_ptr<Window>(std::make_unique<GtkMainWindow>(spec));
}

namespace gtk {

// The static_cast expects a Window that came from create_window.
GtkWindow* native_window(Window& window) { return static_cast<GtkMainWindow&>(window).native(); }

}  // namespace gtk

}  // namespace platform
