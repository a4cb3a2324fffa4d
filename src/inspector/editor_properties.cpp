/*
 * Implements the three long-text rows. The label row converts between escaped one-line text and
 * the stored text, and its button opens the label dialog. The formula row opens the formula editor
 * for its report. The image row adds nothing to its base. Both dialogs hand back their result
 * through TakeEditorAnswer, so a dialog closed with OK but no edit changes nothing.
 */
#include "inspector/editor_properties.h"

#include <wx/propgrid/propgrid.h>
#include <wx/stc/stc.h>

#include "inspector/editor_answer.h"
#include "inspector/escaped_row_text.h"
#include "inspector/formula_editor_dialog.h"
#include "inspector/label_editor_dialog.h"
#include "inspector/row_entry_fit.h"

PropertyGridLabelEditor::PropertyGridLabelEditor(const wxString& label, const wxString& name, const wxString& text)
    : wxLongStringProperty(label, name, text) {
  // The base class set the value before this class's own OnSetValue was in place.
  OnSetValue();
}

PropertyGridLabelEditor::~PropertyGridLabelEditor() = default;

void PropertyGridLabelEditor::OnSetValue() {
  wxLongStringProperty::OnSetValue();
  // Runs on every value change, so the choice about offering the one-line entry always follows the
  // current text.
  OfferEntryWhenWhole(*this, TextWithRowEscapes(m_value.IsNull() ? wxString() : m_value.GetString()));
}

wxString PropertyGridLabelEditor::ValueToString(wxVariant& value, int /*argFlags*/) const {
  return TextWithRowEscapes(value.IsNull() ? wxString() : value.GetString());
}

bool PropertyGridLabelEditor::StringToValue(wxVariant& variant, const wxString& text, int /*argFlags*/) const {
  const wxString value = TextFromGridEscapes(text);
  // Reading back the same text reports no change, so redisplaying the escapes never produces an
  // edit.
  if (!variant.IsNull() && variant.GetString() == value) return false;
  variant = value;
  return true;
}

bool PropertyGridLabelEditor::DisplayEditorDialog(wxPropertyGrid* grid, wxVariant& value) {
  // The comparison is made against the text without NULs. A stored text that contains NULs
  // therefore keeps them when the dialog is confirmed unchanged.
  const wxString given = TextForEditor(value.IsNull() ? wxString() : value.GetString());
  LabelEditorDialog dialog(grid, given);
  if (dialog.ShowModal() != wxID_OK) return false;
  // The editor holds the text itself: what it gives back is taken as it is.
  return TakeEditorAnswer(given, dialog.GetText(), value);
}

PropertyGridFormulaEditor::PropertyGridFormulaEditor(const wxString& label, const wxString& name,
                                                     const wxString& formula, Quorvel* report)
    : wxLongStringProperty(label, name, formula), m_report(report) {}

PropertyGridFormulaEditor::~PropertyGridFormulaEditor() = default;

bool PropertyGridFormulaEditor::DisplayEditorDialog(wxPropertyGrid* grid, wxVariant& value) {
  const wxString given = TextForEditor(value.IsNull() ? wxString() : value.GetString());
  // The formula dialog opens at a fixed size of 920 by 620 and receives the row's report.
  FormulaEditorDialog dialog(grid, m_report, given, wxDefaultPosition, wxSize(920, 620));
  if (dialog.ShowModal() != wxID_OK) return false;
  return TakeEditorAnswer(given, dialog.GetEditor()->GetText(), value);
}

PropertyGridImageEditor::PropertyGridImageEditor(const wxString& label, const wxString& name, const wxString& path)
    : wxLongStringProperty(label, name, path) {}

PropertyGridImageEditor::~PropertyGridImageEditor() = default;
