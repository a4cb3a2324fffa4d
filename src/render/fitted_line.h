#pragma once
// A line of a growing text drawn no wider than its box. The layout measures
// on its 1 x 1 context at scale 1, where the text engine rounds each glyph's
// advance to a whole unit; a context of another scale (the preview's zoom,
// the PDF's bitmap) rounds the advances to its own pixels, so that the same
// line comes out a few percent wider there and runs past its box, under its
// neighbour or off the page. A line that fits its box as the context lays it
// out is drawn as it always was. One that does not is laid out in metrics
// that scale in proportion (the rounding of advances to pixels turned off,
// so that the engine rounds them to whole units, as at the layout's scale),
// and when it is still too wide, drawn as much smaller as it is too wide, on
// the baseline the context gives the line. A horizontal scale would not
// narrow it: the engine keeps the advances of the font's own size and only
// thins the glyphs.
//
// Such a line is laid out once, for its measuring and its drawing: the
// toolkit's graphics context lays a text out anew for each, and a line laid
// out costs as much as the drawing of it. GTK's printer context lays text out
// in proportion already, as a print's always does; there a line too wide is
// only drawn smaller.

#include <memory>

#include <wx/dc.h>
#include <wx/string.h>

typedef struct _PangoLayout PangoLayout;

struct LineFit {
  double width = 0;                     // of the line drawn, in logical units
  double shrink = 1;                    // the scale it is drawn at
  double lower = 0;                     // how far below its place it is drawn, to stay on the line's baseline
  std::shared_ptr<PangoLayout> layout;  // the line laid out in proportion, when drawn so

  bool Fitted() const { return layout != nullptr || shrink != 1; }
};

// How line, natural units wide as dc lays it out, is drawn no wider than
// target. A line that fits keeps its natural width, and so does one on a
// context that draws through neither cairo's graphics context (with
// transparent text and plain copying) nor cairo itself.
LineFit FitLine(wxDC& dc, const wxString& line, wxCoord natural, double target);

// The line drawn as fit says, its left edge at x, in the context's font and
// text colour.
void DrawFittedLine(wxDC& dc, const wxString& line, const LineFit& fit, double x, wxCoord y);
