#pragma once
// While a preview's page is drawn, only the window showing the preview takes
// input: the input of other windows is dropped, a menu command waits in the
// queue of requests until the page has ended (window_work.h), and Escape is
// taken wherever it is pressed. Pointer crossings go through, so that other
// windows do not keep a highlight the pointer has left. A close is the
// drawing's to answer (close_during_work.h), and so is a tab's close: a click
// on a tab's close button, or a tab's middle click, is the notebook's as at
// any time, and the notebook's close of a tab waits for the work
// (notebook_events.cpp).

#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/weakref.h>

class wxAuiTabCtrl;
class wxMouseEvent;
class wxWindow;

// What came through for the window while the filter was installed.
struct WindowInputSeen {
  bool escape = false;  // Escape was pressed, in any window
  // The page whose tab's close button the left button went down on.
  wxWeakRef<wxWindow> tabClosePressed;
};

// Installed for its lifetime.
class PreviewInputFilter : public wxEventFilter {
 public:
  PreviewInputFilter(wxWindow* window, WindowInputSeen* seen);
  ~PreviewInputFilter() override;
  PreviewInputFilter(const PreviewInputFilter&) = delete;
  PreviewInputFilter& operator=(const PreviewInputFilter&) = delete;

  int FilterEvent(wxEvent& event) override;

 private:
  bool Inside(wxObject* object) const;
  // A press or release of the left button on a tab control.
  void TabButtonClick(wxAuiTabCtrl& tabs, const wxMouseEvent& mouse);

  wxWindow* window;
  WindowInputSeen* seen;
};
