#pragma once
// GTK shows or hides a scrolled window's bars itself at each size allocation,
// from the natural size of the window's client area, which the toolkit sets
// to the virtual size of the window it scrolls. Where that window is only a
// part of the client area (the design page's canvas beside its rulers), the
// bars GTK picks and those the toolkit sets from the part's own view disagree
// whenever the content is larger than the part and smaller than the whole:
// each allocation hides a bar that the next sets again, the page is laid out
// at every frame, and a view scrolled to the end is pushed back by the bar.

class wxSize;
class wxWindow;

// The size GTK weighs against the scrolled window's own to show its bars:
// that of everything the window holds, the part it scrolls at its full size.
void SetScrolledContentSize(wxWindow& scrolled, const wxSize& size);
