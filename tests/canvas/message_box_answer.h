#pragma once
// Answers the design page's message box with OK, noting the caption GTK
// shows on its window and its text.

#include <gtk/gtk.h>
#include <wx/modalhook.h>
#include <wx/testing.h>

#include "canvas/message_box.h"

namespace canvastest {

struct SeenMessage {
  wxString shownCaption;
  wxString text;
};

class TellMessage : public wxExpectModalBase<MessageBoxDialog, TellMessage> {
 public:
  explicit TellMessage(SeenMessage* seen) : seen_(seen) {}

 protected:
  int OnInvoked(MessageBoxDialog* box) const override {
    const char* title = box->GetHandle() ? gtk_window_get_title(GTK_WINDOW(box->GetHandle())) : nullptr;
    seen_->shownCaption = title ? wxString::FromUTF8(title) : wxString();
    seen_->text = box->GetText();
    return wxID_OK;
  }

 private:
  SeenMessage* seen_;
};

}  // namespace canvastest
