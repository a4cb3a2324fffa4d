#pragma once
// Drives a real popup menu by keys: `popUp` shows a menu owned by `owner` and
// returns when it closes; the key goes out once the menu says it is open (it
// holds the keyboard by then), and should that key not close it, a later
// Escape does, so a failure never leaves the test waiting.

#include <functional>

#include <wx/app.h>
#include <wx/event.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/window.h>

namespace testsupport {

// True when a menu opened and the key closed it.
inline bool PopUpPressing(wxWindow& owner, int key, const std::function<void()>& popUp) {
  bool open = false, closed = false, pressed = false;
  int waited = 0;
  auto opened = [&](wxMenuEvent& event) {
    open = true;
    event.Skip();
  };
  auto ended = [&](wxMenuEvent& event) {
    closed = true;
    event.Skip();
  };
  owner.Bind(wxEVT_MENU_OPEN, opened);
  owner.Bind(wxEVT_MENU_CLOSE, ended);
  wxTimer presser;
  presser.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (!open || closed) return;
    if (!pressed) {
      pressed = true;
      wxUIActionSimulator().Char(key);
    } else if (++waited % 100 == 0) {
      wxUIActionSimulator().Char(WXK_ESCAPE);
    }
  });
  presser.Start(20);
  popUp();
  presser.Stop();
  owner.Unbind(wxEVT_MENU_OPEN, opened);
  owner.Unbind(wxEVT_MENU_CLOSE, ended);
  wxTheApp->Yield(true);
  return pressed && waited == 0;
}

}  // namespace testsupport
