#pragma once
// GTK lays a window out again at the frame after anything inside it asked
// for a new size (a tooltip, a text, a theme). Done here at once, for tests
// that what a window shows holds through such a layout, whenever the frame
// clock would have come on a busy machine.

#include <gtk/gtk.h>
#include <wx/window.h>

namespace testsupport {

// Allocates the window's widget the place and size the window has, as GTK's
// layout does when the widget asked for a new size: also before GTK laid out
// a frame just shown.
inline void AllocateAgain(wxWindow& window) {
  auto* widget = static_cast<GtkWidget*>(window.GetHandle());
  if (!widget) return;
  const wxPoint place = window.GetPosition();
  const wxSize size = window.GetSize();
  GtkAllocation allocation{place.x, place.y, size.x, size.y};
  gtk_widget_queue_resize(widget);
  // GTK measures a widget before it allocates it.
  GtkRequisition minimum, natural;
  gtk_widget_get_preferred_size(widget, &minimum, &natural);
  gtk_widget_size_allocate(widget, &allocation);
}

}  // namespace testsupport
