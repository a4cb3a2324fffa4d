#pragma once
// A close asked for while work runs on the window's thread (data prepared,
// a layout, an export, a page drawn) would take the report, or the window
// whose command runs the work, away under it. So a close of the work's
// window ends the work, as its Cancel does: one that can be refused is, and
// is asked again once the work has returned; one that cannot goes on, and
// the window is deleted once no work runs, so after the command that ran the
// work has returned (also one that goes on after the work, to a message or
// another step), before anything asked of it meanwhile. A close of another
// window that can be refused waits for the work likewise.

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

  // The work's window was asked to close, or is going.
  bool EndsWork() const;
  // The work's window was closed without a say, or is being destroyed: what
  // the work's command would do next (a message, another step) is for a
  // window going.
  bool WindowGoing() const;

  int FilterEvent(wxEvent& event) override;

 private:
  wxWeakRef<wxWindow> top;
  bool forWindow;
  const wxWindow* allowed = nullptr;
  bool asked = false;
  bool forced = false;
  // The window's deletion, which a close that could not be refused asked
  // for, waits until no work runs.
  bool held = false;
  std::vector<wxWeakRef<wxWindow>> refused;
};
