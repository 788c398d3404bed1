// Linux-only access to the GTK widget behind a platform::Window (for the web view).
#pragma once

#include <gtk/gtk.h>

#include "platform/window.h"

namespace platform::gtk {

GtkWindow* native_window(Window& window);

}  // namespace platform::gtk
