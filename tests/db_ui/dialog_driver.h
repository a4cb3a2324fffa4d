#pragma once
// Drives a ConnectDialog the way a user would: events on its controls, and a
// script that runs inside its modal loop.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "db_ui/connect_dialog.h"

namespace dbuitest {

inline void PrintWx(const wxString& text, std::ostream* os) { *os << '"' << text.utf8_string() << '"'; }

// Records messages instead of showing boxes, and opens the dialog's parts.
class TestConnectDialog : public ConnectDialog {
 public:
  using ConnectDialog::ConnectDialog;

  struct Message {
    wxString text;
    wxString caption;
    long style;
  };
  std::vector<Message> messages;

  int ShowMessage(const wxString& message, const wxString& caption, long style) override {
    messages.push_back({message, caption, style});
    return wxOK;
  }

  using ConnectDialog::authenticationChoice;
  using ConnectDialog::authenticationLabel;
  using ConnectDialog::busy;
  using ConnectDialog::cancelButton;
  using ConnectDialog::connectButton;
  using ConnectDialog::connectionStringText;
  using ConnectDialog::databaseCombo;
  using ConnectDialog::databaseLabel;
  using ConnectDialog::headerPanel;
  using ConnectDialog::headerText;
  using ConnectDialog::loginLabel;
  using ConnectDialog::loginText;
  using ConnectDialog::optionsButton;
  using ConnectDialog::optionsPanel;
  using ConnectDialog::passwordText;
  using ConnectDialog::pulseCount;
  using ConnectDialog::rememberPasswordCheck;
  using ConnectDialog::serverNameCombo;
  using ConnectDialog::serverNameLabel;
  using ConnectDialog::serverTypeChoice;
  using ConnectDialog::useSslCheck;
};

inline void Pump() { wxTheApp->Yield(true); }

// Pumps events until the condition holds or the time is up.
inline bool WaitFor(const std::function<bool()>& condition, int ms = 15000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

inline void Click(wxWindow* button) {
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(event);
}

inline void ChooseType(TestConnectDialog& dialog, const wxString& type) {
  const int index = dialog.serverTypeChoice->FindString(type);
  ASSERT_NE(index, wxNOT_FOUND) << type;
  dialog.serverTypeChoice->SetSelection(index);
  wxCommandEvent event(wxEVT_CHOICE, dialog.serverTypeChoice->GetId());
  event.SetEventObject(dialog.serverTypeChoice);
  event.SetInt(index);
  dialog.serverTypeChoice->GetEventHandler()->ProcessEvent(event);
}

inline void ChooseAuthentication(TestConnectDialog& dialog, int index) {
  dialog.authenticationChoice->SetSelection(index);
  wxCommandEvent event(wxEVT_CHOICE, dialog.authenticationChoice->GetId());
  event.SetEventObject(dialog.authenticationChoice);
  event.SetInt(index);
  dialog.authenticationChoice->GetEventHandler()->ProcessEvent(event);
}

inline void Tick(wxCheckBox* box, bool value) {
  box->SetValue(value);
  wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
  event.SetEventObject(box);
  event.SetInt(value ? 1 : 0);
  box->GetEventHandler()->ProcessEvent(event);
}

// Types into a text or combo box (raises the text event like a keystroke).
inline void Type(wxTextEntry* entry, const wxString& text) { entry->SetValue(text); }

// Shows the dialog modally and runs the script inside its loop; ends the
// dialog with -1 if the script leaves it open. Returns ShowModal's result.
inline int RunModal(TestConnectDialog& dialog, std::function<void()> script) {
  dialog.CallAfter([&dialog, script = std::move(script)] {
    script();
    if (dialog.IsModal()) {
      WaitFor([&dialog] { return !dialog.busy; });
      if (dialog.IsModal()) dialog.EndModal(-1);
    }
  });
  return dialog.ShowModal();
}

}  // namespace dbuitest
