#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <wx/dialog.h>
#include <wx/event.h>
#include <wx/image.h>
#include <wx/timer.h>

#include "db/connection_info.h"
#include "db/db_interfaces.h"
#include "db_ui/connect_fields.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxGauge;
class wxPanel;
class wxStaticText;
class wxTextCtrl;

// Queued by the connection worker to the dialog when it ends.
wxDECLARE_EVENT(ConnectFinishedEvent, wxThreadEvent);

// Calls Connect. Linux has no structured exception handling: a fault inside a
// client library is not caught here (no signal handler tries to continue
// after one), so the fault code is always 0; C++ exceptions pass to the
// worker, which reports them.
bool RunGuardedConnect(IDbConnection& connection, const DbConnectionInfo& info, wxString* error,
                       uint32_t* faultCode);

// "Connection failed because the database driver crashed (0x%08lX). ..."
wxString DriverCrashMessage(uint32_t faultCode);

// The modal "Connect to Server" dialog: server type, server, login and
// options, with a masked connection-string preview and a background test.
class ConnectDialog : public wxDialog {
 public:
  explicit ConnectDialog(wxWindow* parent);
  ~ConnectDialog() override;

  // rememberPassword: the password came from the credential store, so
  // "Remember password" starts ticked and unticking it forgets it.
  void SetConnectionInfo(const DbConnectionInfo& info, bool rememberPassword = false);
  void SetServerHistory(const std::map<wxString, DbConnectionInfo>& entriesByType,
                        const std::map<wxString, bool>& rememberByType,
                        const std::map<wxString, std::vector<wxString>>& serverHistoryByType,
                        const std::map<wxString, std::vector<wxString>>& databaseHistoryByType,
                        const wxString& serverType);

  // After ShowModal returned wxID_OK: the description that connected, its
  // open connection (kept until the dialog is destroyed) and the check box.
  DbConnectionInfo GetResultInfo() const;
  std::shared_ptr<IDbConnection> GetResultConnection() const;
  bool IsRememberPasswordChecked() const;

  DbConnectionInfo CollectConnectionInfo(const wxString& serverType) const;

 protected:
  class ConnectWorker;

  // Every message of the dialog goes through here (tests record them).
  virtual int ShowMessage(const wxString& message, const wxString& caption, long style);

  void CreateControls();
  void FitWidth();
  void SelectServerType(const wxString& serverType);
  void ApplyInfoToControls(const DbConnectionInfo& info, bool rememberPassword);
  void FillServerNameCombo();
  void FillDatabaseCombo();
  void UpdateControlsForServerType();
  void UpdateConnectionStringPreview();
  void SetBusy();
  void EndWith(int code);
  wxString SelectedServerType() const;

  void OnConnect(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnHelp(wxCommandEvent& event);
  void OnToggleOptions(wxCommandEvent& event);
  void OnServerTypeChanged(wxCommandEvent& event);
  void OnAuthenticationChanged(wxCommandEvent& event);
  void OnFieldChanged(wxCommandEvent& event);
  void OnPulseTimer(wxTimerEvent& event);
  void OnConnectFinished(wxThreadEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnPaintHeader(wxPaintEvent& event);

  wxString headerText = "SQL Server";
  bool optionsShown = false;
  bool busy = false;
  std::atomic<bool> cancelRequested{false};
  wxTimer pulseTimer;
  // Guards the four results and workerRunning; the destructor waits on
  // workerDone until a running worker no longer touches the dialog.
  mutable std::mutex resultLock;
  DbConnectionInfo resultInfo;
  std::shared_ptr<IDbConnection> resultConnection;
  wxString resultMessage;
  bool resultSuccess = false;
  bool workerRunning = false;
  std::condition_variable workerDone;
  std::map<wxString, DbConnectionInfo> infoByType;
  std::map<wxString, bool> rememberPasswordByType;
  std::map<wxString, std::vector<wxString>> serverHistory;
  std::map<wxString, std::vector<wxString>> databaseHistory;
  wxString shownType;
  uint64_t pulseCount = 0;  // gauge pulses since the dialog was made

  wxImage headerPicture;
  wxImage scaledHeaderPicture;
  bool updatingControls = false;  // programmatic changes raise no OnFieldChanged

  wxPanel* headerPanel = nullptr;
  wxStaticText* headerLabel = nullptr;
  wxGauge* gauge = nullptr;
  wxChoice* serverTypeChoice = nullptr;
  wxStaticText* serverNameLabel = nullptr;
  wxComboBox* serverNameCombo = nullptr;
  wxStaticText* authenticationLabel = nullptr;
  wxChoice* authenticationChoice = nullptr;
  wxStaticText* loginLabel = nullptr;
  wxTextCtrl* loginText = nullptr;
  wxStaticText* passwordLabel = nullptr;
  wxTextCtrl* passwordText = nullptr;
  wxStaticText* rememberLabel = nullptr;
  wxCheckBox* rememberPasswordCheck = nullptr;
  wxPanel* optionsPanel = nullptr;
  wxStaticText* databaseLabel = nullptr;
  wxComboBox* databaseCombo = nullptr;
  wxStaticText* connectionStringLabel = nullptr;
  wxTextCtrl* connectionStringText = nullptr;
  wxStaticText* sslLabel = nullptr;
  wxCheckBox* useSslCheck = nullptr;
  wxButton* connectButton = nullptr;
  wxButton* cancelButton = nullptr;
  wxButton* helpButton = nullptr;
  wxButton* optionsButton = nullptr;
};
