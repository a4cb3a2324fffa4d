#pragma once
// Texts too long to give the text engine whole. The engine takes about a
// hundred bytes a character to lay a text out, so a text of more than
// kWholeTextLength characters is measured in chunks and drawn only where it
// can show: the lines inside the context's clipping box, and of a long line
// only the stretch that reaches into it. Shorter texts are measured and drawn
// whole, as they always were. Their lines break at line feeds: a text comes
// here with its other breaks made line feeds (line_breaks.h).

#include <cstddef>
#include <cstdint>
#include <limits>

#include <wx/dc.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

inline constexpr std::size_t kWholeTextLength = 16384;

inline bool IsLongText(const wxString& text) { return text.length() > kWholeTextLength; }

// text[begin, end) read as one line. With joinSpaces every run of spaces
// reads as one space, as a wrapped line joins its words.
struct TextSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool joinSpaces = false;

  bool empty() const { return begin >= end; }
  std::size_t length() const { return empty() ? 0 : end - begin; }
};

// The whole text without the spaces around it, as the wrap takes a line's
// words (joinSpaces set).
TextSpan WordsOf(const wxString& text);

// The span as it reads, at most limit characters of it.
wxString SpanText(const wxString& text, const TextSpan& span, std::size_t limit = wxString::npos);

// Whether the span is wider than width: measured whole (and through the
// extent cache) when it reads as at most kWholeTextLength characters, else
// as wide as its widest line, each chunk by chunk until one is known to be
// wider.
bool SpanWiderThan(wxDC& dc, const wxString& text, const TextSpan& span, wxCoord width);

// The width of a span: exact when it is short, else the sum of its chunks,
// counted only until it passes limit.
wxCoord SpanWidth(wxDC& dc, const wxString& text, const TextSpan& span,
                  wxCoord limit = std::numeric_limits<wxCoord>::max());

// A span of more than kWholeTextLength characters is measured as the sum of
// chunks of a fixed number of characters from its start, so that a sum of
// other pieces of it may be off that measure by less than twice the font's
// height at each chunk boundary (a kerned pair cut apart, and the chunk's
// own rounding). How many boundaries, at most, the measure of a span has
// that the measure of its first part, added characters shorter and measured
// in chunks too, has not.
std::size_t NewChunkBoundaries(std::size_t added);

// The width of a text as the extent cache gives it, but a long text only
// until its chunks pass limit: comparisons with limit come out the same.
wxCoord TextWidthUpTo(wxDC& dc, const wxString& text, wxCoord limit);

// The height one line of a long text advances: that of the line given (the
// first line that is not empty), at least 1.
wxCoord LongTextLineHeight(wxDC& dc, const wxString& text, const TextSpan& line);

// The part of the context's surface drawing can reach now, in logical units.
wxRect VisibleBox(wxDC& dc);

// One line of a block at y, placed in rect as DrawTextLabel places its lines
// (256 centre, 512 right), of which only what lies in visible is drawn.
void DrawSpanLine(wxDC& dc, const wxString& text, const TextSpan& line, const wxRect& rect, int alignment,
                  const wxRect& visible, wxCoord y);

// DrawTextLabel for a long text: its lines, each as tall as its first line
// that is not empty, aligned in rect; only those inside the clipping box are
// laid out.
void DrawLongTextLabel(wxDC& dc, const wxString& text, const wxRect& rect, int alignment);
