/*
 * Sets the size request of the GTK scrolled window's child area, the size GTK weighs when it shows
 * or hides the bars.
 */
#include "canvas/scrolled_content_size.h"

#include <gtk/gtk.h>
#include <wx/window.h>

void SetScrolledContentSize(wxWindow& scrolled, const wxSize& size) {
  auto* widget = static_cast<GtkWidget*>(scrolled.GetHandle());
  if (!widget || !GTK_IS_SCROLLED_WINDOW(widget)) return;
  if (GtkWidget* area = gtk_bin_get_child(GTK_BIN(widget))) gtk_widget_set_size_request(area, size.x, size.y);
}
