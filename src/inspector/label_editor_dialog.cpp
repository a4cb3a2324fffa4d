/*
 * Builds the label editor: a caption, a multi-line text box and Save and Close buttons in a
 * vertical sizer, with the dialog fitted to them. Both buttons go through Finish, which sets the
 * return code and then ends a modal run or hides a modeless dialog. GetText reads the box's
 * current value afterwards.
 */
#include "inspector/label_editor_dialog.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// Each id is taken from wxNewId once, when static objects are initialised.
const long LabelEditorDialog::ID_STATICTEXT1 = wxNewId();
const long LabelEditorDialog::ID_TEXTCTRL1 = wxNewId();
const long LabelEditorDialog::ID_BTN_SAVE = wxNewId();
const long LabelEditorDialog::ID_BTN_CLOSE = wxNewId();

wxBEGIN_EVENT_TABLE(LabelEditorDialog, wxDialog)
wxEND_EVENT_TABLE()

LabelEditorDialog::LabelEditorDialog(wxWindow* parent, const wxString& text) {
  // The wxDialog base is default-constructed, and Create makes the window here so that the
  // children can then be created on this.
  Create(parent, wxID_ANY, _("Label editor"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "id");
  auto* column = new wxBoxSizer(wxVERTICAL);
  m_caption = new wxStaticText(this, ID_STATICTEXT1, _("Label value"), wxDefaultPosition, wxSize(55, 17), 0,
                               "ID_STATICTEXT1");
  column->Add(m_caption, 0, wxTOP | wxLEFT | wxEXPAND, 5);
  m_text = new wxTextCtrl(this, ID_TEXTCTRL1, wxEmptyString, wxDefaultPosition, wxSize(453, 155), wxTE_MULTILINE,
                          wxDefaultValidator, "ID_TEXTCTRL1");
  m_text->SetFocus();
  column->Add(m_text, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_save = new wxButton(this, ID_BTN_SAVE, _("Save"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                        "ID_BTN_SAVE");
  buttons->Add(m_save, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxALIGN_CENTER_VERTICAL, 5);
  m_close = new wxButton(this, ID_BTN_CLOSE, _("Close"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                         "ID_BTN_CLOSE");
  buttons->Add(m_close, 1, wxRIGHT | wxBOTTOM | wxALIGN_CENTER_VERTICAL, 5);
  column->Add(buttons, 1, wxALIGN_RIGHT, 5);
  SetSizer(column);
  column->Fit(this);
  column->SetSizeHints(this);

  m_save->Bind(wxEVT_BUTTON, &LabelEditorDialog::OnSave, this);
  m_close->Bind(wxEVT_BUTTON, &LabelEditorDialog::OnClose, this);
  m_text->SetValue(text);
}

wxString LabelEditorDialog::GetText() const { return m_text->GetValue(); }

void LabelEditorDialog::OnSave(wxCommandEvent&) { Finish(wxID_OK); }

void LabelEditorDialog::OnClose(wxCommandEvent&) { Finish(wxID_CANCEL); }

void LabelEditorDialog::Finish(int code) {
  // The return code is set first, so a caller of a modeless dialog that was only hidden can still
  // read which button closed it.
  SetReturnCode(code);
  if (IsModal())
    EndModal(code);
  else
    Hide();
}
