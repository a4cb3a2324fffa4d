#include "canvas/scroll_bars_shown.h"

#include <gtk/gtk.h>
#include <wx/window.h>

namespace {

void KeepShown(GtkWidget* widget, gpointer) {
  if (GTK_IS_SCROLLED_WINDOW(widget)) gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(widget), FALSE);
  // Internal children too: a text control's scrolled window is its own.
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), KeepShown, nullptr);
}

}  // namespace

void KeepScrollBarsShown(wxWindow& window) {
  if (auto* widget = static_cast<GtkWidget*>(window.GetHandle())) KeepShown(widget, nullptr);
}
