#pragma once
// Events let through while the window's thread draws pages: the windows
// repaint, and a dialog that the work shows takes its clicks.

class wxWindow;

// Repaints, and with input the clicks and keys too (for a dialog that keeps
// the other windows disabled meanwhile); nothing, and false, when events are
// being let through already or no loop can let them.
bool LetEventsThrough(bool withInput);

// What came through for a window that takes input while it draws.
struct WindowInputSeen {
  bool escape = false;        // Escape was pressed, in any window
  bool closeRefused = false;  // the window's frame was asked to close and refused
};

// Repaints, and the input of one window and its children, for work whose
// own window takes input while the others wait: the input of other windows
// and menu commands are dropped, a close of the window's frame is refused
// where it can be, and Escape is taken wherever it is pressed. Neither
// deferred calls nor idle handlers run meanwhile, so nothing queued before
// (a tab closing, a preview made again) runs inside the work. Nothing, and
// false, when events are being let through already or no loop can let them.
bool LetWindowInputThrough(wxWindow* window, WindowInputSeen* seen);

class Quorvel;

// A printout's drawing heartbeat for printing the report: lets events
// through (input only while the print framework's progress dialog shows)
// with the report marked busy, so that nothing lays it out or draws it
// under the page being drawn, and says stop once that dialog's Cancel was
// clicked.
bool PrintingHeartbeat(const Quorvel* report);
