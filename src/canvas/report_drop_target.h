#pragma once
// Receives the explorer's drag text over the design page and inserts what
// it names at the drop point.

#include <wx/dnd.h>

class MyCanvas;

class ReportDropTarget : public wxTextDropTarget {
 public:
  explicit ReportDropTarget(MyCanvas* canvas) : canvas_(canvas) {}

  // x, y in the canvas's window coordinates. False only without a canvas or
  // for an empty text; a text that inserts nothing is still taken.
  bool OnDropText(wxCoord x, wxCoord y, const wxString& text) override;

 private:
  MyCanvas* canvas_;
};
