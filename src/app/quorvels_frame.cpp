/*
 * Builds and runs the main window. The constructor creates the print data, then the docking layout
 * of explorer tree, report notebook, toolbar and properties panel, then the menus, status bar,
 * file dialogs and popups, binds the commands, and last restores a saved layout. EnableControls
 * switches the report-only menu items and tools together, and optionally refills or empties the
 * explorer tree. Message boxes and questions go first to a hook shared by the whole process, and
 * only without one to real dialogs. The destructor writes the file history and the docking layout
 * to the settings before it deletes the tabs and detaches the docking manager.
 */
#include "app/quorvels_frame.h"

#include <clocale>
#include <iterator>

#include <wx/artprov.h>
#include <wx/cmndata.h>
#include <wx/config.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stopwatch.h>

#include "app/app_art.h"
#include "app/app_services.h"
#include "app/command_ids.h"
#include "app/edit_commands.h"
#include "app/pane_decorations.h"
#include "app/tree_icons.h"
#include "inspector/property_inspector.h"
#include "base/debug_log.h"
#include "canvas/canvas_commands.h"

namespace {

// A function-local static, so the hook exists on first use and is shared by every frame; it stays
// empty, and real dialogs are shown, until SetMessageBoxHandler gives it a function.
QuorvelsFrame::MessageBoxHandler& MessageHook() {
  static QuorvelsFrame::MessageBoxHandler hook;
  return hook;
}

// File menu items switched together with whether a report is active, in order.
const wxWindowID* const kReportMenuItems[] = {
    &qvid::MenuPageSetup,   &qvid::MenuPreview,     &qvid::MenuPrint,
    &qvid::MenuExportPdf,   &qvid::MenuExportData,  &qvid::MenuCheckReport,
    &qvid::MenuDataPreview, &qvid::MenuSaveAs,      &qvid::DatabaseConnection,
    &qvid::SqlEditor,
};
// ToolSave is not in this list, so EnableControls does not switch it with the others; the
// constructor disables it at start together with these.
const wxWindowID* const kReportTools[] = {
    &qvid::ToolPreview, &qvid::ToolPrint, &qvid::DatabaseConnection, &qvid::SqlEditor};

// The stopwatch's elapsed milliseconds as a decimal string, for the EnableControls debug log
// lines.
wxString ElapsedMs(const wxStopWatch& watch) {
  return wxString::Format("%ld", watch.Time());
}

}  // namespace

// Only the close event goes through the static table; every other handler is bound at run time in
// BindCommands.
wxBEGIN_EVENT_TABLE(QuorvelsFrame, wxFrame)
  EVT_CLOSE(QuorvelsFrame::OnClose)
wxEND_EVENT_TABLE()

QuorvelsFrame::QuorvelsFrame() {
  // Owned by the frame and deleted in the destructor; A4 is only the starting paper.
  m_printData = new wxPrintData();
  m_printData->SetPaperId(wxPAPER_A4);

  // Created in two steps, so the frame window exists before the panes are made its children below.
  Create(nullptr, qvid::Frame, _("Quorvels"), wxDefaultPosition, wxDefaultSize,
         wxDEFAULT_FRAME_STYLE, "id");
  // This 800x600 client size is the first window the dock size constraint below is measured
  // against.
  SetClientSize(wxSize(800, 600));
  SetMinSize(wxSize(640, 480));

  // The docking manager is deleted by hand in the destructor, after UnInit.
  m_auiManager = new wxAuiManager(this, wxAUI_MGR_DEFAULT);
  // The docks are sized once, in the first 800-pixel window: a third of it
  // (the toolkit's default) would cut the Properties pane below its best width.
  m_auiManager->SetDockSizeConstraint(0.4, 1.0 / 3.0);
  // AddPanes creates m_tree, m_notebook, m_toolBar and m_propertiesPanel; every later step that
  // uses them must come after it.
  AddPanes();
  m_auiManager->Update();

  // BuildMenuBar also creates the file history, which needs the recent-files submenu made there.
  BuildMenuBar();
  CreateMainStatusBar();

  // Both dialogs share one wildcard and stay alive as children of the frame for reuse; the save
  // dialog asks before overwriting, and the open dialog accepts only existing files.
  const wxString wildcard = GetReportFileWildcard();
  m_saveDialog = new wxFileDialog(this, _("Select file"), wxEmptyString, wxEmptyString, wildcard,
                                  wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition,
                                  wxDefaultSize, "wxFileDialog");
  m_openDialog = new wxFileDialog(this, _("Select file"), wxEmptyString, wxEmptyString, wildcard,
                                  wxFD_OPEN | wxFD_FILE_MUST_EXIST, wxDefaultPosition,
                                  wxDefaultSize, "wxFileDialog");

  // GTK's file dialog drops the name given to its constructor.
  m_saveDialog->SetName("wxFileDialog");
  m_openDialog->SetName("wxFileDialog");

  m_listCategoryPopup.Append(qvid::PopupAdd, _("&Add"));
  m_listItemPopup.Append(qvid::PopupDelete, _("&Delete"));

  Centre(wxBOTH);
  // Needs m_tree and m_notebook from AddPanes to bind their events.
  BindCommands();

  // The sizer must exist before CreatePropertyInspector, which adds the inspector through
  // GetSizer.
  m_propertiesPanel->SetSizer(new wxBoxSizer(wxHORIZONTAL));
  // AssignImageList hands ownership of the image list to the tree.
  m_tree->AssignImageList(CreateTreeImageList());
  CreatePropertyInspector();

  // No report is open at start, so the report tools begin disabled; the matching menu items are
  // disabled at the end of BuildMenuBar.
  for (wxWindowID id : {qvid::ToolPreview, qvid::ToolSave, qvid::ToolPrint,
                        qvid::DatabaseConnection, qvid::SqlEditor}) {
    m_toolBar->EnableTool(id, false);
  }

  SetIcons(CreateAppIconBundle());

  // Numbers are written and read with a full stop whatever the user's region.
  std::setlocale(LC_NUMERIC, "C");

  // Runs last, once every pane is added under its name, so a saved layout can be matched to the
  // panes.
  RestorePerspective();
}

// Order matters: the history is saved and detached from the recent menu before deletion, and the
// layout is saved while the panes are still managed, before the tabs are deleted and the manager
// is uninitialised.
QuorvelsFrame::~QuorvelsFrame() {
  SaveFileHistory();
  if (m_fileHistory) {
    if (m_recentMenu) m_fileHistory->RemoveMenu(m_recentMenu);
    delete m_fileHistory;
    m_fileHistory = nullptr;
  }
  delete m_printData;
  m_printData = nullptr;

  // Get(true) may create the settings object; a null result skips saving the layout.
  if (wxConfigBase* config = wxConfigBase::Get(true)) {
    config->Write(kPerspectiveConfigKey, m_auiManager->SavePerspective());
    config->Flush();
  }
  DeleteTabsForShutdown();
  m_auiManager->UnInit();
  // UnInit detached it from the frame; nothing else refers to it.
  delete m_auiManager;
  m_auiManager = nullptr;
}

// The pane names are the keys of a saved layout; renaming one leaves older saved layouts unable to
// match that pane.
void QuorvelsFrame::AddPanes() {
  m_tree = new ExplorerTreeCtrl(this, qvid::TreeCtrl, wxDefaultPosition, wxSize(200, 431),
                                wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT, wxDefaultValidator, "ID_TREECTRL1");
  m_tree->SetMinSize(wxSize(100, 100));
  m_auiManager->AddPane(m_tree, wxAuiPaneInfo()
                                    .Name(kTreePaneName)
                                    .Caption(_("Quorvels Fields"))
                                    .CaptionVisible()
                                    .Left()
                                    .TopDockable(false)
                                    .BottomDockable(false)
                                    .BestSize(wxSize(200, 431))
                                    .MinSize(wxSize(100, 100)));

  // External tab moves let tabs be dragged between the notebook's tab controls.
  m_notebook = new wxAuiNotebook(this, qvid::Notebook, wxDefaultPosition, wxSize(122, 185),
                                 wxAUI_NB_DEFAULT_STYLE | wxAUI_NB_TAB_EXTERNAL_MOVE |
                                     wxAUI_NB_WINDOWLIST_BUTTON);
  m_auiManager->AddPane(m_notebook,
                        wxAuiPaneInfo().Name(kNotebookPaneName).Caption("QvlNotebook").CenterPane());
  // The notebook's own docking manager takes its erases without drawing.
  m_notebook->SetBackgroundStyle(wxBG_STYLE_PAINT);
  SkipPaintsUnder(*m_auiManager, *m_notebook);
  SkipNotebookPaintsUnderDesign(*m_notebook);

  // The toolbar must exist before its pane is added.
  BuildToolBar();
  // A layer above the side panes' default of 0 places the toolbar outside them, across the frame's
  // full width; it cannot float, move or dock elsewhere.
  m_auiManager->AddPane(m_toolBar, wxAuiPaneInfo()
                                       .Name(kToolbarPaneName)
                                       .Caption(_("Pane caption"))
                                       .ToolbarPane()
                                       .Top()
                                       .Layer(10)
                                       .Position(1)
                                       .Gripper()
                                       .PaneBorder(false)
                                       .Floatable(false)
                                       .Movable(false)
                                       .BottomDockable(false)
                                       .LeftDockable(false)
                                       .RightDockable(false)
                                       .BestSize(wxSize(224, 26)));

  // Its 300-pixel best width is what the 0.4 dock constraint in the constructor makes room for.
  m_propertiesPanel = new wxPanel(this, qvid::PropertiesPanel, wxPoint(12, 32), wxSize(300, -1),
                                  wxTAB_TRAVERSAL, "ID_PANEL1");
  m_propertiesPanel->SetMinSize(wxSize(100, 100));
  m_auiManager->AddPane(m_propertiesPanel, wxAuiPaneInfo()
                                               .Name(kPropertiesPaneName)
                                               .Caption(_("Properties"))
                                               .CaptionVisible()
                                               .Left()
                                               .TopDockable(false)
                                               .BottomDockable(false)
                                               .BestSize(wxSize(300, -1))
                                               .MinSize(wxSize(100, 100)));
}

// Each tool gets a greyscale copy of its image as the disabled bitmap, so a tool disabled by
// EnableControls looks greyed.
void QuorvelsFrame::BuildToolBar() {
  m_toolBar = new wxAuiToolBar(this, qvid::ToolBar, wxDefaultPosition, wxSize(224, 26), 0);
  auto addTool = [this](wxWindowID id, const wxString& label, const wxBitmap& image,
                        const wxString& tooltip) {
    m_toolBar->AddTool(id, label, image, CreateGreyscaleBitmap(image), wxITEM_NORMAL, tooltip,
                       wxEmptyString, nullptr);
  };
  addTool(qvid::ToolNew, _("Item label"), LoadToolBitmap("QuorvelsFrm_NewTB"), wxEmptyString);
  addTool(qvid::ToolOpen, _("Item label"), LoadToolBitmap("QuorvelsFrm_OpenTB"), wxEmptyString);
  addTool(qvid::ToolSave, _("Item label"), LoadToolBitmap("QuorvelsFrm_SaveTB"), wxEmptyString);
  m_toolBar->AddSeparator();
  addTool(qvid::DatabaseConnection, _("Report database connection"),
          StockBitmapOr(wxART_HARDDISK, wxART_TOOLBAR, wxSize(16, 16), CreateHardDiskBitmap()),
          _("Report database connection"));
  addTool(qvid::SqlEditor, _("Report SQL editor"), CreateSqlIconBitmap(), _("Report SQL editor"));
  addTool(qvid::ToolPreview, _("Item label"), LoadToolBitmap("QuorvelsFrm_PrewiewTB"),
          wxEmptyString);
  addTool(qvid::ToolPrint, _("Item label"), LoadToolBitmap("QuorvelsFrm_PrintTB"), wxEmptyString);
  // Realize lays the added tools out; EnableControls calls it again after switching tools.
  m_toolBar->Realize();
}

void QuorvelsFrame::BuildMenuBar() {
  m_menuBar = new wxMenuBar();

  auto* file = new wxMenu();
  file->Append(qvid::MenuNew, _("&New\tCtrl+N"));
  file->Append(qvid::MenuOpen, _("&Open\tCtrl+O"));
  m_recentMenu = new wxMenu();
  m_recentMenuItem = file->Append(qvid::MenuOpenRecent, _("Open recent"), m_recentMenu);
  // Called after m_recentMenu exists, since the file history is tied to that submenu.
  CreateFileHistory();
  m_saveMenuItem = file->Append(qvid::MenuSave, _("&Save\tCtrl+S"));
  file->Append(qvid::MenuSaveAs, _("Save &as...\tCtrl+Shift+S"));
  file->Append(qvid::MenuExportPdf, _("&Export PDF...\tCtrl+E"));
  file->Append(qvid::MenuExportData, _("Export report data..."));
  // Built as wxMenuItem objects so that their bitmaps are set before they are appended.
  auto* connection = new wxMenuItem(file, qvid::DatabaseConnection, _("Report database connection..."));
  connection->SetBitmap(
      StockBitmapOr(wxART_HARDDISK, wxART_MENU, wxSize(16, 16), CreateHardDiskBitmap()));
  file->Append(connection);
  auto* sql = new wxMenuItem(file, qvid::SqlEditor, _("Report SQL editor..."));
  sql->SetBitmap(CreateSqlIconBitmap());
  file->Append(sql);
  file->AppendSeparator();
  file->Append(qvid::MenuCheckReport, _("&Check report\tF7"));
  file->Append(qvid::MenuDataPreview, _("&Data preview\tF8"));
  file->Append(qvid::MenuPreview, _("Print Pre&view\tCtrl+Shift+P"));
  file->Append(qvid::MenuPageSetup, _("Page Setup"));
  file->Append(qvid::MenuPrint, _("&Print\tCtrl+P"));
  file->AppendSeparator();
  file->Append(qvid::MenuQuit, _("Quit\tAlt-F4"), _("Quit the application"));
  m_menuBar->Append(file, _("&File"));

  auto* edit = new wxMenu();
  edit->Append(qvid::MenuUndo, _("&Undo\tCtrl+Z"));
  edit->Append(qvid::MenuRedo, _("&Redo\tCtrl+Y"));
  edit->AppendSeparator();
  edit->Append(qvid::MenuCut, _("Cu&t\tCtrl+X"));
  edit->Append(qvid::MenuCopy, _("&Copy\tCtrl+C"));
  edit->Append(qvid::MenuPaste, _("&Paste\tCtrl+V"));
  edit->Append(qvid::MenuDelete, _("&Delete\tDel"));
  edit->AppendSeparator();
  edit->Append(qvid::MenuSelectAll, _("Select &all in section\tCtrl+A"));
  edit->AppendSeparator();
  edit->Append(qvid::MenuCopyFormat, _("Copy &format\tCtrl+Shift+C"));
  edit->Append(qvid::MenuPasteFormat, _("Paste f&ormat\tCtrl+Shift+V"));
  edit->AppendSeparator();
  auto* align = new wxMenu();
  // An entry's identifier is AlignFirst() plus its mode, the inverse of AlignModeForCommand;
  // separatorBefore puts a separator ahead of the entry.
  for (const AlignMenuEntry& entry : kAlignMenuEntries) {
    if (entry.separatorBefore) align->AppendSeparator();
    align->Append(qvid::AlignFirst() + entry.mode, wxString::FromUTF8(entry.label));
  }
  edit->Append(qvid::MenuAlign, _("&Align"), align);
  m_menuBar->Append(edit, _("&Edit"));

  auto* view = new wxMenu();
  view->Append(qvid::MenuZoomIn, _("Zoom &in\tCtrl++"));
  view->Append(qvid::MenuZoomOut, _("Zoom &out\tCtrl+-"));
  view->Append(qvid::MenuZoomActual, _("&Actual size\tCtrl+0"));
  m_menuBar->Append(view, _("&View"));

  auto* debug = new wxMenu();
  debug->AppendCheckItem(qvid::MenuDebugLog, _("Enable debug logs"));
  debug->Check(qvid::MenuDebugLog, IsDebugLogEnabled());
  m_menuBar->Append(debug, _("Debug"));

  auto* help = new wxMenu();
  help->Append(qvid::MenuAbout, _("About\tF1"), _("Show info about this application"));
  m_menuBar->Append(help, _("Help"));

  SetMenuBar(m_menuBar);

  // The Save item is not in kReportMenuItems, so it is disabled separately; every report item
  // starts disabled too, as no report is open.
  m_saveMenuItem->Enable(false);
  for (const wxWindowID* id : kReportMenuItems) m_menuBar->Enable(*id, false);
}

void QuorvelsFrame::CreateMainStatusBar() {
  m_statusBar = new wxStatusBar(this, qvid::StatusBar, 0, "ID_STATUSBAR1");
  // Field 0 carries the menu help texts and the debug-switch messages, so it
  // takes all the room left; the size field fits five-digit values with
  // signs, and the unused last field stays small.
  const int sizeField = m_statusBar->GetTextExtent("w: -00000, h: -00000").x + FromDIP(16);
  const int widths[] = {-1, sizeField, FromDIP(80)};
  const int styles[] = {wxSB_NORMAL, wxSB_NORMAL, wxSB_NORMAL};
  // Field 0 also gets ShowCursorPosition's text, and field 1 ShowObjectSize's.
  m_statusBar->SetFieldsCount(3, widths);
  m_statusBar->SetStatusStyles(3, styles);
  SetStatusBar(m_statusBar);
}

// Tree and notebook events are bound on those controls; commands are bound on the frame.
void QuorvelsFrame::BindCommands() {
  m_tree->Bind(wxEVT_TREE_SEL_CHANGED, &QuorvelsFrame::OnTreeSelChanged, this);
  m_tree->Bind(wxEVT_TREE_ITEM_MENU, &QuorvelsFrame::OnTreeItemMenu, this);
  m_tree->Bind(wxEVT_TREE_BEGIN_DRAG, &QuorvelsFrame::OnTreeBeginDrag, this);
  m_tree->Bind(wxEVT_TREE_ITEM_EXPANDING, &QuorvelsFrame::OnTreeItemExpanding, this);
  m_notebook->Bind(wxEVT_AUINOTEBOOK_PAGE_CLOSE, &QuorvelsFrame::OnNotebookPageClose, this);
  m_notebook->Bind(wxEVT_AUINOTEBOOK_PAGE_CLOSED, &QuorvelsFrame::OnNotebookPageClosed, this);
  m_notebook->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &QuorvelsFrame::OnNotebookPageChanged, this);

  // Binds one identifier's menu command to a member handler of this frame; toolbar clicks arrive
  // as the same event type, so tool identifiers use it too.
  auto command = [this](wxWindowID id, void (QuorvelsFrame::*handler)(wxCommandEvent&)) {
    Bind(wxEVT_MENU, handler, this, id);
  };
  command(qvid::ToolNew, &QuorvelsFrame::OnNew);
  command(qvid::ToolOpen, &QuorvelsFrame::OnOpen);
  command(qvid::ToolSave, &QuorvelsFrame::OnSave);
  command(qvid::DatabaseConnection, &QuorvelsFrame::OnDatabaseConnection);
  command(qvid::SqlEditor, &QuorvelsFrame::OnSqlEditor);
  command(qvid::ToolPreview, &QuorvelsFrame::OnPreview);
  command(qvid::ToolPrint, &QuorvelsFrame::OnPrint);
  command(qvid::MenuNew, &QuorvelsFrame::OnNew);
  command(qvid::MenuOpen, &QuorvelsFrame::OnOpen);
  // The range RecentFirst to RecentLast is inclusive; every recent-file entry goes to one handler.
  Bind(wxEVT_MENU, &QuorvelsFrame::OnRecentFile, this, qvid::RecentFirst, qvid::RecentLast);
  command(qvid::MenuSave, &QuorvelsFrame::OnSave);
  command(qvid::MenuSaveAs, &QuorvelsFrame::OnSaveAs);
  command(qvid::MenuExportPdf, &QuorvelsFrame::OnExportPdf);
  command(qvid::MenuExportData, &QuorvelsFrame::OnExportData);
  command(qvid::MenuPreview, &QuorvelsFrame::OnPreview);
  command(qvid::MenuPageSetup, &QuorvelsFrame::OnPageSetup);
  command(qvid::MenuPrint, &QuorvelsFrame::OnPrint);
  command(qvid::MenuQuit, &QuorvelsFrame::OnQuit);
  command(qvid::MenuAbout, &QuorvelsFrame::OnAbout);
  // Bound again after Quit and About; the first handler found stops the
  // event, so a command still runs once.
  command(qvid::DatabaseConnection, &QuorvelsFrame::OnDatabaseConnection);
  command(qvid::SqlEditor, &QuorvelsFrame::OnSqlEditor);
  command(qvid::MenuDebugLog, &QuorvelsFrame::OnToggleDebugLog);
  for (wxWindowID id : {qvid::MenuUndo, qvid::MenuRedo, qvid::MenuCut, qvid::MenuCopy,
                        qvid::MenuPaste, qvid::MenuDelete, qvid::MenuSelectAll,
                        qvid::MenuCopyFormat, qvid::MenuPasteFormat}) {
    command(id, &QuorvelsFrame::OnEditCommand);
  }
  // The toolkit asks as the menu opens and before Ctrl+V runs the command.
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(CanPaste(*this)); }, qvid::MenuPaste);
  // An inclusive range of kAlignCount identifiers, matching the entries BuildMenuBar appended.
  Bind(wxEVT_MENU, &QuorvelsFrame::OnAlign, this, qvid::AlignFirst(),
       qvid::AlignFirst() + qvid::kAlignCount - 1);
  for (wxWindowID id : {qvid::MenuZoomIn, qvid::MenuZoomOut, qvid::MenuZoomActual}) {
    command(id, &QuorvelsFrame::OnZoom);
  }
  command(qvid::MenuCheckReport, &QuorvelsFrame::OnCheckReport);
  command(qvid::MenuDataPreview, &QuorvelsFrame::OnDataPreview);
  command(qvid::PopupAdd, &QuorvelsFrame::OnAddListItem);
  command(qvid::PopupDelete, &QuorvelsFrame::OnDeleteListItem);
}

// The inspector is a child of the properties panel; proportion 1 with wxEXPAND fills the panel,
// and unspecified values show as a grey "Unspecified".
void QuorvelsFrame::CreatePropertyInspector() {
  m_inspector = new PropertyInspector(m_propertiesPanel, this);
  m_inspector->GetManager()->GetGrid()->SetUnspecifiedValueAppearance(
      wxPGCell(_("Unspecified"), wxNullBitmap, wxColour(192, 192, 192)));
  m_propertiesPanel->GetSizer()->Add(m_inspector, 1, wxEXPAND);
}

// Null before CreatePropertyInspector has run.
wxPropertyGridManager* QuorvelsFrame::GetPropertyGridManager() const {
  return m_inspector ? m_inspector->GetManager() : nullptr;
}

// The built layout is captured first, so a saved layout that fails to load falls back to it; no
// settings object, a missing key or an empty value leave the built layout as it is, without the
// Update below.
void QuorvelsFrame::RestorePerspective() {
  const wxString builtLayout = m_auiManager->SavePerspective();
  wxConfigBase* config = wxConfigBase::Get(true);
  if (!config) return;
  wxString saved;
  if (!config->Read(kPerspectiveConfigKey, &saved) || saved.empty()) return;
  if (!m_auiManager->LoadPerspective(saved, true)) m_auiManager->LoadPerspective(builtLayout, true);
  // A layout saved with a closed pane still brings every pane back.
  for (const char* name : {kTreePaneName, kPropertiesPaneName, kNotebookPaneName, kToolbarPaneName}) {
    wxAuiPaneInfo& pane = m_auiManager->GetPane(name);
    if (pane.IsOk()) pane.Show();
  }
  m_auiManager->Update();
}

// The stopwatch starts after the toolbar FreezeGuard is set up, so the logged time covers the
// menu, tool and tree work.
void QuorvelsFrame::EnableControls(bool hasReport, bool refreshTree) {
  FreezeGuard toolbarFrozen(m_toolBar);
  wxStopWatch watch;

  // The File menu is menu 0; without a menu bar its items are left alone.
  wxMenu* file = m_menuBar ? m_menuBar->GetMenu(0) : nullptr;
  if (file) {
    for (const wxWindowID* id : kReportMenuItems) file->Enable(*id, hasReport);
  }
  for (const wxWindowID* id : kReportTools) m_toolBar->EnableTool(*id, hasReport);

  UpdateSaveState();
  m_toolBar->Realize();

  if (refreshTree) {
    FreezeGuard treeFrozen(m_tree);
    FreezeGuard panelFrozen(m_propertiesPanel);
    m_inspector->ClearPage();
    // The tree is refilled only when a report is active and a design page is current; otherwise
    // m_treeMemory gets the open reports before the tree is emptied.
    if (hasReport && m_currentDesignPage) {
      FillTree(CurrentReport());
    } else {
      m_treeMemory.Leave(*m_tree, OpenReports());
      m_tree->DeleteAllItems();
    }
    DebugLog(wxString("[UI EnableControls] done state=") + (hasReport ? "1" : "0") +
             " refreshTree=1 elapsedMs=" + ElapsedMs(watch));
  } else {
    DebugLog(wxString("[UI EnableControls] done state=") + (hasReport ? "1" : "0") +
             " refreshTree=0 elapsedMs=" + ElapsedMs(watch));
  }
}

// Field 0, shared with the menu help texts; for example x 12, y -3 shows "x: 12, y: -3".
void QuorvelsFrame::ShowCursorPosition(int x, int y) {
  SetStatusText(wxString::Format("x: %d, y: %d", x, y), 0);
}

// Field 1, which CreateMainStatusBar sized to fit "w: -00000, h: -00000".
void QuorvelsFrame::ShowObjectSize(int width, int height) {
  SetStatusText(wxString::Format("w: %d, h: %d", width, height), 1);
}

// Example: AlignFirst() + 2 gives 2; AlignFirst() - 1 and AlignFirst() + kAlignCount both give -1.
int QuorvelsFrame::AlignModeForCommand(int id) {
  const int index = id - qvid::AlignFirst();
  return index >= 0 && index < qvid::kAlignCount ? index : -1;
}

// Static, so it affects every frame; setting an empty function brings the real message boxes back.
void QuorvelsFrame::SetMessageBoxHandler(MessageBoxHandler handler) {
  MessageHook() = std::move(handler);
}

// Returns the hook's answer when a hook is set, else wxMessageBox's.
int QuorvelsFrame::ShowMessage(const wxString& message, const wxString& caption, long style) {
  if (MessageHook()) return MessageHook()(message, caption, style);
  return wxMessageBox(message, caption, style, this);
}

// The hook gets no button labels; whatever it returns other than wxYES or wxNO, for example wxOK,
// becomes wxCANCEL.
int QuorvelsFrame::AskQuestion(const wxString& message, const wxString& caption, long style,
                               const wxString& yesLabel, const wxString& noLabel) {
  int answer;
  if (MessageHook()) {
    answer = MessageHook()(message, caption, style);
  } else {
    wxMessageDialog dialog(this, message, caption, style);
    dialog.SetYesNoLabels(yesLabel, noLabel);
    // ShowModal answers with wxID_ codes, which are mapped to the wxYES, wxNO and wxCANCEL values
    // the callers compare with.
    switch (dialog.ShowModal()) {
      case wxID_YES: answer = wxYES; break;
      case wxID_NO: answer = wxNO; break;
      default: answer = wxCANCEL; break;
    }
  }
  return answer == wxYES || answer == wxNO ? answer : wxCANCEL;
}

// A warning with an OK button, under the caller's caption; it goes through the hook like every
// message.
void QuorvelsFrame::ReportNotBuilt(const wxString& caption) {
  ShowMessage(_("This command is not available in this build yet."), caption,
              wxOK | wxICON_WARNING);
}

// Close(false) lets the close handler refuse, so the window may stay open.
void QuorvelsFrame::OnQuit(wxCommandEvent&) { Close(false); }

// The checked state comes from the event; the status text is written only when the frame has a
// status bar.
void QuorvelsFrame::OnToggleDebugLog(wxCommandEvent& event) {
  const bool on = event.IsChecked();
  SetDebugLogEnabled(on);
  if (GetStatusBar()) SetStatusText(on ? _("Debug logs enabled") : _("Debug logs disabled"), 0);
  DebugLog(on ? "[DebugLog] enabled" : "[DebugLog] disabled");
}

// Edit, Align and Zoom act on the current design page's canvas; with none
// they do nothing.
void QuorvelsFrame::OnEditCommand(wxCommandEvent& event) { RunEditCommand(*this, event.GetId()); }
// The range binding passes only Align identifiers here, so AlignModeForCommand gives a mode from 0
// to kAlignCount - 1.
void QuorvelsFrame::OnAlign(wxCommandEvent& event) { RunAlignCommand(*this, AlignModeForCommand(event.GetId())); }
void QuorvelsFrame::OnZoom(wxCommandEvent& event) { RunZoomCommand(*this, event.GetId()); }

