#include "inspector/editor_properties.h"

#include <wx/propgrid/propgrid.h>
#include <wx/stc/stc.h>

#include "inspector/formula_editor_dialog.h"
#include "inspector/label_editor_dialog.h"

PropertyGridLabelEditor::PropertyGridLabelEditor(const wxString& label, const wxString& name, const wxString& text)
    : wxLongStringProperty(label, name, text) {}

PropertyGridLabelEditor::~PropertyGridLabelEditor() = default;

bool PropertyGridLabelEditor::DisplayEditorDialog(wxPropertyGrid* grid, wxVariant& value) {
  LabelEditorDialog dialog(grid, value.IsNull() ? wxString() : value.GetString());
  if (dialog.ShowModal() != wxID_OK) return false;
  value = dialog.GetText();
  return true;
}

PropertyGridFormulaEditor::PropertyGridFormulaEditor(const wxString& label, const wxString& name,
                                                     const wxString& formula, Quorvel* report)
    : wxLongStringProperty(label, name, formula), m_report(report) {}

PropertyGridFormulaEditor::~PropertyGridFormulaEditor() = default;

bool PropertyGridFormulaEditor::DisplayEditorDialog(wxPropertyGrid* grid, wxVariant& value) {
  FormulaEditorDialog dialog(grid, m_report, value.IsNull() ? wxString() : value.GetString(), wxDefaultPosition,
                             wxSize(920, 620));
  if (dialog.ShowModal() != wxID_OK) return false;
  value = dialog.GetEditor()->GetText();
  return true;
}

PropertyGridImageEditor::PropertyGridImageEditor(const wxString& label, const wxString& name, const wxString& path)
    : wxLongStringProperty(label, name, path) {}

PropertyGridImageEditor::~PropertyGridImageEditor() = default;
