#include "inspector/editor_properties.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/intl.h>
#include <wx/propgrid/propgrid.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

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
  FormulaTextDialog dialog(grid, m_report, value.IsNull() ? wxString() : value.GetString(), wxSize(920, 620));
  if (dialog.ShowModal() != wxID_OK) return false;
  value = dialog.GetText();
  return true;
}

PropertyGridImageEditor::PropertyGridImageEditor(const wxString& label, const wxString& name, const wxString& path)
    : wxLongStringProperty(label, name, path) {}

PropertyGridImageEditor::~PropertyGridImageEditor() = default;

FormulaTextDialog::FormulaTextDialog(wxWindow* parent, Quorvel*, const wxString& text, const wxSize& size)
    : wxDialog(parent, wxID_ANY, _("Formula editor"), wxDefaultPosition, size,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  m_text = new wxTextCtrl(this, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
  column->Add(m_text, 1, wxEXPAND | wxALL, 5);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(this, wxID_OK, _("Save")), 0, wxALL, 5);
  buttons->Add(new wxButton(this, wxID_CANCEL, _("Cancel")), 0, wxALL, 5);
  column->Add(buttons, 0, wxALIGN_RIGHT);
  SetSizer(column);
  SetSize(size);
  CentreOnScreen();
  m_text->SetFocus();
}

wxString FormulaTextDialog::GetText() const { return m_text->GetValue(); }
