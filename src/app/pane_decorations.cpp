#include "app/pane_decorations.h"

#include <wx/aui/framemanager.h>

bool DamageInside(const wxRegion& damage, const wxRect& rect) {
  if (damage.IsEmpty()) return false;
  wxRegion outside(damage);
  outside.Subtract(rect);
  return outside.IsEmpty();
}

void SkipPaintsUnder(wxAuiManager& manager, const wxWindow& cover) {
  wxWindow* managed = manager.GetManagedWindow();
  if (!managed) return;
  // The manager takes the erase without drawing: the toolkit then makes no
  // context for it.
  managed->SetBackgroundStyle(wxBG_STYLE_PAINT);
  // Ahead of the manager's own paint handler: the manager is the managed
  // window's event handler, and what is bound to it is tried before its table.
  manager.Bind(wxEVT_PAINT, [managed, &cover](wxPaintEvent& event) {
    if (cover.IsShown() && DamageInside(managed->GetUpdateRegion(), cover.GetRect())) return;
    event.Skip();
  });
}
