#pragma once
// A close asked for while work runs on the window's thread (data prepared,
// a layout, an export, a page drawn) would take the report, or the window
// whose command runs the work, away under it. So a close of the work's
// window ends the work, as its Cancel does: one that can be refused is, and
// is asked again once the work has returned; one that cannot goes on, and
// the window goes at the first idle time after the work. A close
// of another window that can be refused waits for the work likewise.

#include <vector>

#include <wx/eventfilter.h>
#include <wx/weakref.h>

class wxWindow;

// The rule for the work's lifetime; the work asks EndsWork between its steps.
class CloseDuringWork : public wxEventFilter {
 public:
  // The work of window's top-level window (null: of none).
  explicit CloseDuringWork(wxWindow* window);
  // Asks each close refused meanwhile again, once, after the work.
  ~CloseDuringWork() override;
  CloseDuringWork(const CloseDuringWork&) = delete;
  CloseDuringWork& operator=(const CloseDuringWork&) = delete;

  // The work's own dialog, whose close box is its Cancel: its closes go on.
  void Allow(const wxWindow* dialog) { allowed = dialog; }

  // The work's window was asked to close, or is being destroyed.
  bool EndsWork() const;

  int FilterEvent(wxEvent& event) override;

 private:
  wxWeakRef<wxWindow> top;
  bool forWindow;
  const wxWindow* allowed = nullptr;
  bool asked = false;
  bool forced = false;
  // The window's deletion, which a close that could not be refused asked
  // for, waits for the work.
  bool held = false;
  std::vector<wxWeakRef<wxWindow>> refused;
};
