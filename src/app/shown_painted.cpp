/*
 * Shows a window and lets display events through until its first paint or until a second passes,
 * whichever comes first. A scoped paint handler on the window notices the paint and passes the
 * event on to the window's own drawing.
 */
#include "app/shown_painted.h"

#include <chrono>
#include <thread>

#include <wx/event.h>
#include <wx/window.h>

#include "app/events_through.h"

namespace {

class FirstPaint : public wxEvtHandler {
 public:
  // Binding here and unbinding in the destructor limit the paint watch to the scope of one
  // ShowPainted call.
  explicit FirstPaint(wxWindow* window) : window_(window) { window_->Bind(wxEVT_PAINT, &FirstPaint::OnPaint, this); }
  ~FirstPaint() override { window_->Unbind(wxEVT_PAINT, &FirstPaint::OnPaint, this); }
  bool painted = false;

 private:
  // The window's own handler draws it in the same pass.
  void OnPaint(wxPaintEvent& event) {
    painted = true;
    event.Skip();
  }
  wxWindow* window_;
};

}  // namespace

void ShowPainted(wxWindow* window) {
  if (window == nullptr) return;
  FirstPaint paint(window);
  window->Show();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (!paint.painted && std::chrono::steady_clock::now() < end) {
    // A false return from LetEventsThrough ends the wait at once, painted or not.
    if (!LetEventsThrough(false)) return;
    if (!paint.painted) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}
