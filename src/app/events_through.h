#pragma once
// Events let through while the window's thread draws pages: the windows
// repaint, and a dialog that the work shows takes its clicks.

// Repaints, and with input the clicks and keys too (for a dialog that keeps
// the other windows disabled meanwhile); nothing, and false, when events are
// being let through already or no loop can let them.
bool LetEventsThrough(bool withInput);

// Repaints and input, for work whose own window takes input meanwhile (an
// event filter keeps it from the others). Neither deferred calls nor idle
// handlers run, so nothing queued before (a tab closing, a preview made
// again) runs inside the work. Nothing, and false, when events are being let
// through already or no loop can let them.
bool LetInputThrough();

class Quorvel;

// A printout's drawing heartbeat for printing the report: lets events
// through (input only while the print framework's progress dialog shows)
// with the report marked busy, so that nothing lays it out or draws it
// under the page being drawn, and says stop once that dialog's Cancel was
// clicked.
bool PrintingHeartbeat(const Quorvel* report);
