// The notebook's page events and the window close: which design page is
// current, the prompts before a tab or the window closes, and the tabs that
// close together with a report's tab.
#include <type_traits>  // wx/meta/convertible.h uses it without including it

#include <wx/weakref.h>

#include "app/preview/report_preview_page.h"
#include "app/quorvels_frame.h"
#include "app/report_tabs.h"
#include "app/window_work.h"
#include "base/debug_log.h"
#include "canvas/canvas.h"
#include "canvas/design_page.h"
#include "inspector/property_inspector.h"
#include "model/quorvel.h"

namespace {

ReportTabInfo DescribeTab(wxWindow* page) {
  ReportTabInfo info;
  if (auto* design = dynamic_cast<MyScrolledWindow*>(page)) {
    info.kind = ReportTabKind::Design;
    info.report = design->canvas ? design->canvas->report : nullptr;
  } else if (auto* linked = dynamic_cast<LinkedReportPage*>(page)) {
    info.kind = linked->GetTabKind();
    info.report = linked->GetLinkedReport();
  }
  return info;
}

}  // namespace

std::vector<ReportTabInfo> QuorvelsFrame::DescribeTabs() const {
  std::vector<ReportTabInfo> tabs;
  if (!m_notebook) return tabs;
  tabs.reserve(m_notebook->GetPageCount());
  for (size_t i = 0; i < m_notebook->GetPageCount(); ++i) tabs.push_back(DescribeTab(m_notebook->GetPage(i)));
  return tabs;
}

std::vector<const Quorvel*> QuorvelsFrame::OpenReports() const {
  std::vector<const Quorvel*> reports;
  for (const ReportTabInfo& tab : DescribeTabs()) {
    if (tab.report) reports.push_back(tab.report);
  }
  return reports;
}

void QuorvelsFrame::ChooseCurrentDesignPage() {
  m_currentDesignPage = nullptr;
  if (m_closing) return;
  const int selected = m_notebook->GetSelection();
  if (selected != wxNOT_FOUND) m_currentDesignPage = dynamic_cast<MyScrolledWindow*>(m_notebook->GetPage(selected));
  for (size_t i = 0; !m_currentDesignPage && i < m_notebook->GetPageCount(); ++i) {
    m_currentDesignPage = dynamic_cast<MyScrolledWindow*>(m_notebook->GetPage(i));
  }
  EnableControls(m_currentDesignPage != nullptr, true);
  if (m_currentDesignPage) ShowReportProperties();
}

void QuorvelsFrame::OnNotebookPageChanged(wxAuiNotebookEvent&) {
  const int selected = m_notebook->GetSelection();
  wxWindow* page = selected != wxNOT_FOUND ? m_notebook->GetPage(selected) : nullptr;
  if (auto* design = dynamic_cast<MyScrolledWindow*>(page)) {
    m_currentDesignPage = design;
    if (m_loadingTab) {
      DebugLog("[UI Notebook] page changed suppressed report tab");
      return;
    }
    EnableControls(true, true);
    ShowReportProperties();
    return;
  }
  if (m_loadingTab) {
    DebugLog("[UI Notebook] page changed suppressed non-report tab");
    return;
  }
  // The File commands keep acting on the last design tab used.
  EnableControls(m_currentDesignPage != nullptr, true);
}

void QuorvelsFrame::OnNotebookPageClose(wxAuiNotebookEvent& event) {
  const int index = event.GetSelection();
  wxWindow* page = index >= 0 && static_cast<size_t>(index) < m_notebook->GetPageCount()
                       ? m_notebook->GetPage(index)
                       : nullptr;
  // A tab's close asked for while work runs (a preview's page being drawn,
  // whose heartbeat lets the tab's close button through) is carried out
  // after the work, as the tab's close button would carry it out then: the
  // prompt, the tabs that go with it and the deletion all wait.
  if (page && WindowWorkRunning() && page != m_tabClosedAfterWork) {
    event.Veto();
    // The tab's page cut short, as the preview's own Close cuts it.
    if (auto* preview = dynamic_cast<ReportPreviewPage*>(page); preview && preview->GetPreview())
      preview->GetPreview()->StopDrawing();
    RequestAfterWork(page, "close", [this, page] { CloseTabAsItsButtonDoes(page); });
    return;
  }
  auto* design = dynamic_cast<MyScrolledWindow*>(page);
  if (!design || !design->canvas) {
    event.Skip();
    return;
  }
  Quorvel* report = design->canvas->report;
  if (!m_closing && IsReportModified(report) && !ConfirmSaveChanges(report)) {
    event.Veto();
    return;
  }
  m_modifiedReports.erase(report);
  // The page may show this report or one of the subreports closing with it.
  m_inspector->ClearPage();

  const std::vector<ReportTabInfo> tabs = DescribeTabs();
  const std::vector<size_t> dependent = CollectDependentTabs(tabs, static_cast<size_t>(index));
  if (dependent.empty()) {
    event.Skip();
    return;
  }
  event.Veto();
  // The tabs go after this event has been handled, and after any work that
  // uses them. By then the user may have closed some of them or the whole
  // window, so only windows still alive and still in the notebook are
  // deleted.
  std::vector<wxWeakRef<wxWindow>> pages;
  for (size_t i : dependent) pages.emplace_back(m_notebook->GetPage(i));
  pages.emplace_back(page);
  RequestAfterWork(m_notebook, [this, pages]() {
    m_inspector->ClearPage();
    for (const wxWeakRef<wxWindow>& closing : pages) {
      if (!closing) continue;
      const int at = m_notebook->GetPageIndex(closing.get());
      if (at == wxNOT_FOUND) continue;
      // A page being deleted must not stay current while the next
      // deletion moves the selection.
      if (m_currentDesignPage == closing.get()) m_currentDesignPage = nullptr;
      m_notebook->DeletePage(at);
    }
    // Deleting pages this way sends no closed-page event.
    ChooseCurrentDesignPage();
  });
}

void QuorvelsFrame::OnNotebookPageClosed(wxAuiNotebookEvent&) { ChooseCurrentDesignPage(); }

void QuorvelsFrame::CloseTabAsItsButtonDoes(wxWindow* page) {
  const int index = m_notebook->GetPageIndex(page);
  if (index == wxNOT_FOUND) return;
  wxAuiNotebookEvent close(wxEVT_AUINOTEBOOK_PAGE_CLOSE, m_notebook->GetId());
  close.SetSelection(index);
  close.SetOldSelection(index);
  close.SetEventObject(m_notebook);
  // Carried out inside the queue's own scope of work: not put off again.
  const wxWeakRef<wxWindow> closing(page);
  m_tabClosedAfterWork = page;
  m_notebook->GetEventHandler()->ProcessEvent(close);
  m_tabClosedAfterWork = nullptr;
  // The prompt may have been answered with Cancel.
  if (!close.IsAllowed() || !closing) return;
  const int at = m_notebook->GetPageIndex(closing.get());
  if (at == wxNOT_FOUND) return;
  m_notebook->DeletePage(at);
  wxAuiNotebookEvent closed(wxEVT_AUINOTEBOOK_PAGE_CLOSED, m_notebook->GetId());
  closed.SetSelection(at);
  closed.SetEventObject(m_notebook);
  m_notebook->GetEventHandler()->ProcessEvent(closed);
}

void QuorvelsFrame::OnClose(wxCloseEvent& event) {
  if (m_closing || !event.CanVeto()) {
    m_closing = true;
    event.Skip();
    return;
  }
  for (Quorvel* report : ReportsToConfirmOnClose(DescribeTabs(), m_modifiedReports)) {
    if (!ConfirmSaveChanges(report)) {
      event.Veto();
      return;
    }
  }
  m_closing = true;
  event.Skip();
}

void QuorvelsFrame::DeleteTabsForShutdown() {
  if (!m_notebook) return;
  // The window is going: no page event may reach a frame half destroyed.
  m_notebook->Unbind(wxEVT_AUINOTEBOOK_PAGE_CLOSE, &QuorvelsFrame::OnNotebookPageClose, this);
  m_notebook->Unbind(wxEVT_AUINOTEBOOK_PAGE_CLOSED, &QuorvelsFrame::OnNotebookPageClosed, this);
  m_notebook->Unbind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &QuorvelsFrame::OnNotebookPageChanged, this);
  m_currentDesignPage = nullptr;
  if (m_inspector) m_inspector->ClearPage();
  // Pages that only point at a report go before the pages that own one, so
  // no subreport tab or preview outlives the report it shows.
  for (size_t i = m_notebook->GetPageCount(); i-- > 0;) {
    auto* design = dynamic_cast<MyScrolledWindow*>(m_notebook->GetPage(i));
    if (!design || !design->ownsReport) m_notebook->DeletePage(i);
  }
  while (m_notebook->GetPageCount() > 0) m_notebook->DeletePage(m_notebook->GetPageCount() - 1);
  m_modifiedReports.clear();
}
