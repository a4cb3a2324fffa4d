#pragma once
// Closing a window while work runs on the window's thread would take the
// report, or the window whose command runs the work, away under it.

#include <wx/event.h>
#include <wx/eventfilter.h>

class wxWindow;

// Refuses the close requests that can be refused for its lifetime, but
// those of the window *allowed points at (the work's own dialog, once it
// shows; null for none).
class CloseRequestsRefused : public wxEventFilter {
 public:
  explicit CloseRequestsRefused(const wxWindow* const* allowed);
  ~CloseRequestsRefused() override;
  CloseRequestsRefused(const CloseRequestsRefused&) = delete;
  CloseRequestsRefused& operator=(const CloseRequestsRefused&) = delete;

  int FilterEvent(wxEvent& event) override;

 private:
  const wxWindow* const* allowed;
};
