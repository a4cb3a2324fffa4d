/*
 * Tests the main frame as built, without starting the application: its docking panes, window
 * names, menus, toolbar, status bar, tool images, command identifiers, numeric locale,
 * recent-files list and saved layout. FrameTest gives each test a temporary folder holding the
 * settings file, turns toolkit assertions into test failures, and sends message boxes into a list
 * that answers OK. OpenFrame puts the settings file in place before it builds the frame.
 * CloseFrame destroys the frame and runs the idle pass that completes the destruction, so settings
 * written on closing reach the file, and only then drops the settings scope. Tests write settings
 * before OpenFrame and read them back after CloseFrame through config objects of their own.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include <gmock/gmock.h>

#include <wx/app.h>
#include <wx/aui/aui.h>
#include <wx/cmndata.h>
#include <wx/config.h>
#include <wx/ffile.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/textfile.h>

#include "app/command_ids.h"
#include "app/quorvels_frame.h"
#include "app/sql_editor_page.h"
#include "base/debug_log.h"
#include "platform/settings_store_location.h"
#include "support/event_wait.h"
#include "support/glib_log_capture.h"
#include "support/test_locale.h"

namespace {

// Makes a fresh folder for each instance and removes it, with everything in it, when destroyed.
class TempDir {
 public:
  TempDir() {
    // CreateTempFileName yields a unique file; that file is deleted so a folder can take its name.
    path_ = wxFileName::CreateTempFileName("qvl_frame");
    wxRemoveFile(path_);
    wxMkdir(path_);
  }
  ~TempDir() { wxFileName::Rmdir(path_, wxPATH_RMDIR_RECURSIVE); }
  const wxString& Path() const { return path_; }
  // Only joins a name onto the folder path; nothing is created on disk.
  wxString File(const wxString& name) const { return wxFileName(path_, name).GetFullPath(); }

 private:
  wxString path_;
};

// One message box the frame asked for, recorded by the handler from SetUp instead of being shown.
struct Message {
  wxString text;
  wxString caption;
  // The wx style flags of the box, such as wxICON_WARNING, which
  // RecentEntryWhoseFileIsGoneIsRemoved checks.
  long style;
};

// A failed toolkit assertion would open a modal box; make it a test failure.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
  ADD_FAILURE() << file << ":" << line << " " << func << ": " << cond << " " << msg;
}

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before any frame exists, so an assertion raised while the frame is built also fails the
    // test.
    wxSetAssertHandler(FailOnAssert);
    settingsPath_ = dir_.File("quorvels.conf");
    // Every box answers wxOK, so code that asks a question takes its OK path, and tests read
    // messages_ to see what was said.
    QuorvelsFrame::SetMessageBoxHandler([this](const wxString& m, const wxString& c, long s) {
      messages_.push_back({m, c, s});
      return wxOK;
    });
  }
  void TearDown() override {
    // Closes a frame the test left open, so its destruction and the settings it writes finish
    // before the folder is removed with the fixture.
    CloseFrame();
    QuorvelsFrame::SetMessageBoxHandler(nullptr);
    // A frame changes LC_NUMERIC, and SetsTheNumericLocaleToC sets another locale before that, so
    // the locale the tests run under is put back.
    testsupport::UseTestLocale();
  }

  // Settings written before a frame starts, read back after it closed.
  void WriteSetting(const wxString& key, const wxString& value) {
    // Flush writes the file at once, and the config object is gone before a frame opens the same
    // file.
    wxFileConfig config(wxEmptyString, wxEmptyString, settingsPath_, wxEmptyString,
                        wxCONFIG_USE_LOCAL_FILE);
    config.Write(key, value);
    config.Flush();
  }
  wxString ReadSetting(const wxString& key) {
    // A key that is missing leaves value empty, which QuitClosesTheWindow relies on when it checks
    // for a written layout.
    wxFileConfig config(wxEmptyString, wxEmptyString, settingsPath_, wxEmptyString,
                        wxCONFIG_USE_LOCAL_FILE);
    wxString value;
    config.Read(key, &value);
    return value;
  }

  QuorvelsFrame* OpenFrame() {
    // The scoped settings file is in place before the constructor runs, so the frame reads and
    // writes settingsPath_ from its first step.
    settings_ = std::make_unique<platform::ScopedSettingsFile>(settingsPath_);
    frame_ = new QuorvelsFrame();
    return frame_;
  }
  void CloseFrame() {
    if (!frame_) return;
    // Destroy only schedules deletion; ProcessIdle carries it out, and the settings scope is
    // dropped after it, so that writes made while closing still go to settingsPath_.
    frame_->Destroy();
    wxTheApp->ProcessIdle();
    frame_ = nullptr;
    settings_.reset();
  }

  // Delivers a menu event to the window's own handlers, as a chosen menu item or tool would;
  // SetInt carries the checked state of a check item such as the debug switch.
  void SendCommand(wxWindow* target, int id, bool checked = false) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(target);
    event.SetInt(checked ? 1 : 0);
    target->ProcessWindowEvent(event);
  }

  wxMenu* Menu(int index) { return frame_->GetMenuBar()->GetMenu(index); }
  // The third File item, Open recent, whose submenu lists the recent files.
  wxMenuItem* RecentItem() { return Menu(0)->FindItemByPosition(2); }

  TempDir dir_;
  wxString settingsPath_;
  std::unique_ptr<platform::ScopedSettingsFile> settings_;
  // Freed by Destroy in CloseFrame and never deleted here; null when no frame is open.
  QuorvelsFrame* frame_ = nullptr;
  std::vector<Message> messages_;
};

// The expected state of one docking pane; an empty wxSize for best or min means that size is not
// checked.
struct PaneCase {
  const char* name;
  const char* caption;
  int direction;
  bool captionShown;
  wxSize best;
  wxSize min;
};

TEST_F(FrameTest, PanesAreAddedInOrderWithTheirCaptionsAndPlaces) {
  OpenFrame();
  const PaneCase expected[] = {
      {"WxTreeCtrl1_Pane", "Quorvels Fields", wxAUI_DOCK_LEFT, true, wxSize(200, 431), wxSize(100, 100)},
      {"QvlNotebook", "QvlNotebook", wxAUI_DOCK_CENTER, false, wxSize(), wxSize()},
      {"Toolbar", "Pane caption", wxAUI_DOCK_TOP, false, wxSize(224, 26), wxDefaultSize},
      // Wide enough for the row names of the property pages.
      {"Properties", "Properties", wxAUI_DOCK_LEFT, true, wxSize(300, -1), wxSize(100, 100)},
  };
  // The manager keeps the panes in the order they were added, so index i matches expected[i].
  wxAuiPaneInfoArray& panes = frame_->GetDockingManager()->GetAllPanes();
  ASSERT_EQ(panes.GetCount(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const PaneCase& e = expected[i];
    const wxAuiPaneInfo& pane = panes[i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(pane.name, e.name);
    EXPECT_EQ(pane.caption, e.caption);
    EXPECT_EQ(pane.dock_direction, e.direction);
    EXPECT_EQ(pane.HasCaption(), e.captionShown);
    if (e.best != wxSize()) {
      EXPECT_EQ(pane.best_size, e.best);
    }
    if (e.min != wxSize()) {
      EXPECT_EQ(pane.min_size, e.min);
    }
    EXPECT_TRUE(pane.IsShown());
  }
  // The tree pane may float or dock left or right, but not at the top or bottom.
  const wxAuiPaneInfo& tree = panes[0];
  EXPECT_FALSE(tree.IsTopDockable());
  EXPECT_FALSE(tree.IsBottomDockable());
  EXPECT_TRUE(tree.IsFloatable());
  EXPECT_TRUE(tree.HasCloseButton());
  // The toolbar sits at the top only, at layer 10, and can neither move nor float.
  const wxAuiPaneInfo& toolbar = panes[2];
  EXPECT_TRUE(toolbar.IsToolbar());
  EXPECT_EQ(toolbar.dock_layer, 10);
  EXPECT_EQ(toolbar.dock_pos, 1);
  // The docking manager hands the gripper to the toolbar control itself.
  EXPECT_TRUE(frame_->GetMainToolBar()->GetGripperVisible());
  EXPECT_FALSE(toolbar.HasBorder());
  EXPECT_FALSE(toolbar.IsFloatable());
  EXPECT_FALSE(toolbar.IsMovable());
  EXPECT_TRUE(toolbar.IsTopDockable());
  EXPECT_FALSE(toolbar.IsBottomDockable() || toolbar.IsLeftDockable() || toolbar.IsRightDockable());
  // The notebook pane may have a border or a caption, but not both.
  EXPECT_FALSE(panes[1].HasBorder() && panes[1].HasCaption());
  EXPECT_TRUE(panes[1].IsResizable());
}

TEST_F(FrameTest, WindowsCarryTheirNamesAndSettings) {
  OpenFrame();
  EXPECT_EQ(frame_->GetTitle(), "Quorvels");
  EXPECT_EQ(frame_->GetName(), "id");
  EXPECT_EQ(frame_->GetMinSize(), wxSize(640, 480));
  EXPECT_EQ(frame_->GetExplorerTree()->GetName(), "ID_TREECTRL1");
  EXPECT_TRUE(frame_->GetExplorerTree()->HasFlag(wxTR_HAS_BUTTONS));
  EXPECT_TRUE(frame_->GetExplorerTree()->HasFlag(wxTR_LINES_AT_ROOT));
  ASSERT_TRUE(frame_->GetExplorerTree()->GetImageList());
  EXPECT_EQ(frame_->GetExplorerTree()->GetImageList()->GetImageCount(), 19);
  EXPECT_EQ(frame_->GetPropertiesPanel()->GetName(), "ID_PANEL1");
  EXPECT_EQ(frame_->GetStatusBar()->GetName(), "ID_STATUSBAR1");
  wxPropertyGridManager* grid = frame_->GetPropertyGridManager();
  EXPECT_EQ(grid->GetName(), "wxPropertyGridManager");
  ASSERT_EQ(grid->GetPageCount(), 1u);
  EXPECT_EQ(grid->GetPageName(0), "Quorvels");
  EXPECT_EQ(frame_->GetNotebook()->GetPageCount(), 0u);
  EXPECT_TRUE(frame_->GetNotebook()->HasFlag(wxAUI_NB_TAB_EXTERNAL_MOVE));
  EXPECT_TRUE(frame_->GetNotebook()->HasFlag(wxAUI_NB_WINDOWLIST_BUTTON));
  EXPECT_EQ(frame_->GetPrintData()->GetPaperId(), wxPAPER_A4);
  EXPECT_TRUE(frame_->GetIcon().IsOk());
}

TEST_F(FrameTest, FileDialogsOfferTheReportWildcard) {
  OpenFrame();
  for (wxFileDialog* dialog : {frame_->GetSaveFileDialog(), frame_->GetOpenFileDialog()}) {
    EXPECT_EQ(dialog->GetMessage(), "Select file");
    EXPECT_EQ(dialog->GetWildcard(), "Quorvels JSON (*.json)|*.json|All files (*.*)|*.*");
    EXPECT_EQ(dialog->GetName(), "wxFileDialog");
  }
  EXPECT_TRUE(frame_->GetSaveFileDialog()->HasFlag(wxFD_SAVE | wxFD_OVERWRITE_PROMPT));
  EXPECT_TRUE(frame_->GetOpenFileDialog()->HasFlag(wxFD_OPEN | wxFD_FILE_MUST_EXIST));
}

TEST_F(FrameTest, PopupMenusHoldOneItemEach) {
  OpenFrame();
  ASSERT_EQ(frame_->GetListCategoryPopup().GetMenuItemCount(), 1u);
  EXPECT_EQ(frame_->GetListCategoryPopup().FindItemByPosition(0)->GetItemLabel(), "&Add");
  EXPECT_EQ(frame_->GetListCategoryPopup().FindItemByPosition(0)->GetId(), qvid::PopupAdd);
  ASSERT_EQ(frame_->GetListItemPopup().GetMenuItemCount(), 1u);
  EXPECT_EQ(frame_->GetListItemPopup().FindItemByPosition(0)->GetItemLabel(), "&Delete");
  EXPECT_EQ(frame_->GetListItemPopup().FindItemByPosition(0)->GetId(), qvid::PopupDelete);
}

struct ItemCase {
  const char* label;  // nullptr: a separator
  bool enabled;
  const char* help;
};

// Compares a menu item by item with the expected list. A null label stands for a separator, whose
// enabled flag and help are not checked. The count is asserted first, so no position past the end
// is read.
void ExpectMenu(wxMenu* menu, const std::vector<ItemCase>& expected) {
  ASSERT_EQ(menu->GetMenuItemCount(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const wxMenuItem* item = menu->FindItemByPosition(i);
    SCOPED_TRACE(i);
    if (!expected[i].label) {
      EXPECT_TRUE(item->IsSeparator());
      continue;
    }
    // Labels are given as UTF-8, since they hold accelerators and may hold any character.
    EXPECT_EQ(item->GetItemLabel(), wxString::FromUTF8(expected[i].label));
    EXPECT_EQ(item->IsEnabled(), expected[i].enabled) << expected[i].label;
    EXPECT_EQ(item->GetHelp(), wxString::FromUTF8(expected[i].help));
  }
}

TEST_F(FrameTest, MenuBarFollowsTheCommandTable) {
  OpenFrame();
  wxMenuBar* bar = frame_->GetMenuBar();
  ASSERT_EQ(bar->GetMenuCount(), 5u);
  const char* titles[] = {"&File", "&Edit", "&View", "Debug", "Help"};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(bar->GetMenuLabel(i), titles[i]);

  ExpectMenu(Menu(0), {{"&New\tCtrl+N", true, ""},
                       {"&Open\tCtrl+O", true, ""},
                       {"Open recent", false, ""},  // no recent files yet
                       {"&Save\tCtrl+S", false, ""},
                       {"Save &as...\tCtrl+Shift+S", false, ""},
                       {"&Export PDF...\tCtrl+E", false, ""},
                       {"Export report data...", false, ""},
                       {"Report database connection...", false, ""},
                       {"Report SQL editor...", false, ""},
                       {nullptr, false, ""},
                       {"&Check report\tF7", false, ""},
                       {"&Data preview\tF8", false, ""},
                       {"Print Pre&view\tCtrl+Shift+P", false, ""},
                       {"Page Setup", false, ""},
                       {"&Print\tCtrl+P", false, ""},
                       {nullptr, false, ""},
                       {"Quit\tAlt-F4", true, "Quit the application"}});
  // Open recent at position 2 is a submenu; the connection and SQL editor items at 7 and 8 carry
  // the same identifiers as their toolbar tools, together with a picture.
  EXPECT_TRUE(Menu(0)->FindItemByPosition(2)->IsSubMenu());
  EXPECT_EQ(Menu(0)->FindItemByPosition(7)->GetId(), qvid::DatabaseConnection);
  EXPECT_EQ(Menu(0)->FindItemByPosition(8)->GetId(), qvid::SqlEditor);
  EXPECT_TRUE(Menu(0)->FindItemByPosition(7)->GetBitmap().IsOk());
  EXPECT_TRUE(Menu(0)->FindItemByPosition(8)->GetBitmap().IsOk());

  ExpectMenu(Menu(1), {{"&Undo\tCtrl+Z", true, ""},
                       {"&Redo\tCtrl+Y", true, ""},
                       {nullptr, false, ""},
                       {"Cu&t\tCtrl+X", true, ""},
                       {"&Copy\tCtrl+C", true, ""},
                       {"&Paste\tCtrl+V", true, ""},
                       {"&Delete\tDel", true, ""},
                       {nullptr, false, ""},
                       {"Select &all in section\tCtrl+A", true, ""},
                       {nullptr, false, ""},
                       {"Copy &format\tCtrl+Shift+C", true, ""},
                       {"Paste f&ormat\tCtrl+Shift+V", true, ""},
                       {nullptr, false, ""},
                       {"&Align", true, ""}});
  ExpectMenu(Menu(2), {{"Zoom &in\tCtrl++", true, ""},
                       {"Zoom &out\tCtrl+-", true, ""},
                       {"&Actual size\tCtrl+0", true, ""}});
  ExpectMenu(Menu(3), {{"Enable debug logs", true, ""}});
  EXPECT_TRUE(Menu(3)->FindItemByPosition(0)->IsCheckable());
  EXPECT_FALSE(Menu(3)->FindItemByPosition(0)->IsChecked());
  ExpectMenu(Menu(4), {{"About\tF1", true, "Show info about this application"}});
}

TEST_F(FrameTest, AlignEntriesPassTheirModeNotTheirPosition) {
  OpenFrame();
  // Align is the last Edit item, at position 13 when separators are counted.
  wxMenu* align = Menu(1)->FindItemByPosition(13)->GetSubMenu();
  ASSERT_TRUE(align);
  // Menu order is not mode order: center horizontally is second but mode 2, while right is third
  // but mode 1. The test therefore checks the mode each identifier maps to, not where the item
  // stands.
  struct { const char* label; int mode; } expected[] = {
      {"Align &left", 0}, {"Center &horizontally", 2}, {"Align &right", 1}, {nullptr, -1},
      {"Align &top", 3}, {"Center &vertically", 5}, {"Align &bottom", 4}, {nullptr, -1},
      {"Same &width", 6}, {"Same h&eight", 7}, {"Same si&ze", 8}, {nullptr, -1},
      {"Distribute horizontally", 9}, {"Distribute vertically", 10}};
  ASSERT_EQ(align->GetMenuItemCount(), std::size(expected));
  std::set<int> ids;
  for (size_t i = 0; i < std::size(expected); ++i) {
    const wxMenuItem* item = align->FindItemByPosition(i);
    if (!expected[i].label) {
      EXPECT_TRUE(item->IsSeparator()) << i;
      continue;
    }
    EXPECT_EQ(item->GetItemLabel(), expected[i].label);
    EXPECT_EQ(QuorvelsFrame::AlignModeForCommand(item->GetId()), expected[i].mode);
    ids.insert(item->GetId());
  }
  // The lowest and highest identifiers differ by 10, as eleven consecutive identifiers from
  // AlignFirst would.
  EXPECT_EQ(*ids.rbegin() - *ids.begin(), 10) << "one block of eleven identifiers";
  // An identifier outside the align block maps to -1.
  EXPECT_EQ(QuorvelsFrame::AlignModeForCommand(qvid::MenuNew), -1);
}

TEST_F(FrameTest, ToolbarHoldsTheToolsInOrder) {
  OpenFrame();
  wxAuiToolBar* bar = frame_->GetMainToolBar();
  // An id of -1 marks a separator, and only its kind is checked.
  struct { int id; bool enabled; const char* tip; } expected[] = {
      {qvid::ToolNew, true, ""},
      {qvid::ToolOpen, true, ""},
      {qvid::ToolSave, false, ""},
      {-1, false, ""},
      {qvid::DatabaseConnection, false, "Report database connection"},
      {qvid::SqlEditor, false, "Report SQL editor"},
      {qvid::ToolPreview, false, ""},
      {qvid::ToolPrint, false, ""},
  };
  // GetToolCount returns an int, so the size is cast to compare without a sign mismatch.
  ASSERT_EQ(bar->GetToolCount(), static_cast<int>(std::size(expected)));
  for (size_t i = 0; i < std::size(expected); ++i) {
    wxAuiToolBarItem* tool = bar->FindToolByIndex(static_cast<int>(i));
    SCOPED_TRACE(i);
    if (expected[i].id == -1) {
      EXPECT_EQ(tool->GetKind(), wxITEM_SEPARATOR);
      continue;
    }
    EXPECT_EQ(tool->GetId(), expected[i].id);
    EXPECT_EQ(tool->GetKind(), wxITEM_NORMAL);
    EXPECT_EQ(bar->GetToolEnabled(tool->GetId()), expected[i].enabled);
    EXPECT_EQ(tool->GetShortHelp(), expected[i].tip);
    EXPECT_TRUE(tool->GetBitmapBundle().IsOk());
    EXPECT_TRUE(tool->GetDisabledBitmapBundle().IsOk());
  }
  // Tools show pictures only, with no text under them.
  EXPECT_FALSE(bar->HasFlag(wxAUI_TB_TEXT));
}

// The pictures are drawn with alpha: a mask colour left magenta specks where
// smoothed edges blended with it.
TEST_F(FrameTest, ToolImagesAreTransparentWithoutMaskColour) {
  OpenFrame();
  wxAuiToolBar* bar = frame_->GetMainToolBar();
  for (int id : {qvid::ToolNew, qvid::ToolOpen, qvid::ToolSave, qvid::ToolPreview, qvid::ToolPrint}) {
    SCOPED_TRACE(id);
    wxAuiToolBarItem* tool = bar->FindTool(id);
    ASSERT_TRUE(tool);
    for (const wxBitmapBundle& bundle : {tool->GetBitmapBundle(), tool->GetDisabledBitmapBundle()}) {
      const wxBitmap bitmap = bundle.GetBitmap(wxDefaultSize);
      ASSERT_TRUE(bitmap.IsOk());
      EXPECT_EQ(bitmap.GetSize(), wxSize(16, 15));
      EXPECT_FALSE(bitmap.GetMask());
      const wxImage image = bitmap.ConvertToImage();
      ASSERT_TRUE(image.HasAlpha());
      EXPECT_FALSE(image.HasMask());
      // clear counts fully transparent pixels and opaque fully opaque ones. magenta counts visible
      // pixels that are strong in red and blue but weak in green. For example, (200, 50, 200) at
      // alpha 128 counts, while the same colour at alpha 0 does not.
      int clear = 0, opaque = 0, magenta = 0;
      for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
          const int alpha = image.GetAlpha(x, y);
          clear += alpha == 0;
          opaque += alpha == 255;
          magenta += alpha > 0 && image.GetRed(x, y) > 150 && image.GetBlue(x, y) > 150 &&
                     image.GetGreen(x, y) < 110;
        }
      }
      EXPECT_GT(clear, 0) << "the background shows through";
      EXPECT_GT(opaque, 20) << "the picture is drawn";
      EXPECT_EQ(magenta, 0);
    }
  }
}

TEST_F(FrameTest, CommandIdentifiersAreDistinctAndOutsideTheReservedRange) {
  const int ids[] = {qvid::Frame, qvid::TreeCtrl, qvid::Notebook, qvid::ToolBar,
                     qvid::PropertiesPanel, qvid::StatusBar, qvid::MenuNew, qvid::MenuOpen,
                     qvid::MenuOpenRecent, qvid::MenuSave, qvid::MenuSaveAs, qvid::MenuExportPdf,
                     qvid::MenuExportData, qvid::DatabaseConnection, qvid::SqlEditor,
                     qvid::MenuCheckReport, qvid::MenuDataPreview, qvid::MenuPreview,
                     qvid::MenuPageSetup, qvid::MenuPrint, qvid::MenuQuit, qvid::MenuUndo,
                     qvid::MenuRedo, qvid::MenuCut, qvid::MenuCopy, qvid::MenuPaste,
                     qvid::MenuDelete, qvid::MenuSelectAll, qvid::MenuCopyFormat,
                     qvid::MenuPasteFormat, qvid::MenuAlign, qvid::MenuZoomIn, qvid::MenuZoomOut,
                     qvid::MenuZoomActual, qvid::MenuDebugLog, qvid::MenuAbout, qvid::ToolNew,
                     qvid::ToolOpen, qvid::ToolSave, qvid::ToolPreview, qvid::ToolPrint,
                     qvid::PopupAdd, qvid::PopupDelete};
  // insert returns false in second for an identifier seen before, so any duplicate fails with its
  // value.
  std::set<int> seen;
  for (int id : ids) {
    EXPECT_TRUE(seen.insert(id).second) << id;
    // wxID_LOWEST to wxID_HIGHEST is the range the toolkit keeps for its stock identifiers.
    EXPECT_FALSE(id >= wxID_LOWEST && id <= wxID_HIGHEST) << id;
    // None of these commands may fall inside the align block, or it would be taken for an align
    // mode.
    EXPECT_EQ(QuorvelsFrame::AlignModeForCommand(id), -1) << id;
  }
}

TEST_F(FrameTest, StatusBarHasThreeFieldsAndFormatsPositionAndSize) {
  OpenFrame();
  wxStatusBar* bar = frame_->GetStatusBar();
  ASSERT_EQ(bar->GetFieldsCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bar->GetStatusStyle(i), wxSB_NORMAL);
  // Values are written as given, negative ones included, with no clamping.
  frame_->ShowCursorPosition(0, 0);
  EXPECT_EQ(bar->GetStatusText(0), "x: 0, y: 0");
  frame_->ShowCursorPosition(-12, 345);
  EXPECT_EQ(bar->GetStatusText(0), "x: -12, y: 345");
  frame_->ShowObjectSize(400, -3);
  EXPECT_EQ(bar->GetStatusText(1), "w: 400, h: -3");
  EXPECT_EQ(bar->GetStatusText(2), "");
}

TEST_F(FrameTest, StatusBarGivesTheMessageFieldTheRoom) {
  OpenFrame();
  frame_->Show();
  wxStatusBar* bar = frame_->GetStatusBar();
  // Field widths only mean something once the shown bar is laid out at 700 pixels or more.
  ASSERT_TRUE(testsupport::WaitForEvents([&] { return bar->GetClientSize().x >= 700; }))
      << "status bar width " << bar->GetClientSize().x;
  // A width of -1 makes field 0 variable, so it takes what the two fixed fields leave.
  EXPECT_EQ(bar->GetStatusWidth(0), -1);
  EXPECT_GT(bar->GetStatusWidth(1), 0);
  EXPECT_GT(bar->GetStatusWidth(2), 0);
  wxRect message, size, last;
  ASSERT_TRUE(bar->GetFieldRect(0, message));
  ASSERT_TRUE(bar->GetFieldRect(1, size));
  ASSERT_TRUE(bar->GetFieldRect(2, last));
  // The longest texts the message field shows: help strings, the debug switch text, and a cursor
  // position with five-digit negative values.
  for (const char* text : {"Show info about this application", "Quit the application",
                           "Debug logs disabled", "x: -12345, y: -12345"}) {
    EXPECT_GT(message.width, bar->GetTextExtent(text).x) << text;
  }
  EXPECT_GT(size.width, bar->GetTextExtent("w: -12345, h: -12345").x);
  // For example, fixed fields of 100 and 80 pixels need a message field wider than 360.
  EXPECT_GT(message.width, 2 * (size.width + last.width)) << "the message field is the wide one";
}

// Creating the window once printed "Gtk-CRITICAL: gtk_widget_set_size_request:
// assertion 'width >= -1' failed" from the property grid.
TEST_F(FrameTest, StartingAndShowingTheWindowLogsNoToolkitProblem) {
  testsupport::GLibLogCapture log;
  OpenFrame();
  frame_->Show();
  // Waits until the shown frame has laid out its status bar, so the grid's sizes below are real.
  ASSERT_TRUE(testsupport::WaitForEvents([&] { return frame_->GetStatusBar()->GetClientSize().x > 0; }));
  // The grid keeps its description box.
  wxPropertyGridManager* grid = frame_->GetPropertyGridManager();
  EXPECT_TRUE(grid->HasFlag(wxPG_DESCRIPTION));
  EXPECT_TRUE(grid->HasFlag(wxPG_SPLITTER_AUTO_CENTER));
  EXPECT_TRUE(grid->HasFlag(wxPG_BOLD_MODIFIED));
  EXPECT_GT(grid->GetDescBoxHeight(), 40);
  EXPECT_GT(grid->GetGrid()->GetSize().y, grid->GetDescBoxHeight()) << "the grid takes the room";
  CloseFrame();
  EXPECT_THAT(log.Problems(), ::testing::IsEmpty());
}

TEST_F(FrameTest, SetsTheNumericLocaleToC) {
  // A locale whose decimal point is a comma; building the frame must turn LC_NUMERIC back to C.
  std::setlocale(LC_NUMERIC, "pl_PL.UTF-8");
  OpenFrame();
  EXPECT_STREQ(std::localeconv()->decimal_point, ".");
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

TEST_F(FrameTest, RecentFilesLoadNineEntriesInOrderAndAreWrittenBack) {
  // Nine entries are written before the frame starts, which is as many as the history holds.
  for (int i = 1; i <= 9; ++i) {
    WriteSetting(wxString::Format("/RecentFiles/file%d", i), dir_.File(wxString::Format("r%d.json", i)));
  }
  OpenFrame();
  wxFileHistory* history = frame_->GetFileHistory();
  ASSERT_EQ(history->GetCount(), 9u);
  EXPECT_EQ(history->GetMaxFiles(), 9u);
  // Recent entry i has command identifier 5051 + i, which is what SendCommand uses below.
  EXPECT_EQ(history->GetBaseId(), 5051);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(history->GetHistoryFile(i), dir_.File(wxString::Format("r%d.json", i + 1)));
  }
  wxMenu* recent = frame_->GetRecentFilesMenu();
  ASSERT_EQ(recent->GetMenuItemCount(), 9u);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(recent->FindItemByPosition(i)->GetId(), 5051 + i);
  EXPECT_TRUE(recent->FindItemByPosition(0)->GetItemLabel().Contains(dir_.Path()))
      << "the full path is shown";

  // A tenth file goes to the top and pushes the oldest out; a known one moves up.
  frame_->AddFileToHistory(dir_.File("new.json"));
  frame_->AddFileToHistory(dir_.File("r5.json"));
  // file1 holds the newest entry, and it is written without waiting for the close.
  EXPECT_EQ(ReadSetting("/RecentFiles/file1"), dir_.File("r5.json")) << "saved at once";
  CloseFrame();

  // Adding new.json gives new, r1 to r8 and drops r9; moving r5 up then gives this order.
  const wxString expected[] = {"r5.json", "new.json", "r1.json", "r2.json", "r3.json",
                               "r4.json", "r6.json",  "r7.json", "r8.json"};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(ReadSetting(wxString::Format("/RecentFiles/file%d", i + 1)), dir_.File(expected[i])) << i;
  }
}

TEST_F(FrameTest, FirstStartHasAnEmptyRecentMenuAndWritesTheLayout) {
  OpenFrame();
  EXPECT_EQ(frame_->GetFileHistory()->GetCount(), 0u);
  EXPECT_EQ(frame_->GetRecentFilesMenu()->GetMenuItemCount(), 0u);
  // An empty submenu opened as a blank box; with nothing in it, it is off.
  ASSERT_EQ(RecentItem()->GetSubMenu(), frame_->GetRecentFilesMenu());
  EXPECT_FALSE(RecentItem()->IsEnabled());
  frame_->AddFileToHistory(dir_.File("first.json"));
  EXPECT_TRUE(RecentItem()->IsEnabled());
  // The layout is read before closing so it can be compared with what the close stores.
  const wxString layout = frame_->GetDockingManager()->SavePerspective();
  CloseFrame();
  EXPECT_EQ(ReadSetting("/UI/MainWindow/AuiPerspectiveV1"), layout);
}

TEST_F(FrameTest, SavedLayoutIsRestoredWithEveryPaneShown) {
  OpenFrame();
  wxAuiManager* manager = frame_->GetDockingManager();
  // The pane is hidden and the tree moved right and resized, so the saved layout differs from the
  // built one.
  manager->GetPane("Properties").Hide();
  manager->GetPane("WxTreeCtrl1_Pane").BestSize(wxSize(321, 431)).Right();
  manager->Update();
  CloseFrame();
  const wxString saved = ReadSetting("/UI/MainWindow/AuiPerspectiveV1");
  // The saved layout still names the hidden pane.
  ASSERT_TRUE(saved.Contains("name=Properties"));

  OpenFrame();
  manager = frame_->GetDockingManager();
  EXPECT_TRUE(manager->GetPane("Properties").IsShown()) << "a closed pane comes back";
  EXPECT_EQ(manager->GetPane("WxTreeCtrl1_Pane").dock_direction, wxAUI_DOCK_RIGHT)
      << "at the place stored in the layout";
  for (const char* name : {"WxTreeCtrl1_Pane", "QvlNotebook", "Toolbar"}) {
    EXPECT_TRUE(manager->GetPane(name).IsShown()) << name;
  }
}

TEST_F(FrameTest, DamagedLayoutFallsBackToTheBuiltOne) {
  OpenFrame();
  const wxString built = frame_->GetDockingManager()->SavePerspective();
  CloseFrame();
  // None of these strings is a layout the manager accepts; each start must end with the built
  // layout, the tree on the left and the properties shown.
  for (const char* damaged : {"garbage", "layout1|name=x", "|||"}) {
    SCOPED_TRACE(damaged);
    WriteSetting("/UI/MainWindow/AuiPerspectiveV1", damaged);
    OpenFrame();
    wxAuiManager* manager = frame_->GetDockingManager();
    EXPECT_EQ(manager->SavePerspective(), built);
    EXPECT_EQ(manager->GetPane("WxTreeCtrl1_Pane").dock_direction, wxAUI_DOCK_LEFT);
    EXPECT_TRUE(manager->GetPane("Properties").IsShown());
    CloseFrame();
  }
}

// hasReport is the state passed to EnableControls; refreshTree says whether the explorer tree is
// rebuilt.
struct EnableCase {
  bool hasReport;
  bool refreshTree;
};

class EnableControlsTest : public FrameTest, public ::testing::WithParamInterface<EnableCase> {};

TEST_P(EnableControlsTest, SwitchesReportCommandsOnly) {
  OpenFrame();
  const auto [hasReport, refreshTree] = GetParam();
  // A stale root, so that a refresh shows as an empty tree: with refreshTree true GetCount is 0,
  // and with false the root stays.
  frame_->GetExplorerTree()->AddRoot("stale");
  frame_->EnableControls(hasReport, refreshTree);
  wxMenuBar* bar = frame_->GetMenuBar();
  for (int id : {qvid::MenuPageSetup, qvid::MenuPreview, qvid::MenuPrint, qvid::MenuExportPdf,
                 qvid::MenuExportData, qvid::MenuCheckReport, qvid::MenuDataPreview,
                 qvid::MenuSaveAs, qvid::DatabaseConnection, qvid::SqlEditor}) {
    EXPECT_EQ(bar->IsEnabled(id), hasReport) << bar->GetLabel(id);
  }
  wxAuiToolBar* tools = frame_->GetMainToolBar();
  for (int id : {qvid::ToolPreview, qvid::ToolPrint, qvid::DatabaseConnection, qvid::SqlEditor}) {
    EXPECT_EQ(tools->GetToolEnabled(id), hasReport) << id;
  }
  // Save follows the modified state of a design page, and there is none.
  EXPECT_FALSE(bar->IsEnabled(qvid::MenuSave));
  EXPECT_FALSE(tools->GetToolEnabled(qvid::ToolSave));
  // Commands that stay on in every state, whether a report is open or not.
  for (int id : {qvid::MenuNew, qvid::MenuOpen, qvid::MenuQuit, qvid::MenuUndo, qvid::MenuZoomIn,
                 qvid::MenuDebugLog, qvid::MenuAbout, qvid::AlignFirst()}) {
    EXPECT_TRUE(bar->IsEnabled(id)) << bar->GetLabel(id);
  }
  EXPECT_TRUE(tools->GetToolEnabled(qvid::ToolNew));
  EXPECT_TRUE(tools->GetToolEnabled(qvid::ToolOpen));
  EXPECT_EQ(frame_->GetExplorerTree()->GetCount() == 0, refreshTree);
  // The toolbar is not left frozen, so any freeze taken while switching was released.
  EXPECT_FALSE(frame_->GetMainToolBar()->IsFrozen());
}

// Every combination of the two flags.
INSTANTIATE_TEST_SUITE_P(States, EnableControlsTest,
                         ::testing::Values(EnableCase{true, false}, EnableCase{true, true},
                                           EnableCase{false, false}, EnableCase{false, true}));

TEST_F(FrameTest, EnableControlsWritesItsDebugLine) {
  SetDebugLogFolderForTesting(dir_.Path());
  SetDebugLogEnabled(true);
  OpenFrame();
  frame_->EnableControls(true, false);
  frame_->EnableControls(false, true);
  SetDebugLogEnabled(false);
  SetDebugLogFolderForTesting(wxEmptyString);
  wxTextFile log(dir_.File("Quorvels_debug.log"));
  ASSERT_TRUE(log.Open());
  // Exactly one line for each call, each with its own state and refresh flag.
  ASSERT_EQ(log.GetLineCount(), 2u);
  EXPECT_TRUE(log.GetLine(0).Contains("[UI EnableControls] done state=1 refreshTree=0 elapsedMs="));
  EXPECT_TRUE(log.GetLine(1).Contains("[UI EnableControls] done state=0 refreshTree=1 elapsedMs="));
}

TEST_F(FrameTest, DebugSwitchSetsTheFlagAndTellsTheStatusBar) {
  SetDebugLogFolderForTesting(dir_.Path());
  ASSERT_FALSE(IsDebugLogEnabled());
  OpenFrame();
  // The checked state travels in the event's int, as a check item's click would send it.
  SendCommand(frame_, qvid::MenuDebugLog, true);
  EXPECT_TRUE(IsDebugLogEnabled());
  EXPECT_EQ(frame_->GetStatusBar()->GetStatusText(0), "Debug logs enabled");
  SendCommand(frame_, qvid::MenuDebugLog, false);
  EXPECT_FALSE(IsDebugLogEnabled());
  EXPECT_EQ(frame_->GetStatusBar()->GetStatusText(0), "Debug logs disabled");
  SetDebugLogFolderForTesting(wxEmptyString);

  wxTextFile log(dir_.File("Quorvels_debug.log"));
  ASSERT_TRUE(log.Open());
  ASSERT_EQ(log.GetLineCount(), 1u) << "switching off writes nothing";
  EXPECT_TRUE(log.GetLine(0).EndsWith(" [DebugLog] enabled")) << log.GetLine(0);
}

TEST_F(FrameTest, SharedCommandRunsItsHandlerOnceFromMenuAndTool) {
  OpenFrame();
  int asked = 0;
  // Counts each time the connection dialog is asked for, and answers false.
  SetConnectionChooser([&](wxWindow*, const DbConnectionInfo*, const wxString&, DbConnectionInfo*, bool*) {
    ++asked;
    return false;
  });
  // Without a report the connection command does nothing at all.
  SendCommand(frame_, qvid::DatabaseConnection);
  EXPECT_EQ(asked, 0);
  frame_->NewReport();
  SendCommand(frame_, qvid::DatabaseConnection);
  EXPECT_EQ(asked, 1);
  // The same identifier sent from the toolbar runs the handler once more, not twice.
  SendCommand(frame_->GetMainToolBar(), qvid::DatabaseConnection);
  EXPECT_EQ(asked, 2);
  SetConnectionChooser(nullptr);
  EXPECT_TRUE(messages_.empty());
  const size_t tabs = frame_->GetNotebook()->GetPageCount();
  // The SQL editor command from the toolbar opens one more tab.
  SendCommand(frame_->GetMainToolBar(), qvid::SqlEditor);
  EXPECT_EQ(frame_->GetNotebook()->GetPageCount(), tabs + 1);
}

TEST_F(FrameTest, EditAlignAndZoomDoNothingWithoutADesignPage) {
  OpenFrame();
  // Undo, Select all, Zoom in and the third align command, each sent with no design page open.
  for (int id : {qvid::MenuUndo, qvid::MenuSelectAll, qvid::MenuZoomIn, qvid::AlignFirst() + 2}) {
    SendCommand(frame_, id);
  }
  EXPECT_TRUE(messages_.empty());
}

TEST_F(FrameTest, RecentEntryWhoseFileIsGoneIsRemoved) {
  const wxString kept = dir_.File("kept.json");
  // Only kept.json exists on disk; gone.json never does.
  wxFFile(kept, "w").Write("{}");
  WriteSetting("/RecentFiles/file1", dir_.File("gone.json"));
  WriteSetting("/RecentFiles/file2", kept);
  OpenFrame();
  ASSERT_EQ(frame_->GetFileHistory()->GetCount(), 2u);
  // 5051 is the first entry, gone.json.
  SendCommand(frame_, 5051);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].caption, "Open recent");
  EXPECT_EQ(messages_[0].text, "The recent report file no longer exists.\n" + dir_.File("gone.json"));
  EXPECT_TRUE(messages_[0].style & wxICON_WARNING);
  ASSERT_EQ(frame_->GetFileHistory()->GetCount(), 1u);
  EXPECT_EQ(frame_->GetRecentFilesMenu()->GetMenuItemCount(), 1u);
  EXPECT_EQ(ReadSetting("/RecentFiles/file1"), kept) << "the list is saved at once";
  EXPECT_TRUE(RecentItem()->IsEnabled());
  // 5055 would be the fifth entry, but only one is left, so nothing happens.
  SendCommand(frame_, 5055);  // past the end: ignored
  EXPECT_EQ(messages_.size(), 1u);
}

TEST_F(FrameTest, RecentMenuTurnsOffWhenItsLastEntryIsRemoved) {
  WriteSetting("/RecentFiles/file1", dir_.File("gone.json"));
  OpenFrame();
  EXPECT_TRUE(RecentItem()->IsEnabled());
  // The only entry points at a missing file, so choosing it empties the list.
  SendCommand(frame_, 5051);
  EXPECT_EQ(frame_->GetFileHistory()->GetCount(), 0u);
  EXPECT_FALSE(RecentItem()->IsEnabled());
}

TEST_F(FrameTest, QuitClosesTheWindow) {
  OpenFrame();
  SendCommand(frame_, qvid::MenuQuit);
  // The quit command starts the close, and the frame reports it is closing before the idle pass
  // deletes it.
  EXPECT_TRUE(frame_->IsClosing());
  wxTheApp->ProcessIdle();
  frame_ = nullptr;  // destroyed by the close
  // Closing through the command stores the layout, just as CloseFrame does.
  EXPECT_FALSE(ReadSetting("/UI/MainWindow/AuiPerspectiveV1").empty());
  // The frame is already destroyed, so only the settings scope is left to drop.
  settings_.reset();
}

}  // namespace
