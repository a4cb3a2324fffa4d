#pragma once
// Work on the window's thread ends at its next step once its window goes,
// and does not use the window after that.

class wxWindow;

// The top-level window of window is being destroyed, or is to be deleted at
// the next idle time (a close that went on); false for no window.
bool WindowGoing(const wxWindow* window);
