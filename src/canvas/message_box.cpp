/*
 * A plain dialog that carries its caption as an ordinary title and shows the information icon
 * beside the text, with an OK button. ShowMessageBox runs one modally and returns when it is
 * closed.
 */
#include "canvas/message_box.h"

#include <wx/artprov.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

MessageBoxDialog::MessageBoxDialog(wxWindow* parent, const wxString& text)
    : wxDialog(parent ? wxGetTopLevelParent(parent) : nullptr, wxID_ANY, "Message"), text_(text) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  // The information icon, as the toolkit's message box shows by default.
  row->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetMessageBoxIcon(wxICON_INFORMATION)),
           wxSizerFlags().Top().Border(wxRIGHT, 20));
  row->Add(new wxStaticText(this, wxID_ANY, text), wxSizerFlags(1).Center());
  column->Add(row, wxSizerFlags(1).Expand().Border(wxALL, 10));
  // CreateSeparatedButtonSizer can return null, and then no button row is added.
  if (wxSizer* buttons = CreateSeparatedButtonSizer(wxOK)) column->Add(buttons, wxSizerFlags().Expand().Border(wxALL, 10));
  SetSizerAndFit(column);
  Centre(wxBOTH);
}

void ShowMessageBox(wxWindow* over, const wxString& text) {
  MessageBoxDialog box(over, text);
  box.ShowModal();
}
