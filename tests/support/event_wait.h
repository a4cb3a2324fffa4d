#pragma once
// Runs the toolkit's event loop until a condition holds, for tests that wait
// on deferred calls, idle handlers or worker threads; false after a generous
// bound, so a loaded machine only makes the wait longer. Or the deferred
// calls alone. And a count of a window's paints, to wait for.

#include <chrono>
#include <functional>
#include <thread>
#include <utility>

#include <wx/app.h>
#include <wx/event.h>
#include <wx/timer.h>
#include <wx/window.h>

namespace testsupport {

// Runs the call at every tick, also while the program's own work lets
// events through: its yields hold timer events back, not a timer's own
// notification.
class Ticker : public wxTimer {
 public:
  Ticker(std::function<void()> call, int milliseconds) : call_(std::move(call)) { Start(milliseconds); }
  void Notify() override { call_(); }

 private:
  std::function<void()> call_;
};

inline bool WaitForEvents(const std::function<bool()>& condition,
                          std::chrono::milliseconds bound = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    wxYield();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Runs the deferred calls, as the program's main loop does and not inside a
// yield (a page drawn in one lets events through as it would there), until
// the condition holds; false after a generous bound.
inline bool RunDeferredCallsUntil(const std::function<bool()>& condition,
                                  std::chrono::milliseconds bound = std::chrono::seconds(120)) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    wxTheApp->ProcessPendingEvents();
    if (!condition()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Counts the window's paints from its making on; the handler is unbound
// when the count goes.
class PaintCount : public wxEvtHandler {
 public:
  explicit PaintCount(wxWindow* window) { window->Bind(wxEVT_PAINT, &PaintCount::OnPaint, this); }
  int paints = 0;

 private:
  void OnPaint(wxPaintEvent& event) {
    ++paints;
    event.Skip();
  }
};

}  // namespace testsupport
