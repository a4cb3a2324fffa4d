#include "platform/scroll_bars_shown.h"

#include <gtk/gtk.h>

namespace platform {

void KeepScrollBarsShown() {
  // The program's own choice outranks the desktop's settings and the
  // theme's, also when those change while it runs. A scrolled window reads
  // it when it shows.
  GtkSettings* settings = gtk_settings_get_default();
  if (settings && g_object_class_find_property(G_OBJECT_GET_CLASS(settings), "gtk-overlay-scrolling"))
    g_object_set(settings, "gtk-overlay-scrolling", FALSE, nullptr);
}

}  // namespace platform
