#pragma once
// Closing a window while work runs on the window's thread would take the
// report, or the window whose command runs the work, away under it.

#include <wx/event.h>
#include <wx/eventfilter.h>

class wxWindow;

// Refuses the close requests that can be refused for its lifetime, but
// those of the window *allowed points at (the work's own dialog, once it
// shows; null for none). A close of the watched window (the work's, when
// given) is told: *refused when it was refused, *forced when it could not
// be and goes on.
class CloseRequestsRefused : public wxEventFilter {
 public:
  explicit CloseRequestsRefused(const wxWindow* const* allowed, const wxWindow* watched = nullptr,
                                bool* refused = nullptr, bool* forced = nullptr);
  ~CloseRequestsRefused() override;
  CloseRequestsRefused(const CloseRequestsRefused&) = delete;
  CloseRequestsRefused& operator=(const CloseRequestsRefused&) = delete;

  int FilterEvent(wxEvent& event) override;

 private:
  const wxWindow* const* allowed;
  const wxWindow* watched;
  bool* refused;
  bool* forced;
};
