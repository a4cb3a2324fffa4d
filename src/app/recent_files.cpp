// The recent-files list: nine entries under "/RecentFiles" in the settings
// store, shown in the "Open recent" submenu.
#include <wx/config.h>
#include <wx/filename.h>

#include "app/command_ids.h"
#include "app/quorvels_frame.h"

// Builds the list with qvid::kRecentFileCount entries whose menu ids start at qvid::RecentFirst,
// shows full paths in m_recentMenu, and loads the saved entries from kRecentFilesConfigPath. The
// store's previous path is put back so later readers stay in their own group.
void QuorvelsFrame::CreateFileHistory() {
  m_fileHistory = new wxFileHistory(qvid::kRecentFileCount, qvid::RecentFirst);
  m_fileHistory->SetMenuPathStyle(wxFH_PATH_SHOW_ALWAYS);
  m_fileHistory->UseMenu(m_recentMenu);
  // Get(true) may create the store; with none at all, the list starts empty.
  if (wxConfigBase* config = wxConfigBase::Get(true)) {
    const wxString previous = config->GetPath();
    config->SetPath(kRecentFilesConfigPath);
    m_fileHistory->Load(*config);
    config->SetPath(previous);
  }
  UpdateRecentMenuState();
}

void QuorvelsFrame::UpdateRecentMenuState() {
  // An empty submenu would open as a blank box: with no entries it is off.
  if (m_recentMenuItem) m_recentMenuItem->Enable(m_fileHistory && m_fileHistory->GetCount() > 0);
}

void QuorvelsFrame::AddFileToHistory(const wxString& path) {
  if (!m_fileHistory || path.empty()) return;
  m_fileHistory->AddFileToHistory(wxFileName(path).GetFullPath());
  UpdateRecentMenuState();
  // Each change is written to the store at once, not only on exit.
  SaveFileHistory();
}

void QuorvelsFrame::SaveFileHistory() {
  if (!m_fileHistory) return;
  wxConfigBase* config = wxConfigBase::Get(true);
  if (!config) return;
  const wxString previous = config->GetPath();
  config->SetPath(kRecentFilesConfigPath);
  m_fileHistory->Save(*config);
  config->SetPath(previous);
  config->Flush();
}

void QuorvelsFrame::OnRecentFile(wxCommandEvent& event) {
  if (!m_fileHistory) return;
  // A menu id maps to a list position, e.g. RecentFirst + 2 gives 2; ids outside the current count
  // are ignored.
  const int index = event.GetId() - qvid::RecentFirst;
  if (index < 0 || index >= static_cast<int>(m_fileHistory->GetCount())) return;
  const wxString path = m_fileHistory->GetHistoryFile(index);
  if (wxFileName::FileExists(path)) {
    OpenReport(path);
    return;
  }
  // A file that has gone is dropped from the list, the menu and the store before the warning
  // shows.
  m_fileHistory->RemoveFileFromHistory(index);
  UpdateRecentMenuState();
  SaveFileHistory();
  ShowMessage(_("The recent report file no longer exists.") + "\n" + path, _("Open recent"),
              wxOK | wxICON_WARNING);
}
