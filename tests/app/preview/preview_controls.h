#pragma once
// A preview tab's controls driven as the toolkit's own events would: a
// button's click (and what it asks for, carried out from the main loop),
// Escape pressed in a window, the page box's text.

#include <wx/button.h>
#include <wx/event.h>
#include <wx/print.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include "app/preview/report_preview_page.h"
#include "app/window_work.h"
#include "support/event_wait.h"

namespace apptest {

inline void Click(wxWindow* button) {
  wxCommandEvent click(wxEVT_BUTTON, button->GetId());
  click.SetEventObject(button);
  button->ProcessWindowEvent(click);
}

// A click, and what it asked for carried out as the main loop carries it
// out once the click has returned.
inline void ClickAndFollow(wxWindow* button) {
  Click(button);
  testsupport::RunDeferredCallsUntil([] { return QueuedRequestCount() == 0 && !WindowWorkRunning(); });
}

// As GTK sends a key to the window that has the focus: first as a hook.
inline void PressEscape(wxWindow* window) {
  wxKeyEvent key(wxEVT_CHAR_HOOK);
  key.m_keyCode = WXK_ESCAPE;
  key.SetEventObject(window);
  window->ProcessWindowEvent(key);
}

// The page number the control bar shows to the user.
inline wxString PageBoxText(ReportPreviewPage* page) {
  for (wxWindow* child : page->GetControlBar()->GetChildren())
    if (auto* box = dynamic_cast<wxTextCtrl*>(child)) return box->GetValue();
  return "no page box";
}

}  // namespace apptest
