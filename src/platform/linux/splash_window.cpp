/*
 * Shows an undecorated, always-on-top, centred splash window whose content is an RGBA frame from
 * the spec's paint callback. A GLib timer raises a frame counter every frame_interval and queues a
 * redraw. The draw handler then asks paint for that frame, converts it to a cairo RGB24 surface
 * and paints it. A primary-button press anywhere drags the window. Close requests from the window
 * manager are refused, so only destroying the object removes the window.
 */
#include "platform/splash_window.h"

#include <gtk/gtk.h>

#include <cstring>

#include "platform/ui_loop.h"

namespace platform {

namespace {

class GtkSplashWindow final : public SplashWindow {
 public:
  explicit GtkSplashWindow(SplashWindowSpec spec) : spec_(std::move(spec)) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // Takes the floating reference, so the destructor's destroy and unref release a window this
    // object owns.
    g_object_ref_sink(window_);
    GtkWindow* win = GTK_WINDOW(window_);
    gtk_window_set_title(win, spec_.title.c_str());
    gtk_window_set_decorated(win, FALSE);
    gtk_window_set_resizable(win, FALSE);
    gtk_window_set_keep_above(win, TRUE);
    gtk_window_set_skip_taskbar_hint(win, TRUE);
    gtk_window_set_skip_pager_hint(win, TRUE);
    gtk_window_set_type_hint(win, GDK_WINDOW_TYPE_HINT_SPLASHSCREEN);
    gtk_window_set_default_size(win, spec_.width, spec_.height);
    gtk_widget_set_size_request(window_, spec_.width, spec_.height);
    gtk_window_set_position(win, GTK_WIN_POS_CENTER);

    area_ = gtk_drawing_area_new();
    gtk_container_add(GTK_CONTAINER(window_), area_);
    g_signal_connect(area_, "draw", G_CALLBACK(on_draw), this);
    gtk_widget_add_events(window_, GDK_BUTTON_PRESS_MASK);
    g_signal_connect(window_, "button-press-event", G_CALLBACK(on_press), nullptr);
    // Returning TRUE stops the default close handling, so the window stays open.
    g_signal_connect(window_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) { return TRUE; }), nullptr);
    // The timer and the draw handler both receive this pointer. The destructor therefore removes
    // the timer before the widgets go.
    timer_ = g_timeout_add(static_cast<guint>(spec_.frame_interval.count()), on_tick, this);
    gtk_widget_show_all(window_);
  }

  ~GtkSplashWindow() override {
    g_source_remove(timer_);
    gtk_widget_destroy(window_);
    g_object_unref(window_);
  }

 private:
  static gboolean on_tick(gpointer self) {
    auto* me = static_cast<GtkSplashWindow*>(self);
    ++me->frame_;
    gtk_widget_queue_draw(me->area_);
    return G_SOURCE_CONTINUE;
  }

  static gboolean on_draw(GtkWidget*, cairo_t* cr, gpointer self) {
    auto* me = static_cast<GtkSplashWindow*>(self);
    image::Rgba frame;
    run_ui_callback("splash frame", [&] { frame = me->spec_.paint(me->frame_); });
    // A frame with no width or height leaves the area undrawn.
    if (frame.width <= 0 || frame.height <= 0) return TRUE;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, frame.width, frame.height);
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    cairo_surface_flush(surface);
    for (int y = 0; y < frame.height; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
      for (int x = 0; x < frame.width; ++x) {
        const std::uint8_t* p = &frame.pixels[(static_cast<std::size_t>(y) * frame.width + x) * 4];
        // RGB24 holds one 32-bit word per pixel as 0x00RRGGBB in native order, and the frame's
        // alpha byte is dropped. Example: RGBA bytes 10,20,30,255 become 0x000A141E.
        row[x] = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
      }
    }
    // Needed after writing the surface's memory directly, before cairo reads it.
    cairo_surface_mark_dirty(surface);
    // Example: at scale factor 2, a frame 400 pixels wide covers 200 logical units.
    cairo_surface_set_device_scale(surface, me->spec_.scale_factor, me->spec_.scale_factor);  // one pixel each
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_surface_destroy(surface);
    return TRUE;
  }

  // The whole card is a handle for moving it.
  static gboolean on_press(GtkWidget* widget, GdkEventButton* event, gpointer) {
    if (event->button != GDK_BUTTON_PRIMARY) return FALSE;
    gtk_window_begin_move_drag(GTK_WINDOW(widget), static_cast<gint>(event->button), static_cast<gint>(event->x_root),
                               static_cast<gint>(event->y_root), event->time);
    return TRUE;
  }

  SplashWindowSpec spec_;
  GtkWidget* window_ = nullptr;
  GtkWidget* area_ = nullptr;
  guint timer_ = 0;
  std::uint32_t frame_ = 0;
};

}  // namespace

int screen_scale_factor() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
  // Falls back to the first monitor when none is marked primary.
  if (!monitor && display && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  int factor = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
  return factor > 0 ? factor : 1;
}

double screen_dpi() {
  GdkScreen* screen = gdk_screen_get_default();
  if (!screen) return 96.0;
  double dpi = gdk_screen_get_resolution(screen);
  if (dpi <= 0) dpi = 96.0;
  // Example: 96 dpi at scale factor 2 gives 192. 96 is also the fallback when GDK reports no
  // resolution.
  return dpi * screen_scale_factor();
}

Result<std::unique_ptr<SplashWindow>> create_splash_window(SplashWindowSpec spec) {
  // Without a display no GTK window can be made, so this fails instead.
  if (!gdk_display_get_default()) return fail("Ekran bağlantısı yok");
  return std::unique_ptr<SplashWindow>(std::make_unique<GtkSplashWindow>(std::move(spec)));
}

}  // namespace platform
