#pragma once
// Problems found by Quorvel::Validate without touching a database.

#include <vector>

#include <wx/string.h>

class DragShape;
class QuorvelSection;

struct ReportProblem {
  wxString sectionName;  // empty for report-level problems
  wxString elementName;  // empty when none
  wxString message;
  DragShape* element = nullptr;      // not owned
  QuorvelSection* section = nullptr;  // not owned
};

// Appends one problem; the names are copied from the section and element.
void AddProblem(std::vector<ReportProblem>& problems, QuorvelSection* section, DragShape* element,
                const wxString& message);
