/*
 * Initialises GTK on the calling thread, failing when no display can be opened.
 */
#include "platform/gui.h"

#include <gtk/gtk.h>

namespace platform {

Status init_gui() {
  if (!gtk_init_check(nullptr, nullptr)) return fail("Ekran bağlantısı kurulamadı (DISPLAY ayarlı değil ya da erişilemiyor)");
  return ok_status();
}

}  // namespace platform
