/*
 * Tells whether a window's top-level window is being destroyed or waits in the toolkit's
 * pending-delete list.
 */
#include "app/window_going.h"

#include <wx/app.h>
#include <wx/toplevel.h>
#include <wx/window.h>

bool WindowGoing(const wxWindow* window) {
  wxWindow* top = window != nullptr ? wxGetTopLevelParent(const_cast<wxWindow*>(window)) : nullptr;
  return top != nullptr && (top->IsBeingDeleted() || wxPendingDelete.Member(top));
}
