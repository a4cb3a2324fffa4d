#pragma once
// Events let through while work on the window's thread runs (a page drawn,
// a layout, an export, a print): what keeps the window answerable, nothing
// more. That is the display's events (painting) and, with input, the input
// of whatever window can stop the work (the work's dialog, which keeps the
// other windows disabled, or a preview page, whose event filter drops the
// input of the others). No deferred call, idle handler or timer event runs
// inside: a timer's event waits until the yield is over (a repeating one
// just ticks again later), so nothing queued before runs inside the work.
// A timer whose class overrides Notify sends no event, and the toolkit
// calls it inside the yield as anywhere else: such a timer looks for
// itself (wxEventLoopBase::IsYielding, WindowWorkRunning) when it must not
// act there.

#include <chrono>

// How often work lets events through at most: often enough for the window
// to follow, rarely enough to cost nothing next to the work.
inline constexpr std::chrono::milliseconds kEventsThroughInterval{20};

// Nothing, and false, when events are being let through already or no loop
// can let them.
bool LetEventsThrough(bool withInput);
