#pragma once
// New elements dropped on the design page: what each toolbox kind or
// explorer category makes, the size an inserted image gets and the
// subreport a subreport element brings with it.

#include <wx/gdicmn.h>
#include <wx/string.h>

class DragShape;
class Quorvel;
class QuorvelSection;

// The texts of one drop: a kind or category and the names it carries.
struct InsertionRequest {
  wxString kind;
  wxString table;
  wxString column;
  wxString variable;
  wxString parameter;
  wxString summary;
};

// The element a drop makes in section, with its default texts, size and
// settings, at (0, 0); null for a kind not in the table and for "Image",
// which needs its file first. A "Sub report" element is named subreportName.
DragShape* BuildInsertedElement(const InsertionRequest& request, QuorvelSection* section,
                                const wxString& subreportName);

// The size of an inserted image of w0 x h0 pixels: scaled down to fit 180 x
// 120, never below 40 on either side.
wxSize FitInsertedImageSize(int w0, int h0);

// "New subreport" made unique among the report's subreports (live and
// detached) and the names its subreport elements use.
wxString UniqueSubreportName(const Quorvel& report);

// A new subreport with its five standard sections; owned by the caller.
Quorvel* MakeInsertedSubreport(const wxString& name);

