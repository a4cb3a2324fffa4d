#pragma once
// Names under which a report is saved.

#include <wx/string.h>

class Quorvel;

// The path with its extension replaced by "json" unless it already is
// "json" in any letter case; a name without extension gets ".json".
wxString WithJsonExtension(const wxString& path);

// The file name the save dialog proposes for a report that has no path yet:
// its base name with the json extension.
wxString ProposedSaveName(const Quorvel* report);
