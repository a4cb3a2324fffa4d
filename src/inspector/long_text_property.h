#pragma once
// The multi-line text row of rule texts, conditions, filters and values:
// the toolkit's row, whose button opens the toolkit's text editor. That
// editor reads the grid's escape sequences when it opens and writes them on
// OK; this row hands it the text escaped and reads its answer back once, so
// the editor shows and gives back the text itself. The row's own one-line
// text is the text as it is.

#include <wx/propgrid/props.h>

class LongTextProperty : public wxLongStringProperty {
 public:
  LongTextProperty(const wxString& label, const wxString& name, const wxString& text);
  ~LongTextProperty() override;

 protected:
  // True only when the editor ended with OK on a text other than the one it was given.
  bool DisplayEditorDialog(wxPropertyGrid* grid, wxVariant& value) override;
};
