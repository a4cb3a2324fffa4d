#pragma once
// "Check report": the problems Quorvel::Validate finds, listed for the user
// to choose one, and the step to the element or section it concerns.

#include <memory>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "model/report_check.h"

class MyCanvas;
class wxSingleChoiceDialog;
class wxWindow;

// "Section / Element: message", each name part only when the name is not empty.
wxString ProblemLine(const ReportProblem& problem);
wxArrayString ProblemLines(const std::vector<ReportProblem>& problems);

// The list to choose from, first line preselected; the caller shows it.
std::unique_ptr<wxSingleChoiceDialog> MakeProblemChoiceDialog(wxWindow* parent,
                                                              const std::vector<ReportProblem>& problems);

// Selects the problem's element (alone, focused) and its section on the
// canvas and shows its page, or makes the problem's section the selected one
// and shows the section page; a report-level problem does nothing. False
// when there was nothing to go to (also when the element or section is no
// longer part of the canvas's report).
bool GoToReportProblem(MyCanvas& canvas, const ReportProblem& problem);
