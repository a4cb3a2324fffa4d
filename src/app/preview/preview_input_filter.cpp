#include "app/preview/preview_input_filter.h"

#include <wx/aui/auibook.h>
#include <wx/menu.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "app/window_work.h"

namespace {

// Carried out once the page has ended, as the menu or the window would
// have carried it out then.
void QueueMenuCommand(const wxCommandEvent& command) {
  const int id = command.GetId();
  const int checked = command.GetInt();
  if (auto* menu = dynamic_cast<wxMenu*>(command.GetEventObject())) {
    RequestAfterWork(nullptr, [menu = wxWeakRef<wxMenu>(menu), id, checked] {
      if (menu) menu->SendEvent(id, checked);
    });
    return;
  }
  if (auto* window = dynamic_cast<wxWindow*>(command.GetEventObject())) {
    RequestAfterWork(window, [window, id, checked] {
      wxCommandEvent again(wxEVT_MENU, id);
      again.SetEventObject(window);
      again.SetInt(checked);
      window->ProcessWindowEvent(again);
    });
  }
}

// The page whose tab's close button is at the point, null for none.
wxWindow* TabClosedByButtonAt(const wxAuiTabCtrl& tabs, const wxPoint& at) {
  wxAuiTabContainerButton* button = nullptr;
  if (!tabs.ButtonHitTest(at.x, at.y, &button) || button->id != wxAUI_BUTTON_CLOSE ||
      (button->curState & wxAUI_BUTTON_STATE_DISABLED) != 0) {
    return nullptr;
  }
  wxWindow* page = nullptr;
  // Else the row's own close button, which closes the active tab.
  if (!tabs.TabHitTest(at.x, at.y, &page)) page = tabs.GetWindowFromIdx(tabs.GetActivePage());
  return page;
}

}  // namespace

PreviewInputFilter::PreviewInputFilter(wxWindow* window_, WindowInputSeen* seen_)
    : window(window_), seen(seen_) {
  wxEvtHandler::AddFilter(this);
}

PreviewInputFilter::~PreviewInputFilter() { wxEvtHandler::RemoveFilter(this); }

int PreviewInputFilter::FilterEvent(wxEvent& event) {
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_CHAR_HOOK && static_cast<wxKeyEvent&>(event).GetKeyCode() == WXK_ESCAPE) {
    seen->escape = true;
    return Event_Processed;
  }
  if (type == wxEVT_ENTER_WINDOW || type == wxEVT_LEAVE_WINDOW) return Event_Skip;
  if (auto* tabs = dynamic_cast<wxAuiTabCtrl*>(event.GetEventObject())) {
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_UP) {
      TabButtonClick(*tabs, static_cast<wxMouseEvent&>(event));
      return Event_Processed;
    }
    // The notebook closes a tab clicked so.
    if (type == wxEVT_MIDDLE_DOWN || type == wxEVT_MIDDLE_UP) return Event_Skip;
  }
  if (type == wxEVT_MENU) {
    if (Inside(event.GetEventObject())) return Event_Skip;
    QueueMenuCommand(static_cast<wxCommandEvent&>(event));
    return Event_Processed;
  }
  const bool input = dynamic_cast<wxMouseEvent*>(&event) != nullptr || dynamic_cast<wxKeyEvent*>(&event) != nullptr;
  return !input || Inside(event.GetEventObject()) ? Event_Skip : Event_Processed;
}

bool PreviewInputFilter::Inside(wxObject* object) const {
  for (auto* at = dynamic_cast<wxWindow*>(object); at != nullptr; at = at->GetParent()) {
    if (at == window) return true;
    if (at->IsTopLevel()) return false;
  }
  return false;
}

// What the tab control makes of a click on a close button, and only that:
// the hovering, pressing and dragging of its tabs that a click also does
// would select another tab under the page.
void PreviewInputFilter::TabButtonClick(wxAuiTabCtrl& tabs, const wxMouseEvent& mouse) {
  wxWindow* page = TabClosedByButtonAt(tabs, mouse.GetPosition());
  if (mouse.GetEventType() == wxEVT_LEFT_DOWN) {
    seen->tabClosePressed = page;
    return;
  }
  const bool clicked = page != nullptr && seen->tabClosePressed.get() == page;
  seen->tabClosePressed = nullptr;
  if (!clicked) return;
  wxAuiNotebookEvent close(wxEVT_AUINOTEBOOK_BUTTON, tabs.GetId());
  close.SetSelection(tabs.GetIdxFromWindow(page));
  close.SetInt(wxAUI_BUTTON_CLOSE);
  close.SetEventObject(&tabs);
  tabs.GetEventHandler()->ProcessEvent(close);
}
