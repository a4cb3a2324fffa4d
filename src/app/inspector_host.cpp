// The main window as the property inspector's host: the pages show and edit
// the report of the current design page, and the steps after an edit go to
// that page's canvas, the explorer tree and the documents' modified state.
#include <algorithm>
#include <vector>

#include <wx/aui/auibook.h>

#include "app/app_services.h"
#include "app/quorvels_frame.h"
#include "app/sql_editor_page.h"
#include "canvas/canvas.h"
#include "canvas/design_page.h"
#include "inspector/property_inspector.h"
#include "model/quorvel.h"

namespace {

MyCanvas* CanvasOf(MyScrolledWindow* page) { return page ? page->canvas : nullptr; }

}  // namespace

Quorvel* QuorvelsFrame::GetInspectedReport() { return CurrentReport(); }

Quorvel* QuorvelsFrame::GetParentReport(Quorvel* subreport) {
  if (subreport == nullptr || !subreport->isSubreport) return nullptr;
  Quorvel* root = ResolveRootReport(subreport);
  if (root == nullptr || root == subreport) return nullptr;
  std::vector<Quorvel*> stack{root};
  while (!stack.empty()) {
    Quorvel* report = stack.back();
    stack.pop_back();
    for (Quorvel* child : report->subReports) {
      if (child == subreport) return report;
      if (child != nullptr) stack.push_back(child);
    }
  }
  return nullptr;
}

QuorvelSection* QuorvelsFrame::GetSelectedSection() {
  MyCanvas* canvas = CanvasOf(m_currentDesignPage);
  return canvas ? canvas->selectedSection : nullptr;
}

void QuorvelsFrame::SetReportModified(bool modified) {
  if (Quorvel* report = CurrentReport()) SetReportModified(report, modified);
}

void QuorvelsFrame::RefreshDesignPage() {
  if (!m_currentDesignPage) return;
  m_currentDesignPage->Refresh(true);
  if (MyCanvas* canvas = CanvasOf(m_currentDesignPage)) canvas->Refresh(true);
}

void QuorvelsFrame::FillTree() {
  if (Quorvel* report = CurrentReport()) FillTree(report);
}

void QuorvelsFrame::SortSections() {
  if (MyCanvas* canvas = CanvasOf(m_currentDesignPage)) canvas->SortSections();
}

void QuorvelsFrame::RefreshRulers(bool forceUpdate) {
  if (MyCanvas* canvas = CanvasOf(m_currentDesignPage)) canvas->RefreshRulers(forceUpdate);
}

void QuorvelsFrame::SetPageSizeMm(const wxSize& sizeMm) {
  if (MyCanvas* canvas = CanvasOf(m_currentDesignPage)) canvas->SetPageSizeMm(sizeMm.x, sizeMm.y);
}

void QuorvelsFrame::ApplyConnectionToReportTree(Quorvel* report, const wxString& serverType,
                                               const wxString& connectionString) {
  ::ApplyConnectionToReportTree(report, serverType, connectionString);
  if (!report || !m_notebook) return;
  // SQL pages of the report and its direct subreports show the new text.
  for (size_t i = 0; i < m_notebook->GetPageCount(); ++i) {
    auto* page = dynamic_cast<ReportSqlEditorPage*>(m_notebook->GetPage(i));
    if (!page) continue;
    const Quorvel* shown = page->GetLinkedReport();
    const bool direct =
        std::find(report->subReports.begin(), report->subReports.end(), shown) != report->subReports.end();
    if (shown == report || direct) page->ReloadConnectionText();
  }
}

// Every page needs a current design tab; without one the page stays empty,
// so it never shows a report that is gone.
void QuorvelsFrame::ShowReportProperties() {
  if (!CurrentReport()) {
    m_inspector->ClearPage();
    return;
  }
  m_inspector->ShowReportProperties();
}

void QuorvelsFrame::ShowSubreportProperties(DragShape* shape) {
  if (!CurrentReport() || !shape) {
    ShowReportProperties();
    return;
  }
  m_inspector->ShowSubreportProperties(shape);
}

void QuorvelsFrame::ShowSectionProperties(QuorvelSection* section) {
  MyCanvas* canvas = CanvasOf(m_currentDesignPage);
  if (!canvas || !canvas->report || !section) {
    ShowReportProperties();
    return;
  }
  // The section page edits the canvas's selected section; a value still
  // typed into the old page goes to what that page shows first.
  m_inspector->CommitPendingEdit();
  canvas->selectedSection = section;
  m_inspector->ShowSectionProperties(section);
}

void QuorvelsFrame::ShowElementProperties(DragShape* shape) {
  if (!CurrentReport() || !shape) {
    ShowReportProperties();
    return;
  }
  m_inspector->ShowShapeProperties(shape);
}

void QuorvelsFrame::ShowListItemProperties(const wxString& category, const wxString& key) {
  if (!CurrentReport()) {
    m_inspector->ClearPage();
    return;
  }
  // The change handler finds the item it edits by these.
  if (category == "Groups") {
    m_inspector->SetSelectedGroupId(key);
  } else {
    m_inspector->SetSelectedListItem(key);
  }
  m_inspector->ShowListItemProperties(category, key);
}
