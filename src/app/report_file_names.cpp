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
  return WithJsonExtension(GetReportBaseName(report));
}
