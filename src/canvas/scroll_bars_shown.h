#pragma once
// Scroll bars that stay shown, as drawing programs keep theirs. GTK's
// overlay bars fade in over a window at every move of the pointer and out
// again two seconds later, and each frame of a fade paints the window and
// what lies under it: a pointer moving over a scrolled window would keep the
// program busy. In the lowest layer that calls GTK, for the windows of every
// layer above it.

class wxWindow;

// Turns GTK's overlay bars off for the window and for every scrolled window
// it holds now, shown or not. A window made later needs its own call.
void KeepScrollBarsShown(wxWindow& window);
