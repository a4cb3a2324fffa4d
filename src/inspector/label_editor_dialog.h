#pragma once
// A small modal dialog for an element's text over several lines. It ends
// with wxID_OK from "Save" and wxID_CANCEL from "Close".

#include <wx/dialog.h>

class wxButton;
class wxStaticText;
class wxTextCtrl;

class LabelEditorDialog : public wxDialog {
 public:
  LabelEditorDialog(wxWindow* parent, const wxString& text);

  static const long ID_STATICTEXT1;
  static const long ID_TEXTCTRL1;
  static const long ID_BTN_SAVE;
  static const long ID_BTN_CLOSE;

  wxTextCtrl* GetTextCtrl() const { return m_text; }
  wxString GetText() const;

 private:
  void OnSave(wxCommandEvent& event);
  void OnClose(wxCommandEvent& event);
  // Ends a modal run, or hides a dialog shown without one.
  void Finish(int code);

  wxStaticText* m_caption = nullptr;
  wxTextCtrl* m_text = nullptr;
  wxButton* m_save = nullptr;
  wxButton* m_close = nullptr;

  wxDECLARE_EVENT_TABLE();
};
