#pragma once
// Showing a window that work on the window's thread, or a worker's, will
// follow at once.

class wxWindow;

// Shows the window and returns once it has painted, or after a second: the
// toolkit paints a window only some time after showing it, a display round
// trip that takes longer on a busy machine, and the work that follows would
// leave it a blank box meanwhile. Only the display's events are let
// through, no input. A display that never paints the window (hidden by its
// window manager) costs a second at most.
void ShowPainted(wxWindow* window);
