/*
 * Turns the drop text into a kind and the names that kind carries, and hands them to the canvas's
 * InsertElement at the drop point.
 */
#include "canvas/report_drop_target.h"

#include <vector>

#include "canvas/canvas.h"
#include "canvas/designer_drag_text.h"

bool ReportDropTarget::OnDropText(wxCoord x, wxCoord y, const wxString& text) {
  if (!canvas_) return false;
  const std::vector<wxString> fields = SplitDesignerDragText(text);
  if (fields.empty()) return false;
  const wxString& kind = fields[0];
  wxString table, column, variable, parameter, summary;
  // Too few fields still insert, with empty names: a bare "Database" gives an element whose text
  // is ".".
  if (kind == "Database" && fields.size() >= 3) {
    table = fields[1];
    column = fields[2];
  } else if (kind == "Variables" && fields.size() >= 2) {
    variable = fields[1];
  } else if (kind == "Parameters" && fields.size() >= 2) {
    parameter = fields[1];
  } else if (kind == "Summaries" && fields.size() >= 2) {
    summary = fields[1];
  }
  canvas_->InsertElement(wxPoint(x, y), kind, table, column, variable, parameter, summary);
  return true;
}
