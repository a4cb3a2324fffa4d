#include "app/report_file_names.h"

#include <wx/filename.h>

#include "app/app_services.h"

wxString WithJsonExtension(const wxString& path) {
  wxFileName name(path);
  // A dot at the very start or end of the file name is no extension
  // separator for wxFileName; ".json" alone is a hidden name, not an extension.
  if (!name.HasExt()) return path + ".json";
  if (name.GetExt().IsSameAs("json", false)) return path;
  name.SetExt("json");
  return name.GetFullPath();
}

wxString ProposedSaveName(const Quorvel* report) {
  // A report name is free text: a slash or a line break in it must not turn
  // the proposal into a path or a name no file can have.
  wxString name = GetReportBaseName(report);
  for (auto it = name.begin(); it != name.end(); ++it) {
    const wxUniChar c = *it;
    if (c == '/' || c < 0x20 || c == 0x7f) *it = '_';
  }
  name.Trim(true).Trim(false);
  if (name.empty() || name == "." || name == "..") name = _("report");
  return WithJsonExtension(name);
}
