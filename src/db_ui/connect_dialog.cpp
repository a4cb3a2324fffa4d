/*
 * Builds and runs the connection dialog. CreateControls lays out a header, a server-type choice,
 * the login rows and a hidden options panel, and the constructor binds every edit to a handler.
 * Settings are kept per server type in infoByType and rememberPasswordByType. Switching type saves
 * the shown fields through CollectConnectionInfo, then SelectServerType loads the new type's
 * entry, or a default one, through ApplyInfoToControls. The updatingControls flag keeps changes
 * made by the dialog itself from rebuilding the connection-string preview, and the result info and
 * connection are read under resultLock.
 */
#include "db_ui/connect_dialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dcbuffer.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/text_fold.h"
#include "db_ui/header_picture.h"

using namespace connectui;

namespace {

// Client width bounds for FitWidth; a sizer minimum wider than kMinClientWidth raises both bounds.
constexpr int kMinClientWidth = 520;
constexpr int kMaxClientWidth = 655;
constexpr int kHeaderHeight = 84;
const char* const kSqlAuthentication = "SQL Server Authentication";
const char* const kWindowsAuthentication = "Windows Authentication";

// Compared ignoring case; a database equal to the placeholder is treated as no database everywhere
// below.
bool IsPlaceholderDatabase(const wxString& text) { return DbEqualsNoCase(text, kDefaultDatabasePlaceholder); }

// The type text for a description: its server_type option, "SQL Server" when none.
wxString TypeOfInfo(const DbConnectionInfo& info) {
  const wxString type = GetConnectionOption(info.options, kOptionServerType);
  return type.empty() ? wxString("SQL Server") : type;
}

bool ContainsNoCase(const wxArrayString& items, const wxString& text) {
  return std::any_of(items.begin(), items.end(), [&](const wxString& item) { return DbEqualsNoCase(item, text); });
}

}  // namespace

ConnectDialog::ConnectDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Connect to Server", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER) {
  // The timer needs an owner so its events reach this dialog, where they are bound by the timer's
  // id.
  pulseTimer.SetOwner(this);
  CreateControls();

  Bind(wxEVT_BUTTON, &ConnectDialog::OnConnect, this, wxID_OK);
  Bind(wxEVT_BUTTON, &ConnectDialog::OnCancel, this, wxID_CANCEL);
  Bind(wxEVT_BUTTON, &ConnectDialog::OnHelp, this, wxID_HELP);
  Bind(wxEVT_BUTTON, &ConnectDialog::OnToggleOptions, this, wxID_MORE);
  serverTypeChoice->Bind(wxEVT_CHOICE, &ConnectDialog::OnServerTypeChanged, this);
  authenticationChoice->Bind(wxEVT_CHOICE, &ConnectDialog::OnAuthenticationChanged, this);
  // Every typed change to these fields rebuilds the preview through OnFieldChanged.
  for (wxWindow* text : std::initializer_list<wxWindow*>{serverNameCombo, databaseCombo, loginText, passwordText,
                                                         connectionStringText})
    text->Bind(wxEVT_TEXT, &ConnectDialog::OnFieldChanged, this);
  // Picking an entry from a combo's list sends wxEVT_COMBOBOX, which is bound apart from typing.
  serverNameCombo->Bind(wxEVT_COMBOBOX, &ConnectDialog::OnFieldChanged, this);
  databaseCombo->Bind(wxEVT_COMBOBOX, &ConnectDialog::OnFieldChanged, this);
  rememberPasswordCheck->Bind(wxEVT_CHECKBOX, &ConnectDialog::OnFieldChanged, this);
  useSslCheck->Bind(wxEVT_CHECKBOX, &ConnectDialog::OnFieldChanged, this);
  Bind(wxEVT_TIMER, &ConnectDialog::OnPulseTimer, this, pulseTimer.GetId());
  Bind(ConnectFinishedEvent, &ConnectDialog::OnConnectFinished, this);
  Bind(wxEVT_CLOSE_WINDOW, &ConnectDialog::OnClose, this);
}

void ConnectDialog::CreateControls() {
  auto* top = new wxBoxSizer(wxVERTICAL);

  headerPicture = MakeConnectHeaderPicture();
  // Without a header picture, a plain centred label shows headerText instead;
  // UpdateControlsForServerType updates whichever of the two exists.
  if (headerPicture.IsOk()) {
    headerPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(-1, kHeaderHeight), wxBORDER_NONE);
    // wxAutoBufferedPaintDC in OnPaintHeader needs the paint background style, which also stops
    // the background from being erased first.
    headerPanel->SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Equal minimum and maximum heights keep the header at exactly kHeaderHeight.
    headerPanel->SetMinSize(wxSize(-1, kHeaderHeight));
    headerPanel->SetMaxSize(wxSize(-1, kHeaderHeight));
    headerPanel->Bind(wxEVT_PAINT, &ConnectDialog::OnPaintHeader, this);
    top->Add(headerPanel, 0, wxEXPAND);
  } else {
    headerLabel = new wxStaticText(this, wxID_ANY, headerText, wxDefaultPosition, wxDefaultSize,
                                   wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    headerLabel->SetFont(wxFontInfo(18).FaceName("Segoe UI"));
    top->Add(headerLabel, 0, wxEXPAND | wxTOP | wxBOTTOM, 14);
  }

  gauge = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxSize(-1, 4), wxGA_HORIZONTAL | wxGA_SMOOTH);
  gauge->SetMinSize(wxSize(-1, 4));
  top->Add(gauge, 0, wxEXPAND);
  top->AddSpacer(8);

  // Two columns, label then control; only the control column grows with the dialog.
  auto* grid = new wxFlexGridSizer(2, 8, 10);
  grid->AddGrowableCol(1);
  auto addRow = [grid](wxWindow* label, wxWindow* control) {
    grid->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 12);
    grid->Add(control, 1, wxEXPAND | wxRIGHT, 12);
  };

  wxArrayString types;
  for (const char* type : kConnectServerTypes) types.push_back(type);
  serverTypeChoice = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, types);
  serverTypeChoice->SetSelection(0);
  addRow(new wxStaticText(this, wxID_ANY, "Server type:"), serverTypeChoice);

  serverNameLabel = new wxStaticText(this, wxID_ANY, "Server name:");
  wxArrayString servers;
  servers.push_back("(local)");
  servers.push_back("localhost");
  serverNameCombo = new wxComboBox(this, wxID_ANY, "(local)", wxDefaultPosition, wxDefaultSize, servers);
  addRow(serverNameLabel, serverNameCombo);

  authenticationLabel = new wxStaticText(this, wxID_ANY, "Authentication:");
  wxArrayString authentications;
  authentications.push_back(kSqlAuthentication);
  authentications.push_back(kWindowsAuthentication);
  authenticationChoice = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, authentications);
  authenticationChoice->SetSelection(0);
  addRow(authenticationLabel, authenticationChoice);

  loginLabel = new wxStaticText(this, wxID_ANY, "Login:");
  loginText = new wxTextCtrl(this, wxID_ANY, "sa");
  addRow(loginLabel, loginText);

  passwordLabel = new wxStaticText(this, wxID_ANY, "Password:");
  passwordText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
  addRow(passwordLabel, passwordText);

  // An empty label fills the first column so the checkbox lines up under the other controls.
  rememberLabel = new wxStaticText(this, wxID_ANY, wxEmptyString);
  rememberPasswordCheck = new wxCheckBox(this, wxID_ANY, "Remember password");
  grid->Add(rememberLabel, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 12);
  grid->Add(rememberPasswordCheck, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);

  top->Add(grid, 0, wxEXPAND | wxBOTTOM, 8);
  top->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxLEFT | wxRIGHT, 12);

  optionsPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
  auto* optionsGrid = new wxFlexGridSizer(2, 8, 10);
  optionsGrid->AddGrowableCol(1);
  auto addOption = [optionsGrid](wxWindow* label, wxWindow* control) {
    optionsGrid->Add(label, 0, wxALIGN_CENTER_VERTICAL);
    optionsGrid->Add(control, 1, wxEXPAND);
  };
  databaseLabel = new wxStaticText(optionsPanel, wxID_ANY, "Database:");
  databaseCombo = new wxComboBox(optionsPanel, wxID_ANY, kDefaultDatabasePlaceholder);
  addOption(databaseLabel, databaseCombo);
  connectionStringLabel = new wxStaticText(optionsPanel, wxID_ANY, "Connection string:");
  connectionStringText = new wxTextCtrl(optionsPanel, wxID_ANY, wxEmptyString);
  addOption(connectionStringLabel, connectionStringText);
  sslLabel = new wxStaticText(optionsPanel, wxID_ANY, wxEmptyString);
  useSslCheck = new wxCheckBox(optionsPanel, wxID_ANY, "Use SSL/TLS");
  addOption(sslLabel, useSslCheck);
  auto* optionsBorder = new wxBoxSizer(wxVERTICAL);
  optionsBorder->Add(optionsGrid, 1, wxEXPAND | wxALL, 12);
  optionsPanel->SetSizer(optionsBorder);
  // Hidden at first; OnToggleOptions flips optionsShown, and UpdateControlsForServerType shows or
  // hides the panel to match.
  optionsPanel->Hide();
  top->Add(optionsPanel, 0, wxEXPAND);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer(1);
  connectButton = new wxButton(this, wxID_OK, "Connect");
  cancelButton = new wxButton(this, wxID_CANCEL, "Cancel");
  helpButton = new wxButton(this, wxID_HELP, "Help");
  optionsButton = new wxButton(this, wxID_MORE, "Options >>");
  buttons->Add(connectButton, 0, wxRIGHT, 8);
  buttons->Add(cancelButton, 0, wxRIGHT, 8);
  buttons->Add(helpButton, 0, wxRIGHT, 8);
  buttons->Add(optionsButton, 0);
  top->Add(buttons, 0, wxEXPAND | wxALL, 12);

  // Order matters: the sizer fit comes first, FitWidth then clamps the width, and
  // UpdateControlsForServerType hides the rows the type does not use and fits again. Centring
  // comes last, once the final size is known.
  SetSizerAndFit(top);
  FitWidth();
  connectButton->SetDefault();
  SetDefaultItem(connectButton);
  UpdateControlsForServerType();
  UpdateConnectionStringPreview();
  SetBusy();
  CentreOnParent();
}

void ConnectDialog::FitWidth() {
  Layout();
  const wxSize sizerMin = GetSizer() ? GetSizer()->GetMinSize() : wxSize(0, 0);
  // Example: a sizer minimum width of 480 gives the bounds 520 and 655; a minimum of 700 gives 700
  // for both, so the content is never cut.
  const int minWidth = std::max(kMinClientWidth, sizerMin.x);
  const int maxWidth = std::max(kMaxClientWidth, minWidth);
  const wxSize minClient(minWidth, sizerMin.y);
  const wxSize maxClient(maxWidth, -1);
  SetMinClientSize(minClient);
  SetMaxClientSize(maxClient);
  // The window manager enforces the same limits while the border is dragged.
  const wxSize minWindow = ClientToWindowSize(minClient);
  // Size hints take window sizes, so the client limits are converted first. Only the width is
  // converted for the maximum, and -1 leaves the height unbounded.
  SetSizeHints(minWindow, wxSize(ClientToWindowSize(wxSize(maxWidth, 0)).x, -1));
  const wxSize client = GetClientSize();
  // The size is changed only when it breaks a limit, so a size the user dragged within the bounds
  // is kept.
  if (client.x < minClient.x || client.y < minClient.y || client.x > maxWidth)
    SetClientSize(std::clamp(client.x, minClient.x, maxWidth), std::max(client.y, minClient.y));
  Layout();
}

void ConnectDialog::SetConnectionInfo(const DbConnectionInfo& info, bool rememberPassword) {
  const wxString type = TypeOfInfo(info);
  // Stored under the info's type text, then shown through SelectServerType, which reads it back
  // from these maps.
  infoByType[type] = info;
  rememberPasswordByType[type] = rememberPassword;
  SelectServerType(type);
}

void ConnectDialog::SetServerHistory(const std::map<wxString, DbConnectionInfo>& entriesByType,
                                     const std::map<wxString, bool>& rememberByType,
                                     const std::map<wxString, std::vector<wxString>>& serverHistoryByType,
                                     const std::map<wxString, std::vector<wxString>>& databaseHistoryByType,
                                     const wxString& serverType) {
  // All four maps are replaced whole; an empty serverType falls back to SQL Server.
  infoByType = entriesByType;
  rememberPasswordByType = rememberByType;
  serverHistory = serverHistoryByType;
  databaseHistory = databaseHistoryByType;
  SelectServerType(serverType.empty() ? wxString("SQL Server") : serverType);
}

DbConnectionInfo ConnectDialog::GetResultInfo() const {
  // The copy is taken under resultLock, the lock that guards resultInfo and resultConnection.
  std::lock_guard<std::mutex> lock(resultLock);
  return resultInfo;
}

std::shared_ptr<IDbConnection> ConnectDialog::GetResultConnection() const {
  std::lock_guard<std::mutex> lock(resultLock);
  return resultConnection;
}

bool ConnectDialog::IsRememberPasswordChecked() const { return rememberPasswordCheck->GetValue(); }

wxString ConnectDialog::SelectedServerType() const {
  // Falls back to SQL Server while the choice is missing or has no selection.
  if (!serverTypeChoice || serverTypeChoice->GetSelection() == wxNOT_FOUND) return "SQL Server";
  return serverTypeChoice->GetStringSelection();
}

int ConnectDialog::ShowMessage(const wxString& message, const wxString& caption, long style) {
  return wxMessageBox(message, caption, style, this);
}

// Reads the controls for the given type, not necessarily the selected one: OnServerTypeChanged
// passes the type still shown after the choice has already changed.
DbConnectionInfo ConnectDialog::CollectConnectionInfo(const wxString& serverType) const {
  const wxString type = CanonicalConnectServerType(serverType);
  const wxString serverInput = TrimmedCopy(serverNameCombo->GetValue());
  wxString database = TrimmedCopy(databaseCombo->GetValue());
  if (IsPlaceholderDatabase(database)) database.clear();

  DbConnectionInfo info;
  info.driver = ConnectDriverNameForServerType(serverType);
  info.database = database;
  info.user = TrimmedCopy(loginText->GetValue());
  // The password is not trimmed, unlike the login, so leading and trailing spaces in it are kept.
  info.password = passwordText->GetValue();
  // SSL is set only for MySQL and PostgreSQL, even if the checkbox was left checked while hidden
  // for another type.
  info.ssl = useSslCheck->GetValue() && (type == "MySQL" || type == "PostgreSQL");

  SetConnectionOption(serverType, info.options, kOptionServerType);
  SetConnectionOption(serverInput, info.options, kOptionServerInput);
  const bool windows = authenticationChoice->GetStringSelection() == kWindowsAuthentication;
  SetConnectionOption(windows ? "windows" : "sql", info.options, kOptionAuthentication);
  SetConnectionOption(connectionStringText->GetValue(), info.options, "connection_string");
  SetConnectionOption("UTF-8", info.options, kOptionCharset);

  // SQL Server input is split into host, instance and port by ParseServerInput. Other types go
  // through SplitHostPort, and when that fails the whole text becomes the server with port 0.
  if (type == "SQL Server") {
    wxString host;
    wxString instance;
    int32_t port = 0;
    ParseServerInput(serverInput, &host, &instance, &port);
    info.server = host;
    info.port = port;
    SetConnectionOption(instance, info.options, kOptionServerInstance);
  } else {
    wxString host;
    int32_t port = 0;
    if (SplitHostPort(serverInput, &host, &port)) {
      info.server = host;
      info.port = port;
    } else {
      info.server = serverInput;
      info.port = 0;
    }
  }
  // A default port is added only when none was found and the text has no '/', ':' or ','. Example:
  // PostgreSQL "dbhost" gets 5432, while Oracle "dbhost/orcl" keeps 0.
  if ((type == "Oracle" || type == "PostgreSQL") && info.port <= 0 && serverInput.find_first_of("/:,") == wxString::npos)
    info.port = type == "Oracle" ? 1521 : 5432;
  // For SQLite the input is a file path, so whatever SplitHostPort made of it is discarded.
  if (type == "SQLite") {
    info.server = serverInput;
    info.port = 0;
  }
  // SQLite and Windows Authentication send no credentials, so any typed login and password are
  // dropped.
  if (type == "SQLite" || windows) {
    info.user.clear();
    info.password.clear();
  }
  return info;
}

void ConnectDialog::SelectServerType(const wxString& serverType) {
  const wxString type = serverType.empty() ? wxString("SQL Server") : serverType;
  auto found = infoByType.find(type);
  // An unseen type gets a default entry that stays in infoByType, so later switches come back to
  // it.
  if (found == infoByType.end()) found = infoByType.emplace(type, MakeDefaultConnectionInfo(type)).first;
  const auto remember = rememberPasswordByType.find(type);
  // With no stored flag, the remember-password box is left unchecked.
  ApplyInfoToControls(found->second, remember != rememberPasswordByType.end() && remember->second);
}

void ConnectDialog::ApplyInfoToControls(const DbConnectionInfo& info, bool rememberPassword) {
  // Set for the whole fill so OnFieldChanged does not rebuild the preview from half-filled fields;
  // it is rebuilt once at the end.
  updatingControls = true;
  const wxString type = TypeOfInfo(info);
  // A type not found in the choice falls back to the first entry.
  int selection = 0;
  for (unsigned i = 0; i < serverTypeChoice->GetCount(); ++i)
    if (DbEqualsNoCase(serverTypeChoice->GetString(i), type)) {
      selection = static_cast<int>(i);
      break;
    }
  serverTypeChoice->SetSelection(selection);
  // Index 1 is Windows Authentication, in the order the entries were added in CreateControls.
  authenticationChoice->SetSelection(
      DbEqualsNoCase(GetConnectionOption(info.options, kOptionAuthentication), "windows") ? 1 : 0);

  // The raw server_input text is preferred. Otherwise it is rebuilt from the server and port, e.g.
  // "db1" with port 1433 gives "db1,1433".
  wxString serverText = GetConnectionOption(info.options, kOptionServerInput);
  if (serverText.empty()) {
    serverText = info.server;
    // No ",port" after an empty server: it would read as a server named ",1521".
    if (info.port > 0 && !info.server.empty()) serverText += wxString::Format(",%d", static_cast<int>(info.port));
  }
  serverNameCombo->ChangeValue(serverText);
  databaseCombo->ChangeValue(info.database.empty() ? wxString(kDefaultDatabasePlaceholder) : info.database);
  loginText->ChangeValue(info.user);
  passwordText->ChangeValue(info.password);
  rememberPasswordCheck->SetValue(rememberPassword);
  useSslCheck->SetValue(info.ssl);
  const auto connectionString = info.options.find("connection_string");
  // Without a stored connection string the field keeps its text, which the preview rebuild below
  // overwrites anyway.
  if (connectionString != info.options.end()) connectionStringText->ChangeValue(connectionString->second);

  // Set before the combos are filled, because both look up their history by shownType.
  shownType = type;
  FillServerNameCombo();
  FillDatabaseCombo();
  updatingControls = false;
  // Called after the flag is cleared, so the visibility and preview updates run normally.
  UpdateControlsForServerType();
  UpdateConnectionStringPreview();
  Layout();
}

void ConnectDialog::OnServerTypeChanged(wxCommandEvent&) {
  const wxString newType = serverTypeChoice->GetStringSelection();
  // Saves only when another type was shown; the first call, with shownType empty, saves nothing.
  // The saved entry drops the database, and drops the password unless remember is checked.
  if (!shownType.empty() && !DbEqualsNoCase(newType, shownType)) {
    DbConnectionInfo saved = CollectConnectionInfo(shownType);
    saved.database.clear();
    if (!rememberPasswordCheck->GetValue()) saved.password.clear();
    infoByType[shownType] = saved;
    rememberPasswordByType[shownType] = rememberPasswordCheck->GetValue();
  }
  SelectServerType(newType);
}

void ConnectDialog::FillServerNameCombo() {
  // The flag is saved and restored rather than cleared, because ApplyInfoToControls calls this
  // while it already holds the flag.
  const bool wasUpdating = updatingControls;
  updatingControls = true;
  serverNameCombo->Freeze();
  // The current text is read before Set replaces the list and is put back afterwards.
  const wxString current = TrimmedCopy(serverNameCombo->GetValue());
  const wxString type = CanonicalConnectServerType(shownType);
  wxArrayString items;
  // Entries are trimmed and compared ignoring case, so the first spelling seen is kept.
  auto addServerIfMissing = [&items](const wxString& entry) {
    const wxString trimmed = TrimmedCopy(entry);
    if (!trimmed.empty() && !ContainsNoCase(items, trimmed)) items.push_back(trimmed);
  };
  // Built-in suggestions come first, then history, then the current text. Example: SQL Server
  // history "LOCALHOST", "srv1" with current "srv1" gives (local), localhost, srv1.
  if (type == "SQL Server") {
    addServerIfMissing("(local)");
    addServerIfMissing("localhost");
  } else if (type == "MySQL") {
    addServerIfMissing("localhost");
    addServerIfMissing("127.0.0.1:3306");
  } else if (type == "Oracle") {
    addServerIfMissing("localhost:1521");
  } else if (type == "PostgreSQL") {
    addServerIfMissing("localhost:5432");
  }
  const auto history = serverHistory.find(shownType);
  if (history != serverHistory.end())
    for (const wxString& entry : history->second) addServerIfMissing(entry);
  if (!current.empty()) addServerIfMissing(current);
  serverNameCombo->Set(items);
  if (!current.empty()) serverNameCombo->ChangeValue(current);
  else serverNameCombo->ChangeValue(items.empty() ? wxString() : items.front());
  serverNameCombo->Thaw();
  updatingControls = wasUpdating;
}

void ConnectDialog::FillDatabaseCombo() {
  const bool wasUpdating = updatingControls;
  updatingControls = true;
  wxString current = TrimmedCopy(databaseCombo->GetValue());
  // The placeholder is always the first item and the value used when the field is empty; history
  // entries equal to it are skipped.
  if (current.empty()) current = kDefaultDatabasePlaceholder;
  wxArrayString items;
  items.push_back(kDefaultDatabasePlaceholder);
  const auto history = databaseHistory.find(shownType);
  if (history != databaseHistory.end())
    for (const wxString& entry : history->second) {
      const wxString trimmed = TrimmedCopy(entry);
      if (!trimmed.empty() && !IsPlaceholderDatabase(trimmed) && !ContainsNoCase(items, trimmed))
        items.push_back(trimmed);
    }
  if (!IsPlaceholderDatabase(current) && !ContainsNoCase(items, current)) items.push_back(current);
  databaseCombo->Set(items);
  databaseCombo->ChangeValue(current);
  updatingControls = wasUpdating;
}

void ConnectDialog::UpdateControlsForServerType() {
  const wxString type = CanonicalConnectServerType(SelectedServerType());
  // The header shows the selected type as listed, while the canonical type drives the comparisons.
  headerText = SelectedServerType();
  if (headerPanel) headerPanel->Refresh();
  if (headerLabel) headerLabel->SetLabel(headerText);

  const bool sqlServer = type == "SQL Server";
  const bool sqlite = type == "SQLite";
  const bool windows = authenticationChoice->GetStringSelection() == kWindowsAuthentication;
  serverNameLabel->SetLabel(sqlite ? "Database file:" : "Server name:");
  authenticationLabel->Show(sqlServer);
  authenticationChoice->Show(sqlServer);
  // For SQL Server the login rows depend on the authentication choice; every other engine shows
  // them except SQLite.
  const bool showLogin = sqlServer ? !windows : !sqlite;
  for (wxWindow* window : std::initializer_list<wxWindow*>{loginLabel, loginText, passwordLabel, passwordText,
                                                           rememberLabel, rememberPasswordCheck})
    window->Show(showLogin);
  databaseLabel->SetLabel(type == "Oracle" ? "Service:" : "Database:");
  databaseLabel->Show(!sqlite);
  databaseCombo->Show(!sqlite);
  const bool ssl = type == "MySQL" || type == "PostgreSQL";
  sslLabel->Show(ssl);
  useSslCheck->Show(ssl);
  if (type == "MySQL" || type == "Oracle" || type == "PostgreSQL")
    authenticationChoice->SetToolTip("Authentication options for this engine can be added later.");
  else
    authenticationChoice->UnsetToolTip();
  // Visibility is reapplied on each call, followed by Layout and FitWidth so the dialog fits the
  // rows now shown.
  optionsPanel->Show(optionsShown);
  optionsPanel->Layout();
  FitWidth();
}

void ConnectDialog::UpdateConnectionStringPreview() {
  ConnectPreviewFields fields;
  fields.serverType = SelectedServerType();
  fields.server = TrimmedCopy(serverNameCombo->GetValue());
  fields.database = TrimmedCopy(databaseCombo->GetValue());
  if (IsPlaceholderDatabase(fields.database)) fields.database.clear();
  fields.login = TrimmedCopy(loginText->GetValue());
  // The preview learns only whether a password exists, never its text.
  fields.hasPassword = !passwordText->GetValue().empty();
  fields.windowsAuthentication = authenticationChoice->GetStringSelection() == kWindowsAuthentication;
  fields.ssl = useSslCheck->GetValue();
  const wxString preview = BuildConnectionStringPreview(fields);
  // The text is changed only when it differs, with the flag held as for any change made by the
  // dialog.
  if (connectionStringText->GetValue() != preview) {
    const bool wasUpdating = updatingControls;
    updatingControls = true;
    connectionStringText->ChangeValue(preview);
    updatingControls = wasUpdating;
  }
}

void ConnectDialog::OnToggleOptions(wxCommandEvent&) {
  optionsShown = !optionsShown;
  optionsButton->SetLabel(optionsShown ? "Options <<" : "Options >>");
  UpdateControlsForServerType();
}

// A change of authentication alters which rows show as well as the preview, so both updates run.
void ConnectDialog::OnAuthenticationChanged(wxCommandEvent&) {
  UpdateControlsForServerType();
  UpdateConnectionStringPreview();
}

void ConnectDialog::OnFieldChanged(wxCommandEvent&) {
  // Ignores changes the dialog makes itself while filling controls.
  if (updatingControls) return;
  UpdateConnectionStringPreview();
}

void ConnectDialog::OnHelp(wxCommandEvent&) {
  const wxString text = wxString("Server name examples:\n") + "  (local)\\sqlexpress\n" + "  localhost,1433\n" +
                        "  localhost:5432\n" + "\n" +
                        "For the current SQL Server driver, both SQL Server Authentication and Windows "
                        "Authentication are supported.\n" +
                        "Windows Authentication uses the current Windows user context through FreeTDS "
                        "network/SSPI auth.\n" +
                        "\n" +
                        "For PostgreSQL use host:port, for example localhost:5432, and database postgres for the "
                        "default maintenance database.";
  ShowMessage(text, "Connect to Server Help", wxOK | wxICON_INFORMATION);
}

void ConnectDialog::OnPaintHeader(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(headerPanel);
  // Painted each time with the current headerText, which UpdateControlsForServerType sets before
  // refreshing the panel.
  PaintConnectHeader(dc, headerPicture, scaledHeaderPicture, headerPanel->GetClientSize(), headerText);
}
