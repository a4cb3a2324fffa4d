#include "app/pane_decorations.h"

#include <gtk/gtk.h>
#include <wx/aui/auibook.h>
#include <wx/aui/framemanager.h>

#include "canvas/canvas.h"
#include "canvas/design_page.h"
#include "canvas/rulers.h"

bool DamageInside(const wxRegion& damage, const wxRegion& cover) {
  if (damage.IsEmpty()) return false;
  wxRegion outside(damage);
  outside.Subtract(cover);
  return outside.IsEmpty();
}

namespace {

// Where window lies in ancestor, border included, from GTK's own widget
// coordinates: the toolkit's screen positions ask the X server each time.
wxRect RectIn(const wxWindow& ancestor, const wxWindow& window) {
  int x = 0;
  int y = 0;
  if (!gtk_widget_translate_coordinates(window.GetHandle(), ancestor.GetHandle(), 0, 0, &x, &y)) return wxRect();
  return wxRect(wxPoint(x, y), window.GetSize());
}

}  // namespace

void SkipPaintsUnder(wxAuiManager& manager, const wxWindow& cover) {
  wxWindow* managed = manager.GetManagedWindow();
  if (!managed) return;
  // The manager takes the erase without drawing: the toolkit then makes no
  // context for it.
  managed->SetBackgroundStyle(wxBG_STYLE_PAINT);
  // Ahead of the manager's own paint handler: the manager is the managed
  // window's event handler, and what is bound to it is tried before its table.
  manager.Bind(wxEVT_PAINT, [managed, &cover](wxPaintEvent& event) {
    if (cover.IsShown() && DamageInside(managed->GetUpdateRegion(), wxRegion(cover.GetRect()))) return;
    event.Skip();
  });
}

void SkipNotebookPaintsUnderDesign(wxAuiNotebook& notebook) {
  // The notebook's manager is its own member; binding to it puts the handler
  // ahead of the manager's table, as for the main window's.
  auto& manager = const_cast<wxAuiManager&>(notebook.GetAuiManager());
  manager.Bind(wxEVT_PAINT, [&notebook](wxPaintEvent& event) {
    // The selection may name a page already taken out while the notebook closes one.
    const int selected = notebook.GetSelection();
    wxWindow* current =
        selected >= 0 && static_cast<size_t>(selected) < notebook.GetPageCount() ? notebook.GetPage(selected) : nullptr;
    if (auto* page = dynamic_cast<MyScrolledWindow*>(current); page && page->canvas) {
      MyCanvas* canvas = page->canvas;
      wxRegion cover;
      for (const wxWindow* window : {static_cast<wxWindow*>(canvas), static_cast<wxWindow*>(canvas->topRuler),
                                     static_cast<wxWindow*>(canvas->leftRuler)}) {
        if (window && window->IsShown()) cover.Union(RectIn(notebook, *window));
      }
      if (DamageInside(notebook.GetUpdateRegion(), cover)) return;
    }
    event.Skip();
  });
}
