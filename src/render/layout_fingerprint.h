#pragma once
// The layout fingerprint: what a cached layout depends on besides the
// report's own definition and data, i.e. the state of its subreports.

#include <unordered_set>

#include <wx/string.h>

class Quorvel;

// Appends the part of one subreport: "null" for a null entry, "seen" for a
// report already met in this fingerprint, otherwise its name, layout
// revision, data revision, data cache key, the number of its own
// subreports and then their parts in list order. seen is shared by the
// whole fingerprint, so shared and cyclic links are visited once.
void AppendSubreportFingerprint(wxString& fingerprint, std::unordered_set<const Quorvel*>& seen,
                                const Quorvel* subreport);
