#pragma once
// Events let through while work on the window's thread runs (a page drawn,
// a layout, an export, a print): what keeps the window answerable, nothing
// more. That is the display's events (painting) and, with input, the input
// of whatever window can stop the work (the work's dialog, which keeps the
// other windows disabled, or a preview page, whose event filter drops the
// input of the others). No deferred call, idle handler or timer event runs
// inside: a timer's event waits until the yield is over (a repeating one
// just ticks again later), so nothing queued before runs inside the work.

#include <chrono>

// How often work lets events through at most: often enough for the window
// to follow, rarely enough to cost nothing next to the work.
inline constexpr std::chrono::milliseconds kEventsThroughInterval{20};

// Nothing, and false, when events are being let through already or no loop
// can let them.
bool LetEventsThrough(bool withInput);

class Quorvel;

// A printout's drawing heartbeat for printing the report: lets events
// through (input only while the print framework's progress dialog shows)
// with the report marked busy, so that nothing lays it out or draws it
// under the page being drawn, and says stop once that dialog's Cancel was
// clicked.
bool PrintingHeartbeat(const Quorvel* report);
