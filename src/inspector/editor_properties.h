#pragma once
// Multi-line text rows whose button opens the system's own editors: the
// label editor, the formula editor and (for the image path) none at all.

#include <wx/propgrid/props.h>

class Quorvel;

// Its one-line text shows the label's text with the row's escapes (a line
// break as backslash-n, a backslash doubled, a NUL as backslash-x00) and
// reads them back; the editor shows and gives back the text itself. A text
// too long for the one-line entry is shown without one.
class PropertyGridLabelEditor : public wxLongStringProperty {
 public:
  PropertyGridLabelEditor(const wxString& label, const wxString& name, const wxString& text);
  ~PropertyGridLabelEditor() override;

  wxString ValueToString(wxVariant& value, int argFlags = 0) const override;
  bool StringToValue(wxVariant& variant, const wxString& text, int argFlags = 0) const override;
  void OnSetValue() override;

 protected:
  bool DisplayEditorDialog(wxPropertyGrid* grid, wxVariant& value) override;
};

// Its one-line text is the formula as it is; the formula editor shows and
// gives back the formula itself.
class PropertyGridFormulaEditor : public wxLongStringProperty {
 public:
  PropertyGridFormulaEditor(const wxString& label, const wxString& name, const wxString& formula,
                            Quorvel* report);
  ~PropertyGridFormulaEditor() override;

  Quorvel* GetReport() const { return m_report; }

 protected:
  bool DisplayEditorDialog(wxPropertyGrid* grid, wxVariant& value) override;

 private:
  Quorvel* m_report;  // not owned; the page is rebuilt before the report goes
};

class PropertyGridImageEditor : public wxLongStringProperty {
 public:
  PropertyGridImageEditor(const wxString& label, const wxString& name, const wxString& path);
  ~PropertyGridImageEditor() override;
};
