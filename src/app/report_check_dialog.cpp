#include "app/report_check_dialog.h"

#include <algorithm>

#include <wx/choicdlg.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/msgdlg.h>

#include "app/quorvels_frame.h"
#include "canvas/canvas.h"
#include "canvas/design_host.h"
#include "canvas/design_page.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"

namespace {

// The problem list was made before the dialog ran; a pointer is only
// followed while it still names a part of the report.
bool HasSection(const Quorvel* report, const QuorvelSection* section) {
  if (!report || !section) return false;
  return std::find(report->sections.begin(), report->sections.end(), section) != report->sections.end();
}

bool HasShape(const MyCanvas& canvas, const DragShape* shape) {
  if (!shape) return false;
  const std::vector<DragShape*> all = canvas.CollectAllShapes();
  return std::find(all.begin(), all.end(), shape) != all.end();
}

DesignHost* HostOf(const MyCanvas& canvas) { return canvas.designPage ? canvas.designPage->frame : nullptr; }

}  // namespace

wxString ProblemLine(const ReportProblem& problem) {
  wxString line;
  if (!problem.sectionName.empty()) line << problem.sectionName << " / ";
  if (!problem.elementName.empty()) line << problem.elementName << ": ";
  line << problem.message;
  return line;
}

wxArrayString ProblemLines(const std::vector<ReportProblem>& problems) {
  wxArrayString lines;
  lines.reserve(problems.size());
  for (const ReportProblem& problem : problems) lines.Add(ProblemLine(problem));
  return lines;
}

namespace {

// The toolkit sizes its list for the rows of a small font and shows three
// and a half of them on GTK; this one shows up to a dozen problems at once.
class ProblemChoiceDialog : public wxSingleChoiceDialog {
 public:
  ProblemChoiceDialog(wxWindow* parent, const wxString& message, const wxArrayString& lines)
      : wxSingleChoiceDialog(parent, message, _("Check report"), lines) {
    constexpr int kFewestRows = 4;
    constexpr int kMostRows = 12;
    const int rows = std::clamp(static_cast<int>(lines.size()), kFewestRows, kMostRows);
    // A row of GTK's list is about one and a half lines of text high.
    const int rowHeight = m_listbox->GetCharHeight() * 3 / 2 + 4;
    m_listbox->SetMinSize(wxSize(m_listbox->GetBestSize().x, rows * rowHeight));
    GetSizer()->SetSizeHints(this);
    GetSizer()->Fit(this);
    Centre(wxBOTH);
  }
};

}  // namespace

std::unique_ptr<wxSingleChoiceDialog> MakeProblemChoiceDialog(wxWindow* parent,
                                                              const std::vector<ReportProblem>& problems) {
  const wxString message =
      wxString::Format(_("%u problem(s) found. Select one to go to it:"), static_cast<unsigned>(problems.size()));
  std::unique_ptr<wxSingleChoiceDialog> dialog =
      std::make_unique<ProblemChoiceDialog>(parent, message, ProblemLines(problems));
  if (!problems.empty()) dialog->SetSelection(0);
  return dialog;
}

bool GoToReportProblem(MyCanvas& canvas, const ReportProblem& problem) {
  DesignHost* host = HostOf(canvas);
  if (problem.element) {
    DragShape* shape = problem.element;
    if (!HasShape(canvas, shape)) return false;
    canvas.ResetInteraction();
    canvas.SelectOnly(shape);
    canvas.selectedSection = shape->section;
    // A subreport element's geometry is edited on the subreport page, as
    // when the element is clicked.
    if (host) {
      if (shape->kind == ShapeKind::SubReport) {
        host->ShowSubreportProperties(shape);
      } else {
        host->ShowElementProperties(shape);
      }
    }
    canvas.Refresh(true);
    canvas.RefreshRulers(true);
    return true;
  }
  if (problem.section) {
    if (!HasSection(canvas.report, problem.section)) return false;
    canvas.selectedSection = problem.section;
    if (host) host->ShowSectionProperties(problem.section);
    canvas.Refresh(true);
    canvas.RefreshRulers(true);
    return true;
  }
  return false;
}

void QuorvelsFrame::OnCheckReport(wxCommandEvent&) {
  Quorvel* report = CurrentReport();
  if (!report) return;
  MyCanvas* canvas = m_currentDesignPage->canvas;

  const std::vector<ReportProblem> problems = report->Validate();
  if (problems.empty()) {
    ShowMessage(_("No problems found in this report."), _("Check report"), wxOK | wxICON_INFORMATION);
    return;
  }
  std::unique_ptr<wxSingleChoiceDialog> dialog = MakeProblemChoiceDialog(this, problems);
  if (dialog->ShowModal() != wxID_OK) return;
  const int chosen = dialog->GetSelection();
  dialog.reset();
  if (chosen < 0 || static_cast<size_t>(chosen) >= problems.size()) return;
  // The tab may have closed while the list was open.
  if (m_currentDesignPage == nullptr || m_currentDesignPage->canvas != canvas) return;
  GoToReportProblem(*canvas, problems[static_cast<size_t>(chosen)]);
}
