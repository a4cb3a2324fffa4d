#pragma once

#include <functional>
#include <set>
#include <vector>

#include <wx/aui/aui.h>
#include <wx/filedlg.h>
#include <wx/filehistory.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/propgrid/manager.h>
#include <wx/statusbr.h>
#include <wx/treectrl.h>

#include "app/explorer_tree_ctrl.h"
#include "app/explorer_tree_memory.h"
#include "app/report_tabs.h"
#include "canvas/design_host.h"
#include "inspector/inspector_host.h"

class wxPrintData;
class MyScrolledWindow;
class Quorvel;
class QuorvelSection;
class DragShape;
class PropertyInspector;

// Settings paths of the main window.
inline constexpr const char* kRecentFilesConfigPath = "/RecentFiles";
inline constexpr const char* kPerspectiveConfigKey = "/UI/MainWindow/AuiPerspectiveV1";

// Pane names of the docking layout.
inline constexpr const char* kTreePaneName = "WxTreeCtrl1_Pane";
inline constexpr const char* kNotebookPaneName = "QvlNotebook";
inline constexpr const char* kToolbarPaneName = "Toolbar";
inline constexpr const char* kPropertiesPaneName = "Properties";

// The main window: explorer tree and property inspector on the left, the
// toolbar on top and the notebook of report tabs in the centre.
class QuorvelsFrame : public wxFrame, public DesignHost, public InspectorHost {
 public:
  QuorvelsFrame();
  ~QuorvelsFrame() override;

  // Report commands and tools on or off together with whether a report is
  // active; optionally rebuilds the tree and clears the property page.
  void EnableControls(bool hasReport, bool refreshTree);
  void ShowCursorPosition(int x, int y) override;
  void ShowObjectSize(int width, int height) override;

  // Report documents (report_documents.cpp). The root of a subreport is the
  // first top-level report of a design tab that contains it.
  Quorvel* ResolveRootReport(Quorvel* report) const;
  bool IsReportModified(Quorvel* report) const;
  void SetReportModified(Quorvel* report, bool modified) override;
  void UpdateSaveState();
  void NewReport();
  void OpenReport(const wxString& path);
  // Adds and selects a design tab; it owns the report unless that is a subreport.
  MyScrolledWindow* OpenReportTab(Quorvel* report, const wxString& title);
  // A subreport tab asked for by a design page, captioned "Subreport: " + name.
  void OpenReportTab(Quorvel* report) override;
  // Save / Discard / Cancel; true when saved, discarded or not modified.
  bool ConfirmSaveChanges(Quorvel* report);
  bool SaveReport(Quorvel* report, bool saveAs);
  bool SaveCurrentReport(bool saveAs);
  const std::set<Quorvel*>& GetModifiedReports() const { return m_modifiedReports; }

  // Filled by the explorer tree and the property inspector.
  void FillTree(Quorvel* report);
  // Fill a "Database" item with the report's tables, a table item with its
  // columns (explorer_tree.cpp).
  void LoadDatabaseTables(const wxTreeItemId& item, Quorvel* report);
  void LoadTableColumns(const wxTreeItemId& item, Quorvel* report, const wxString& table);
  void ShowReportProperties() override;
  void ShowSubreportProperties(DragShape* shape) override;
  // The page of a parameter, variable or summary by name, or a group by id.
  void ShowListItemProperties(const wxString& category, const wxString& key);
  const wxString& GetSelectedListItemName() const { return m_selectedListItemName; }
  const wxString& GetSelectedListItemId() const { return m_selectedListItemId; }
  void ShowSectionProperties(QuorvelSection* section) override;
  void ShowElementProperties(DragShape* shape) override;

  // What the property inspector needs of the window (inspector_host.cpp):
  // all of it acts on the current design page.
  Quorvel* GetInspectedReport() override;
  Quorvel* GetParentReport(Quorvel* subreport) override;
  QuorvelSection* GetSelectedSection() override;
  void SetReportModified(bool modified) override;
  void RefreshDesignPage() override;
  void FillTree() override;
  void SortSections() override;
  void RefreshRulers(bool forceUpdate) override;
  void SetPageSizeMm(const wxSize& sizeMm) override;
  void ApplyConnectionToReportTree(Quorvel* report, const wxString& serverType,
                                   const wxString& connectionString) override;

  void AddFileToHistory(const wxString& path);
  void SaveFileHistory();

  // The AlignMode of an Align command identifier, -1 for any other.
  static int AlignModeForCommand(int id);

  // Message boxes go through this hook so that a test never waits on a modal
  // box. The default shows wxMessageBox.
  using MessageBoxHandler = std::function<int(const wxString& message, const wxString& caption, long style)>;
  static void SetMessageBoxHandler(MessageBoxHandler handler);

  // Parts of the window, for the other subsystems and for tests.
  wxAuiManager* GetDockingManager() const { return m_auiManager; }
  wxTreeCtrl* GetExplorerTree() const { return m_tree; }
  wxAuiNotebook* GetNotebook() const { return m_notebook; }
  wxAuiToolBar* GetMainToolBar() const { return m_toolBar; }
  wxPanel* GetPropertiesPanel() const { return m_propertiesPanel; }
  PropertyInspector* GetPropertyInspector() const { return m_inspector; }
  wxPropertyGridManager* GetPropertyGridManager() const;
  wxFileHistory* GetFileHistory() const { return m_fileHistory; }
  wxMenu* GetRecentFilesMenu() const { return m_recentMenu; }
  wxFileDialog* GetSaveFileDialog() const { return m_saveDialog; }
  wxFileDialog* GetOpenFileDialog() const { return m_openDialog; }
  wxMenu& GetListCategoryPopup() { return m_listCategoryPopup; }
  wxMenu& GetListItemPopup() { return m_listItemPopup; }
  wxPrintData* GetPrintData() const { return m_printData; }
  MyScrolledWindow* GetCurrentDesignPage() const { return m_currentDesignPage; }
  // Output commands on the current report (frame_output_commands.cpp); each
  // does nothing without one.
  void ExportPdf();
  void ExportReportData();
  void EditPageSettings();
  void ShowPreview();
  void PrintReport();
  bool IsClosing() const { return m_closing; }

 private:
  void AddPanes();
  void BuildToolBar();
  void BuildMenuBar();
  void CreateFileHistory();
  void UpdateRecentMenuState();
  void CreateMainStatusBar();
  void BindCommands();
  void CreatePropertyInspector();
  void RestorePerspective();

  Quorvel* CurrentReport() const;
  // Open previews of the report or its root show the edit at their next paint.
  void ShowEditInPreviews(const Quorvel* report, const Quorvel* root);
  MyScrolledWindow* CreateDesignPage(Quorvel* report);
  bool ConfirmReplaceFile(const wxString& path);
  // The report's design tab, previews and SQL tabs take the name of its file.
  void RetitleTabsOf(const Quorvel* root);
  std::vector<ReportTabInfo> DescribeTabs() const;
  // The reports the tabs show.
  std::vector<const Quorvel*> OpenReports() const;
  // After tabs closed: the selected design tab, else the first one, else none.
  void ChooseCurrentDesignPage();
  // Deletes every tab, those that only point at a report first.
  void DeleteTabsForShutdown();
  // Closes the tab as a click on its close button closes it when no work
  // runs: the page-close event (which may refuse), the deletion and the
  // closed-page event.
  void CloseTabAsItsButtonDoes(wxWindow* page);

  int ShowMessage(const wxString& message, const wxString& caption, long style);
  // A question with its own labels for the Yes and No buttons; wxYES, wxNO
  // or wxCANCEL (also for a closed box). Goes through the hook as well.
  int AskQuestion(const wxString& message, const wxString& caption, long style, const wxString& yesLabel,
                  const wxString& noLabel);
  void ReportNotBuilt(const wxString& caption);

  // Handlers of commands whose features come with later work say so honestly.
  void OnNew(wxCommandEvent& event);
  void OnOpen(wxCommandEvent& event);
  void OnRecentFile(wxCommandEvent& event);
  void OnSave(wxCommandEvent& event);
  void OnSaveAs(wxCommandEvent& event);
  void OnExportPdf(wxCommandEvent& event);
  void OnExportData(wxCommandEvent& event);
  void OnDatabaseConnection(wxCommandEvent& event);
  void OnSqlEditor(wxCommandEvent& event);
  void OnCheckReport(wxCommandEvent& event);
  void OnDataPreview(wxCommandEvent& event);
  void OnPreview(wxCommandEvent& event);
  void OnPageSetup(wxCommandEvent& event);
  void OnPrint(wxCommandEvent& event);
  void OnQuit(wxCommandEvent& event);
  void OnAbout(wxCommandEvent& event);
  void OnToggleDebugLog(wxCommandEvent& event);
  void OnEditCommand(wxCommandEvent& event);
  void OnAlign(wxCommandEvent& event);
  void OnZoom(wxCommandEvent& event);
  void OnAddListItem(wxCommandEvent& event);
  void OnDeleteListItem(wxCommandEvent& event);
  void OnTreeSelChanged(wxTreeEvent& event);
  void OnTreeItemMenu(wxTreeEvent& event);
  void OnTreeBeginDrag(wxTreeEvent& event);
  void OnTreeItemExpanding(wxTreeEvent& event);
  void OnNotebookPageClose(wxAuiNotebookEvent& event);
  void OnNotebookPageClosed(wxAuiNotebookEvent& event);
  void OnNotebookPageChanged(wxAuiNotebookEvent& event);
  void OnClose(wxCloseEvent& event);

  MyScrolledWindow* m_currentDesignPage = nullptr;
  wxPrintData* m_printData = nullptr;
  wxAuiToolBar* m_toolBar = nullptr;
  wxAuiNotebook* m_notebook = nullptr;
  wxMenu* m_recentMenu = nullptr;
  wxMenuItem* m_recentMenuItem = nullptr;  // the "Open recent" entry of the File menu
  wxFileDialog* m_saveDialog = nullptr;
  ExplorerTreeCtrl* m_tree = nullptr;
  ExplorerTreeMemory m_treeMemory;
  wxMenu m_listCategoryPopup;
  wxPanel* m_propertiesPanel = nullptr;
  wxMenuItem* m_saveMenuItem = nullptr;
  wxAuiManager* m_auiManager = nullptr;
  wxStatusBar* m_statusBar = nullptr;
  wxFileDialog* m_openDialog = nullptr;
  wxMenu m_listItemPopup;
  wxMenuBar* m_menuBar = nullptr;
  PropertyInspector* m_inspector = nullptr;
  wxFileHistory* m_fileHistory = nullptr;
  std::set<Quorvel*> m_modifiedReports;
  wxString m_selectedListItemName;
  wxString m_selectedListItemId;
  bool m_loadingTab = false;
  bool m_closing = false;
  // The tab whose close put off during work is being carried out.
  const wxWindow* m_tabClosedAfterWork = nullptr;

  wxDECLARE_EVENT_TABLE();
};
