// The Connect dialog's background connection test.
#include <exception>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/thread.h>

#include "db/driver_registry.h"
#include "base/text_fold.h"
#include "base/utf8_text.h"
#include "db_ui/connect_dialog.h"

wxDEFINE_EVENT(ConnectFinishedEvent, wxThreadEvent);

using namespace connectui;

namespace {

const char* const kCaption = "Connect to Server";
constexpr int kPulseMs = 120;

}  // namespace

// Clears the fault code before connecting, so the worker, which tests for non-zero, falls back to
// the driver's error text.
bool RunGuardedConnect(IDbConnection& connection, const DbConnectionInfo& info, wxString* error,
                       uint32_t* faultCode) {
  if (faultCode) *faultCode = 0;
  return connection.Connect(info, error);
}

wxString DriverCrashMessage(uint32_t faultCode) {
  return wxString::Format(
      "Connection failed because the database driver crashed (0x%08lX). Check SQL Server client libraries and "
      "connection settings.",
      static_cast<unsigned long>(faultCode));
}

// Detached, so it deletes itself when Entry returns. It keeps a raw pointer to the dialog, which
// stays valid because the dialog's destructor waits for workerRunning to turn false.
class ConnectDialog::ConnectWorker : public wxThread {
 public:
  ConnectWorker(ConnectDialog* owner, const DbConnectionInfo& info)
      : wxThread(wxTHREAD_DETACHED), dialog(owner), connectInfo(info), resultInfo(info) {}

 protected:
  ExitCode Entry() override;

 private:
  ConnectDialog* dialog;
  DbConnectionInfo connectInfo;
  DbConnectionInfo resultInfo;
};

wxThread::ExitCode ConnectDialog::ConnectWorker::Entry() {
  wxString message;
  std::shared_ptr<IDbConnection> connection;
  bool success = false;
  // A cancel made before the thread started skips the driver entirely.
  if (dialog->cancelRequested.load()) {
    message = "Connection cancelled.";
  } else {
    try {
      IDatabaseDriver* driver = FindDriver(connectInfo.driver);
      if (!driver) {
        message = "Selected server type/driver is not available in this build.";
      } else if (!(connection = driver->CreateConnection())) {
        message = "Cannot create connection object.";
      } else {
        wxString error;
        uint32_t faultCode = 0;
        success = RunGuardedConnect(*connection, connectInfo, &error, &faultCode);
        if (!success) message = faultCode != 0 ? DriverCrashMessage(faultCode) : error;
      }
    } catch (const std::exception& e) {
      success = false;
      message = wxString::Format("Connection failed: %s", DbFromUtf8(e.what()));
    } catch (...) {
      success = false;
      message = "Connection failed because the database driver reported an unexpected error.";
    }
    // A failed attempt is disconnected and released here, so the dialog never receives a
    // half-opened connection; exceptions from Disconnect are swallowed so they cannot replace the
    // message.
    if (!success && connection) {
      try {
        connection->Disconnect();
      } catch (...) {
      }
      connection.reset();
    }
  }
  // A cancel that came in during Connect overrides even a success. The connection is disconnected
  // but still handed over, and OnConnectFinished drops it.
  if (dialog->cancelRequested.load()) {
    if (connection) {
      try {
        connection->Disconnect();
      } catch (...) {
      }
    }
    success = false;
    message = "Connection cancelled.";
  }
  // A driver or exception text that echoes the password must not show it.
  message = HidePasswordInMessage(message, connectInfo.password);

  // The lock is held until Entry returns, so results, the queued event, the workerRunning change
  // and the notification all happen under it.
  std::lock_guard<std::mutex> lock(dialog->resultLock);
  dialog->resultInfo = resultInfo;
  dialog->resultConnection = connection;
  dialog->resultMessage = message;
  dialog->resultSuccess = success;
  // wxQueueEvent takes ownership of the heap-allocated event and delivers it on the GUI thread.
  wxQueueEvent(dialog, new wxThreadEvent(ConnectFinishedEvent, wxID_ANY));
  // After this the worker no longer touches the dialog.
  dialog->workerRunning = false;
  dialog->workerDone.notify_all();
  return static_cast<ExitCode>(0);
}

ConnectDialog::~ConnectDialog() {
  pulseTimer.Stop();
  // Normally the dialog cannot end while a test runs; if it is destroyed
  // anyway (its parent went away), wait until the worker has let go of it.
  cancelRequested = true;
  std::unique_lock<std::mutex> lock(resultLock);
  workerDone.wait(lock, [this] { return !workerRunning; });
}

void ConnectDialog::OnConnect(wxCommandEvent&) {
  if (busy) return;
  // An unset choice or empty selection falls back to SQL Server.
  const wxString type = serverTypeChoice ? serverTypeChoice->GetStringSelection() : wxString("SQL Server");
  const DbConnectionInfo info = CollectConnectionInfo(type.empty() ? wxString("SQL Server") : type);

  const long warning = wxOK | wxICON_EXCLAMATION;
  // Checks run in a fixed order and the first failure shows one warning and returns without
  // starting a thread.
  if (GetConnectionOption(info.options, kOptionServerType).empty()) {
    ShowMessage("Server type is required.", kCaption, warning);
    return;
  }
  if (info.server.empty()) {
    ShowMessage("Server name is required.", kCaption, warning);
    return;
  }
  if (info.driver.empty()) {
    ShowMessage("Selected server type is not available in this build yet.", kCaption, warning);
    return;
  }
  if (DbEqualsNoCase(GetConnectionOption(info.options, kOptionServerType), "SQL Server") &&
      DbEqualsNoCase(GetConnectionOption(info.options, kOptionAuthentication), "sql") && info.user.empty()) {
    ShowMessage("Login is required for SQL Server Authentication.", kCaption, warning);
    return;
  }

  cancelRequested = false;
  busy = true;
  std::shared_ptr<IDbConnection> previous;
  {
    std::lock_guard<std::mutex> lock(resultLock);
    // The old connection is moved out under the lock and released after it, so its teardown never
    // runs while resultLock is held.
    previous = std::move(resultConnection);
    resultConnection.reset();
    resultInfo = DbConnectionInfo();
    resultMessage.clear();
    resultSuccess = false;
  }
  previous.reset();
  SetBusy();
  gauge->Pulse();
  ++pulseCount;
  pulseTimer.Start(kPulseMs, wxTIMER_CONTINUOUS);

  auto* worker = new ConnectWorker(this, info);
  bool started = worker->Create() == wxTHREAD_NO_ERROR;
  if (started) {
    {
      // workerRunning is set before Run. If it were set afterwards, a worker that finished at once
      // could clear it first, and the destructor would wait forever.
      std::lock_guard<std::mutex> lock(resultLock);
      workerRunning = true;
    }
    started = worker->Run() == wxTHREAD_NO_ERROR;
    if (!started) {
      std::lock_guard<std::mutex> lock(resultLock);
      workerRunning = false;
    }
  }
  if (!started) {
    // A thread that never ran does not delete itself, so the dialog deletes it and returns to the
    // idle state.
    delete worker;
    pulseTimer.Stop();
    busy = false;
    SetBusy();
    ShowMessage("Cannot start background connection thread.", kCaption, wxOK | wxICON_ERROR);
  }
}

void ConnectDialog::OnConnectFinished(wxThreadEvent&) {
  pulseTimer.Stop();
  busy = false;
  DbConnectionInfo info;
  std::shared_ptr<IDbConnection> connection;
  wxString message;
  bool success = false;
  {
    // The results are copied under the lock, and the rest of the method works on these copies
    // without holding it.
    std::lock_guard<std::mutex> lock(resultLock);
    info = resultInfo;
    connection = resultConnection;
    message = resultMessage;
    success = resultSuccess;
  }
  // After a cancel the dialog closes with wxID_CANCEL even if a connection was made, and it keeps
  // no connection.
  if (cancelRequested.load()) {
    if (connection) connection->Disconnect();
    {
      std::lock_guard<std::mutex> lock(resultLock);
      resultConnection.reset();
    }
    SetBusy();
    EndWith(wxID_CANCEL);
    return;
  }
  // Success also needs the driver to report the connection as open. Only then does it stay in
  // resultConnection for GetResultConnection.
  if (success && connection && connection->IsConnected()) {
    {
      std::lock_guard<std::mutex> lock(resultLock);
      resultConnection = connection;
      resultInfo = info;
    }
    SetBusy();
    EndWith(wxID_OK);
    return;
  }
  // On failure the dialog stays open with the message shown, so the user can edit the fields and
  // try again.
  if (connection) {
    connection->Disconnect();
    std::lock_guard<std::mutex> lock(resultLock);
    resultConnection.reset();
  }
  SetBusy();
  ShowMessage(message.empty() ? wxString("Connection failed.") : message, kCaption, wxOK | wxICON_ERROR);
}

// A dialog shown without ShowModal cannot use EndModal, so it records the code and hides.
void ConnectDialog::EndWith(int code) {
  if (IsModal()) {
    EndModal(code);
  } else {
    SetReturnCode(code);
    Hide();
  }
}

void ConnectDialog::SetBusy() {
  connectButton->Enable(!busy);
  // Cancel stays enabled while busy, because it is the only way to stop a test.
  cancelButton->Enable(true);
  cancelButton->SetLabel(busy && cancelRequested.load() ? "Cancelling..." : "Cancel");
  for (wxWindow* window : std::initializer_list<wxWindow*>{
           helpButton, optionsButton, serverTypeChoice, serverNameCombo, authenticationChoice, databaseCombo,
           loginText, passwordText, rememberPasswordCheck, useSslCheck, connectionStringText})
    window->Enable(!busy);
  // The gauge is reset only when idle; while busy the pulse timer drives it.
  if (!busy) gauge->SetValue(0);
}

void ConnectDialog::OnCancel(wxCommandEvent&) {
  // While a test runs, Cancel only asks the worker to stop; the dialog ends later in
  // OnConnectFinished.
  if (busy) {
    cancelRequested = true;
    SetBusy();
    return;
  }
  EndWith(wxID_CANCEL);
}

void ConnectDialog::OnClose(wxCloseEvent& event) {
  if (busy) {
    cancelRequested = true;
    // A close that cannot be vetoed goes ahead with the cancel flag set, and the destructor then
    // waits for the worker.
    if (event.CanVeto()) event.Veto();
    SetBusy();
    return;
  }
  event.Skip();
}

void ConnectDialog::OnPulseTimer(wxTimerEvent&) {
  // A tick that arrives after the test finished is ignored.
  if (!busy) return;
  gauge->Pulse();
  ++pulseCount;
}
