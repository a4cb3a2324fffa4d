/*
 * Gathers helpers the frame's commands use. They name reports and recognise data files, and keep
 * the last working connection string in the application config under one generic key plus one key
 * per server type. When a chosen connection is turned into text, its password is removed and is
 * either sent to the credential store or cleared from it. The file also draws two icons, and
 * FreezeGuard ties a window's Freeze to a matching Thaw by scope. Saving and loading both build
 * their keys with LastConnectionConfigKey, so they always agree.
 */
#include "app/app_services.h"

#include <cstring>
#include <string_view>
#include <vector>

#include <wx/config.h>
#include <wx/dcmemory.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/font.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "db/connection_info.h"
#include "db/remembered_password.h"
#include "model/quorvel.h"

namespace {

// The generic key. LastConnectionConfigKey appends "/" and a sanitised server type to it for each
// per-type entry.
constexpr const char* kLastConnectionKey = "/Database/LastWorkingConnectionString";
// IsReportDataFile reads only this much of a file, so both markers must appear within its first
// 4096 bytes.
constexpr size_t kDataFileProbeBytes = 4096;

}  // namespace

wxString GetReportBaseName(const Quorvel* report) {
  if (!report) return _("report");
  if (!report->path.empty()) return wxFileName(report->path).GetFullName();
  return report->name.empty() ? wxString(_("report")) : report->name;
}

wxString GetReportFileWildcard() {
  return _("Quorvels JSON (*.json)|*.json|All files (*.*)|*.*");
}

bool IsReportDataFile(const wxString& path) {
  wxFile file;
  if (!wxFile::Exists(path) || !file.Open(path, wxFile::read)) return false;
  char buffer[kDataFileProbeBytes];
  const ssize_t got = file.Read(buffer, sizeof buffer);
  // A read error gives a negative count and an empty file gives zero; both count as not a data
  // file.
  if (got <= 0) return false;
  const std::string_view head(buffer, static_cast<size_t>(got));
  // These are plain substring tests: the order of the markers and the JSON structure around them
  // are not checked.
  return head.find("\"format\"") != std::string_view::npos &&
         head.find("QuorvelsData") != std::string_view::npos;
}

wxString GetConnectionServerType(const wxString& text) {
  if (text.empty()) return wxString();
  DbConnectionInfo info;
  // A string that does not parse gives an empty type, the same as an empty input.
  if (!ParseConnectionString(text, &info, nullptr)) return wxString();
  return GetServerType(info);
}

wxString SanitizeConfigKeyPart(const wxString& text) {
  wxString trimmed = text;
  trimmed.Trim(true).Trim(false);
  trimmed.MakeLower();
  wxString out;
  // Example: "  SQL_Server-X " is trimmed and lowered to "sql_server-x", then becomes
  // "sqlserverx". Inner spaces are dropped as well.
  for (wxUniChar c : trimmed) {
    if (c == ' ' || c == '_' || c == '-') continue;
    out += c;
  }
  return out;
}

wxString LastConnectionConfigKey(const wxString& serverType) {
  const wxString part = SanitizeConfigKeyPart(serverType);
  wxString key = kLastConnectionKey;
  // A type that sanitises to nothing, such as " - ", uses the generic key.
  if (!part.empty()) key << "/" << part;
  return key;
}

wxString LoadLastWorkingConnectionString(const wxString& serverType) {
  // Get(true) creates the default config object on first use. A null result still ends in an empty
  // string.
  wxConfigBase* config = wxConfigBase::Get(true);
  if (!config) return wxString();
  wxString value;
  if (!config->Read(LastConnectionConfigKey(serverType), &value)) return wxString();
  // The stored value is checked again when read, so an invalid entry yields an empty string
  // instead of being returned.
  return IsValidConnectionString(value) ? value : wxString();
}

void SaveLastWorkingConnectionString(const wxString& text) {
  if (!IsValidConnectionString(text)) return;
  wxConfigBase* config = wxConfigBase::Get(true);
  if (!config) return;
  // The string is always written under the generic key, so a load with an empty type finds the
  // latest string of any type. The per-type copy is written only when the type sanitises to
  // something.
  config->Write(LastConnectionConfigKey(wxString()), text);
  const wxString type = GetConnectionServerType(text);
  if (!SanitizeConfigKeyPart(type).empty()) config->Write(LastConnectionConfigKey(type), text);
  // Flush writes the entries out now instead of when the config object is destroyed.
  config->Flush();
}

wxString FormatConnectionString(const DbConnectionInfo& info, bool rememberPassword) {
  // Only the copy, with its password cleared, is formatted, so the text never holds the password
  // whatever the flag. A failure to store the password is only logged as a warning.
  DbConnectionInfo copy = info;
  copy.password.clear();
  if (rememberPassword && !info.password.empty()) {
    wxString error;
    if (!RememberPassword(info, &error))
      wxLogWarning(_("The password could not be remembered: %s"), error);
  }
  return BuildConnectionString(copy);
}

KeptConnection KeepChosenConnection(const DbConnectionInfo& chosen, bool remember,
                                    const DbConnectionInfo* shownFromStore) {
  KeptConnection kept;
  DbConnectionInfo copy = chosen;
  copy.password.clear();
  kept.text = BuildConnectionString(copy);
  wxString error;
  // Ticked with a password, the password is only remembered and nothing is forgotten. A failure
  // here only fills the note.
  if (remember && !chosen.password.empty()) {
    if (!RememberPassword(chosen, &error))
      kept.passwordNote = wxString::Format(_("The password could not be remembered: %s"), error);
    return kept;
  }
  // Unticked, or ticked with the password cleared: nothing stays remembered
  // to be used on the next connect.
  std::vector<DbConnectionInfo> forgotten{chosen};
  // The entry the dialog was filled from is forgotten too when it has the same server type but a
  // different account. For the same account, forgetting the chosen one already covers it.
  if (shownFromStore && GetServerType(*shownFromStore) == GetServerType(chosen) &&
      RememberedPasswordAccount(*shownFromStore) != RememberedPasswordAccount(chosen))
    forgotten.push_back(*shownFromStore);
  for (const DbConnectionInfo& info : forgotten) {
    if (!ForgetRememberedPassword(info, &error)) {
      kept.passwordNote = wxString::Format(_("The remembered password could not be removed: %s"), error);
      // Stops at the first failure, so the note names that failure and any later entry is left
      // untouched.
      break;
    }
  }
  return kept;
}

wxString WithReportFileOutcome(const wxString& message, bool fileSaved) {
  // The note is appended after a space; when the file was saved, the message comes back unchanged.
  return fileSaved ? message : message + " " + _("The report file is not saved yet.");
}

void ApplyConnectionToReportTree(Quorvel* report, const wxString& serverTypeHint, const wxString& text) {
  if (!report) return;
  report->SetConnectionStringForServerType(serverTypeHint, text);
  // Only direct subreports are updated, and null entries are skipped.
  for (Quorvel* subreport : report->subReports) {
    if (subreport) subreport->SetConnectionStringForServerType(serverTypeHint, text);
  }
}

wxBitmap CreateSqlIconBitmap() {
  // A 24-bit depth with no alpha makes the tile opaque; it is cleared to blue next.
  wxBitmap bitmap(16, 16, 24);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxColour(35, 95, 155)));
    dc.Clear();
    dc.SetPen(wxPen(*wxWHITE, 1));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(0, 0, 16, 16);
    // Six points is about eight pixels here, and "SQL" in bold at that size
    // is wider than the tile: take the largest size that leaves a pixel free
    // on each side inside the outline, and centre the text.
    wxFont font(6, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
    wxSize extent;
    // Tries sizes from 9 pixels down to 5. If even 5 is wider than 12, the loop ends with that
    // size and its extent, and the text is still centred. For an extent of 11 x 9 the text starts
    // at (2, 3).
    for (int pixels = 9; pixels >= 5; --pixels) {
      font.SetPixelSize(wxSize(0, pixels));
      dc.SetFont(font);
      extent = dc.GetTextExtent("SQL");
      if (extent.x <= 12) break;  // 16 less the outline and a free pixel, both sides
    }
    dc.SetTextForeground(*wxWHITE);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.DrawText("SQL", (16 - extent.x) / 2, (16 - extent.y) / 2);
    // The bitmap is deselected before the DC goes out of scope, so it can be returned and used
    // elsewhere.
    dc.SelectObject(wxNullBitmap);
  }
  return bitmap;
}

wxBitmap CreateGreyscaleBitmap(const wxBitmap& bitmap) {
  if (!bitmap.IsOk()) return wxNullBitmap;
  const wxImage image = bitmap.ConvertToImage();
  if (!image.IsOk()) return wxNullBitmap;
  return wxBitmap(image.ConvertToGreyscale());
}

FreezeGuard::FreezeGuard(wxWindow* window) : window_(window) {
  if (window_) {
    window_->Freeze();
    // frozen_ records whether Freeze ran, so a null window is never thawed and each Freeze gets
    // exactly one Thaw.
    frozen_ = true;
  }
}

FreezeGuard::~FreezeGuard() {
  // Thaws the same window it froze, without checking that the window still exists, so the guard
  // must not outlive it.
  if (frozen_) window_->Thaw();
}
