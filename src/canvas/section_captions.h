#pragma once
// Names of sections as the left ruler shows them ("D 2", "GH Customer") and
// as its tooltip gives them ("Details_2", "Group Header: Customer").

#include <wx/string.h>

class Quorvel;
class QuorvelSection;

wxString SectionShortName(const wxString& name);
// Display name of a section's group: empty without a group id; the group's
// name when the id (or failing that, the name) finds a named group; else the id.
wxString FindSectionGroup(const QuorvelSection* section, const Quorvel* report);
wxString SectionCaption(const QuorvelSection* section, const Quorvel* report);
wxString SectionShortCaption(const QuorvelSection* section, const Quorvel* report);
