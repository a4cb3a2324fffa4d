/*
 * Decides which file backs the toolkit's default settings store and swaps that store in and out.
 * InstallSettingsStore opens a wxFileConfig at a location's path, makes it the default through
 * wxConfigBase::Set and returns the previous default; ScopedSettingsFile installs one that way and
 * restores the previous store on destruction.
 */
#include "platform/settings_store_location.h"

#include <wx/app.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>

namespace platform {

wxString XdgSettingsStoreLocation::FilePath() const {
  if (!wxTheApp) return wxString();
  wxStandardPaths& paths = wxStandardPaths::Get();
  // The layout is global, so it is switched only for the two lookups and then restored.
  const wxStandardPaths::FileLayout before = paths.GetFileLayout();
  paths.SetFileLayout(wxStandardPaths::FileLayout_XDG);
  const wxString dir = paths.GetUserConfigDir();
  const wxString name = paths.MakeConfigFileName(wxTheApp->GetAppName(),
                                                 wxStandardPaths::ConfigFileConv_Ext);
  paths.SetFileLayout(before);
  return wxFileName(dir, name).GetFullPath();
}

void UseXdgSettingsLayout() {
  if (!wxTheApp) return;
  wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
}

std::unique_ptr<wxConfigBase> InstallSettingsStore(const SettingsStoreLocation& location) {
  const wxString path = location.FilePath();
  wxConfigBase* store = nullptr;
  if (!path.empty()) {
    store = new wxFileConfig(wxEmptyString, wxEmptyString, path, wxEmptyString,
                             wxCONFIG_USE_LOCAL_FILE);
  }
  return std::unique_ptr<wxConfigBase>(wxConfigBase::Set(store));
}

ScopedSettingsFile::ScopedSettingsFile(const wxString& path)
    : path_(path), previous_(InstallSettingsStore(FixedSettingsStoreLocation(path))) {}

ScopedSettingsFile::~ScopedSettingsFile() {
  // Set hands back this object's store, flushed before the unique_ptr deletes it.
  std::unique_ptr<wxConfigBase> mine(wxConfigBase::Set(previous_.release()));
  if (mine) mine->Flush();
}

}  // namespace platform
