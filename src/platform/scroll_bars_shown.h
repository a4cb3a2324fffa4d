#pragma once
// Scroll bars that stay shown, as drawing programs keep theirs. GTK's
// overlay bars fade in over a scrolled window at every move of the pointer
// and out again seconds later, and each frame of a fade paints the window
// and what lies under it: a pointer moving over a list, a tree or a text
// would keep the program busy.

namespace platform {

// Turns GTK's overlay bars off for the whole program once the toolkit has
// started: every scrolled window shown from then on keeps its bars shown,
// the program's own, the toolkit's (its dialogs, popups and editors) and
// GTK's (the file and print dialogs), so no window needs a call of its own.
void KeepScrollBarsShown();

}  // namespace platform
