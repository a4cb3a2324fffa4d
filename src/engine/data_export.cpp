// Placeholder until the prepared data export lands.
#include "model/quorvel.h"

bool Quorvel::BuildDataJson(wxString*, wxString* error) {
  if (error) *error = "Report data export is not available yet.";
  return false;
}
bool Quorvel::ExportDataJson(const wxString&, wxString* error) { return BuildDataJson(nullptr, error); }
bool Quorvel::ExportDataCsv(const wxString&, wxString* error) { return BuildDataJson(nullptr, error); }
