#pragma once
// A preview tab's controls driven as the toolkit's own events would: a
// button's click (and what it asks for, carried out from the main loop),
// Escape pressed in a window, the page box's text; and whether a control is
// shown whole.

#include <gtest/gtest.h>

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

// A window shown whole: at least the size a sizer gives it at the least
// (its best size, or the smaller one the toolkit set, as for the page box
// sized for its digits), inside its parent's client area.
inline ::testing::AssertionResult Whole(const wxWindow* window) {
  if (!window->IsShownOnScreen()) return ::testing::AssertionFailure() << "not shown";
  const wxRect rect = window->GetRect();
  const wxSize best = window->GetEffectiveMinSize();
  const wxSize room = window->GetParent()->GetClientSize();
  if (rect.width < best.x || rect.height < best.y || rect.x < 0 || rect.y < 0 || rect.GetRight() >= room.x ||
      rect.GetBottom() >= room.y) {
    return ::testing::AssertionFailure() << "at " << rect.x << "," << rect.y << " " << rect.width << "x"
                                         << rect.height << " of " << best.x << "x" << best.y << " in "
                                         << room.x << "x" << room.y;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace apptest
