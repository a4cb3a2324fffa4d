#pragma once
// Where a label's text breaks into lines, one rule for measuring, wrapping
// and drawing alike: at a line feed, a carriage return (a CR LF pair being
// one break), and the Unicode line and paragraph separators U+2028 and
// U+2029. These are the breaks the text engine makes itself when it lays a
// text out, so a line handed to it whole holds none of them. Other control
// characters are drawn, not broken at.
//
// The code that walks lines splits at line feeds only: a text enters
// measuring, wrapping and drawing through WithLineFeeds.

#include <wx/string.h>

// The text with each of its breaks a single line feed: the text itself, not
// copied, when it has no other break; else that copy, made in storage. The
// report's own text is never changed.
const wxString& WithLineFeeds(const wxString& text, wxString& storage);
