#pragma once
// The design page's message boxes, captioned "Message". The toolkit's own
// message boxes show no title on GTK for exactly that caption: the native
// one takes it for its default and leaves the title unset, and the generic
// one keeps its caption off the window. This one is a plain dialog.

#include <wx/dialog.h>
#include <wx/string.h>

class MessageBoxDialog : public wxDialog {
 public:
  // Centred over parent's top-level window, with an OK button.
  MessageBoxDialog(wxWindow* parent, const wxString& text);
  const wxString& GetText() const { return text_; }

 private:
  wxString text_;
};

// Shows text in a MessageBoxDialog over the window.
void ShowMessageBox(wxWindow* over, const wxString& text);
