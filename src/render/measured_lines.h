#pragma once
// The lines of a growing text as its layout measured them. A band is as
// tall as those lines on the 1 x 1 measuring context of print preparation;
// a page drawn on a context of another scale (the preview, a printer, the
// PDF's bitmap) measures text a little differently, and a wrap there breaks
// the lines elsewhere and runs past the band. So drawing never wraps on its
// own context: it draws the lines the layout kept, or wraps on a context of
// the measuring scale when none were kept. Kept per thread, keyed by text,
// font, width and maximum lines, so that an edit of any of them measures
// again. The store is bounded; what a layout kept stays until its pages are
// drawn, so that a long report's pages, drawn in order after it, find their
// lines, and a drawing wraps only the texts kept after the store was full.

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/dc.h>
#include <wx/font.h>
#include <wx/string.h>

#include "render/long_text.h"

struct MeasuredLines {
  std::vector<TextSpan> lines;  // of the text with line feeds (line_breaks.h)
  wxCoord lineHeight = 1;       // what each line advances
  // False when the walk stopped before the last line: the lines go on.
  bool complete = true;

  std::int64_t Height() const { return static_cast<std::int64_t>(lines.size()) * lineHeight; }
};

// The lines of text as dc measures them in its current font, kept for the
// drawing of the same text (until it is drawn, when measured within a
// layout); nothing when the walk was stopped (a cancel or a time-out of the
// layout).
std::shared_ptr<const MeasuredLines> MeasureLines(wxDC& dc, const wxString& text, std::int32_t width,
                                                  std::int32_t maxLines);

// Whether text, holding no line break, fits on one line of width as dc
// measures it whole: then it needs no wrapping, and height receives its
// height. Most rows of a long report.
bool FitsOnOneLine(wxDC& dc, const wxString& text, std::int32_t width, wxCoord* height);

// The lines kept for text in font, or else the lines a measuring context
// gives; of a long text those are walked only until they are taller than
// needed (complete is then false).
std::shared_ptr<const MeasuredLines> LinesAsMeasured(const wxString& text, std::int32_t width,
                                                     std::int32_t maxLines, const wxFont& font, std::int64_t needed);

// The width of one line of text in font on a measuring context: what the
// layout measured it as.
wxCoord WidthAsMeasured(const wxString& line, const wxFont& font);

// One measuring context for the drawings inside the scope (a page), made
// when the first of them needs it; without a scope each makes its own.
class MeasuringContextScope {
 public:
  MeasuringContextScope();
  ~MeasuringContextScope();
  MeasuringContextScope(const MeasuringContextScope&) = delete;
  MeasuringContextScope& operator=(const MeasuringContextScope&) = delete;

  // The innermost scope of the calling thread, or null.
  static MeasuringContextScope* Current();
  // Made on first use; null when its bitmap cannot be made.
  wxDC* Context();

 private:
  struct Holder;
  std::unique_ptr<Holder> holder_;
  MeasuringContextScope* outer_;
};
