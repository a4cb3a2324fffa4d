// The life cycle of report documents: new, open, the design tab, the
// modified set, save and the save-changes prompt.
#include <wx/filename.h>
#include <wx/stopwatch.h>

#include "app/app_services.h"
#include "app/command_ids.h"
#include "app/output_commands.h"
#include "app/quorvels_frame.h"
#include "app/report_file_names.h"
#include "app/preview/report_preview_page.h"
#include "app/report_tabs.h"
#include "app/sql_editor_page.h"
#include "base/debug_log.h"
#include "canvas/canvas.h"
#include "canvas/design_page.h"
#include "inspector/property_inspector.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_writer.h"

namespace {

wxString Quoted(const wxString& text) { return "\"" + text + "\""; }

// Milliseconds since the watch started, as text for the log lines.
wxString ElapsedMs(const wxStopWatch& watch) { return wxString::Format("%ld", watch.Time()); }

// One section of a new report: its name, its SectionKind and its height.
struct NewSection {
  const char* name;
  std::int32_t kind;
  std::int32_t height;
};
// NewReport adds these five in this order: Details is 50 high, the others 100.
constexpr NewSection kNewReportSections[] = {
    {"ReportHeader", SectionKind::ReportHeader, 100}, {"PageHeader", SectionKind::PageHeader, 100},
    {"Details", SectionKind::Details, 50},            {"ReportFooter", SectionKind::ReportFooter, 100},
    {"PageFooter", SectionKind::PageFooter, 100},
};

}  // namespace

// Maps a report, which may be a subreport open in its own tab, to the root whose modified mark,
// path and Save state stand for it, as FindRootReport finds it from the tab descriptions.
Quorvel* QuorvelsFrame::ResolveRootReport(Quorvel* report) const {
  return FindRootReport(report, DescribeTabs());
}

// The set holds roots only; a null report counts as unmodified.
bool QuorvelsFrame::IsReportModified(Quorvel* report) const {
  return report && m_modifiedReports.count(report) > 0;
}

// Null when there is no design page or the page has no canvas.
Quorvel* QuorvelsFrame::CurrentReport() const {
  return m_currentDesignPage && m_currentDesignPage->canvas ? m_currentDesignPage->canvas->report : nullptr;
}

void QuorvelsFrame::UpdateSaveState() {
  // Save follows the modified state of the current design page's root
  // report; with no design page both the item and the tool are off.
  const bool canSave = m_currentDesignPage && IsReportModified(ResolveRootReport(CurrentReport()));
  if (m_saveMenuItem) m_saveMenuItem->Enable(canSave);
  m_toolBar->EnableTool(qvid::ToolSave, canSave);
  // Refresh and Update repaint the toolbar now, so the tool's new state shows at once.
  m_toolBar->Refresh();
  m_toolBar->Update();
}

void QuorvelsFrame::SetReportModified(Quorvel* report, bool modified) {
  // Marking invalidates the edited report's layout, refreshes the inspector and flags previews;
  // clearing does none of these.
  if (modified && report) report->InvalidateLayout();
  // A move, a resize, a pasted format or an undo on the canvas also changes
  // what the page shows.
  if (modified && m_inspector) m_inspector->RefreshShownObject();
  Quorvel* root = ResolveRootReport(report);
  if (modified) ShowEditInPreviews(report, root);
  if (!root) return;
  // A subreport edit also changes what its root lays out.
  if (modified && root != report) root->InvalidateLayout();
  bool changed;
  if (modified) {
    changed = m_modifiedReports.insert(root).second;
  } else {
    changed = m_modifiedReports.erase(root) > 0;
  }
  // Save follows only the current page's root, so marks on other roots leave it as it is.
  if (root != ResolveRootReport(CurrentReport())) return;
  // Example: a second edit to the same root finds it already in the set (insert gives false) and
  // stops here.
  if (modified && !changed) return;  // already marked: Save is already on
  UpdateSaveState();
}

void QuorvelsFrame::ShowEditInPreviews(const Quorvel* report, const Quorvel* root) {
  // Every preview tab showing the edited report or its root is told about the edit; previews of
  // other reports are left alone.
  if (!m_notebook || !report) return;
  for (size_t i = 0; i < m_notebook->GetPageCount(); ++i) {
    auto* preview = dynamic_cast<ReportPreviewPage*>(m_notebook->GetPage(i));
    if (preview && (preview->GetReport() == report || preview->GetReport() == root)) preview->ShowEdit();
  }
}

MyScrolledWindow* QuorvelsFrame::CreateDesignPage(Quorvel* report) {
  const wxSize printable = report->GetPrintableSize();
  // The page is sized to the report's printable area.
  return new MyScrolledWindow(m_notebook, wxID_ANY, wxDefaultPosition, printable.x, printable.y, report, this);
}

void QuorvelsFrame::NewReport() {
  auto* report = new Quorvel(_("New report"));
  for (const NewSection& entry : kNewReportSections) {
    report->sections.push_back(new QuorvelSection(entry.name, entry.height, 0, entry.kind, true, 0,
                                                  wxColour(255, 255, 255, wxALPHA_OPAQUE), wxEmptyString,
                                                  wxEmptyString));
  }
  FillTree(report);
  MyScrolledWindow* page = CreateDesignPage(report);
  // Set before the page is added, so CurrentReport already returns this report when
  // SetReportModified updates Save below.
  m_currentDesignPage = page;
  m_notebook->AddPage(page, _("New report.json"), false);
  // A new report has no file yet, so it starts modified and Save is on.
  SetReportModified(report, true);
  m_notebook->SetSelection(m_notebook->GetPageIndex(page));
  ShowReportProperties();
}

void QuorvelsFrame::OpenReport(const wxString& path) {
  wxStopWatch watch;
  DebugLog("[UI Open] start file=" + Quoted(path));
  auto* report = new Quorvel("NazwaRaportu");
  const wxString fallback = LoadLastWorkingConnectionString(wxEmptyString);
  // A nonzero result is a failed load: the report is deleted and no tab or recent entry is made.
  if (report->LoadFromFile(path, fallback) != 0) {
    DebugLog("[UI Open] failed elapsedMs=" + ElapsedMs(watch));
    delete report;
    wxString message;
    // A data export gets its own message, since it is also JSON but no report definition.
    if (IsReportDataFile(path)) {
      message = _("This file contains exported report data, not an editable report definition.") + "\n" +
                _("Open the original report JSON file instead (for example all_features.json).");
    } else {
      message = _("Can't open report file. Only Quorvels JSON definitions are supported.");
    }
    ShowMessage(message + "\n\n" + path, _("Open report"), wxOK | wxICON_ERROR);
    return;
  }
  {
    // The frame stays frozen while the tab opens, the mark clears and the controls enable, so it
    // repaints once; the guard ends before the recent list changes.
    FreezeGuard frozen(this);
    OpenReportTab(report, wxFileName(path).GetFullName());
    SetReportModified(report, false);
    EnableControls(true, false);
  }
  // Only a file that loaded enters the recent list.
  AddFileToHistory(path);
  DebugLog("[UI Open] done file=" + Quoted(path) + " elapsedMs=" + ElapsedMs(watch));
}

MyScrolledWindow* QuorvelsFrame::OpenReportTab(Quorvel* report, const wxString& title) {
  if (!report) return nullptr;
  FreezeGuard notebookFrozen(m_notebook);
  FreezeGuard treeFrozen(m_tree);
  FreezeGuard panelFrozen(m_propertiesPanel);
  wxStopWatch watch;
  DebugLog("[UI LoadReport] start tab=" + Quoted(title));

  MyScrolledWindow* page = CreateDesignPage(report);
  m_currentDesignPage = page;
  // The flag is put back rather than cleared, so a call made while another tab loads keeps the
  // outer value.
  const bool wasLoading = m_loadingTab;
  m_loadingTab = true;
  m_notebook->AddPage(page, title, false);
  m_notebook->SetSelection(m_notebook->GetPageIndex(page));
  m_loadingTab = wasLoading;

  FillTree(report);
  ShowReportProperties();
  DebugLog("[UI LoadReport] done tab=" + Quoted(title) + " elapsedMs=" + ElapsedMs(watch));
  return page;
}

void QuorvelsFrame::OpenReportTab(Quorvel* report) {
  // The canvas opens subreports; a subreport element carries its subreport's name.
  if (report) OpenReportTab(report, _("Subreport: ") + report->name);
}

// True when closing may go on: nothing modified, the root saved, or its changes discarded. Cancel
// or a failed save gives false. Discard clears the mark so the root is not asked about again.
bool QuorvelsFrame::ConfirmSaveChanges(Quorvel* report) {
  Quorvel* root = ResolveRootReport(report);
  if (!IsReportModified(root)) return true;
  switch (AskQuestion(_("Save changes before closing?") + "\n" + GetReportBaseName(root), _("Unsaved changes"),
                      wxYES_NO | wxCANCEL | wxICON_WARNING, _("Save"), _("Discard"))) {
    case wxYES:
      return SaveReport(root, false);
    case wxNO:
      SetReportModified(root, false);
      return true;
    default:
      return false;
  }
}

bool QuorvelsFrame::ConfirmReplaceFile(const wxString& path) {
  // The dialog's overwrite prompt asked about the name the user typed, not
  // about the one the extension turned it into.
  return AskQuestion(_("The file already exists. Do you want to replace it?") + "\n\n" + path, _("Save report"),
                     wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, _("Replace"), _("Cancel")) == wxYES;
}

bool QuorvelsFrame::SaveReport(Quorvel* report, bool saveAs) {
  Quorvel* root = ResolveRootReport(report);
  if (!root) return false;
  wxString chosen = root->path;
  // The dialog shows when the root has no path yet or for Save As, starting at the current file
  // when there is one.
  if (chosen.empty() || saveAs) {
    if (!root->path.empty()) {
      const wxFileName current(root->path);
      m_saveDialog->SetDirectory(current.GetPath());
      m_saveDialog->SetFilename(current.GetFullName());
    } else {
      m_saveDialog->SetFilename(ProposedSaveName(root));
    }
    if (m_saveDialog->ShowModal() != wxID_OK) return false;
    chosen = m_saveDialog->GetPath();
    if (chosen.empty()) return false;
  }
  const wxString path = WithJsonExtension(chosen);
  // Example: "sales.txt" typed becomes "sales.json"; only when the extension changed the name and
  // that file exists is the user asked again, since the dialog asked about the typed name.
  if (path != chosen && wxFileName::Exists(path) && !ConfirmReplaceFile(path)) return false;

  wxString error;
  // On failure the root keeps its old path and its modified mark.
  if (!SaveReportJson(path, root, &error)) {
    wxString message = _("Can't save report file.") + " [" + path + "]";
    if (!error.empty()) message += "\n" + error;
    ShowMessage(message, _("Save report"), wxOK | wxICON_ERROR);
    return false;
  }
  root->path = path;
  AddFileToHistory(path);
  RetitleTabsOf(root);
  SetReportModified(root, false);
  return true;
}

// Only the first design tab of the root takes the file name; its preview and SQL editor tabs get
// titles built from the root; the text is set only when it differs.
void QuorvelsFrame::RetitleTabsOf(const Quorvel* root) {
  bool designTabDone = false;
  for (size_t i = 0; i < m_notebook->GetPageCount(); ++i) {
    wxWindow* window = m_notebook->GetPage(i);
    wxString title;
    auto* design = dynamic_cast<MyScrolledWindow*>(window);
    auto* linked = dynamic_cast<LinkedReportPage*>(window);
    if (design && design->canvas && design->canvas->report == root && !designTabDone) {
      title = wxFileName(root->path).GetFullName();
      designTabDone = true;
    } else if (linked && linked->GetLinkedReport() == root) {
      if (linked->GetTabKind() == ReportTabKind::Preview) title = PreviewTabTitle(root);
      if (linked->GetTabKind() == ReportTabKind::SqlEditor) title = SqlEditorTabTitle(root);
    }
    if (!title.empty() && m_notebook->GetPageText(i) != title) m_notebook->SetPageText(i, title);
  }
}

bool QuorvelsFrame::SaveCurrentReport(bool saveAs) {
  Quorvel* report = CurrentReport();
  // False with no current report.
  return report ? SaveReport(report, saveAs) : false;
}

void QuorvelsFrame::OnNew(wxCommandEvent&) { NewReport(); }

void QuorvelsFrame::OnOpen(wxCommandEvent&) {
  if (m_openDialog->ShowModal() == wxID_OK) OpenReport(m_openDialog->GetPath());
}

void QuorvelsFrame::OnSave(wxCommandEvent&) {
  if (Quorvel* report = CurrentReport()) SaveReport(report, false);
}

void QuorvelsFrame::OnSaveAs(wxCommandEvent&) {
  if (Quorvel* report = CurrentReport()) SaveReport(report, true);
}
