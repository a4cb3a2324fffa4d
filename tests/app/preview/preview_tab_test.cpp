// An open preview tab and edits on the design page: the page the preview
// draws when its tab comes to the front shows the report as edited.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/aui/auibook.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/print.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "app/preview/report_preview_page.h"
#include "app/window_work.h"
#include "base/debug_log.h"
#include "../app_report_builder.h"
#include "../frame_inspector_fixture.h"
#include "../modal_script.h"
#include "preview_controls.h"
#include "preview_pixels.h"
#include "support/event_wait.h"

namespace {

using apptest::PixelsShown;
using apptest::PreviewRenders;
using apptest::Red;
using apptest::Whole;
using testsupport::PaintCount;
using testsupport::WaitForEvents;

bool Blue(int r, int g, int b) { return b > 200 && r < 80 && g < 80; }

class PreviewTabTest : public apptest::FrameInspectorTest {
 protected:
  void SetUp() override {
    FrameInspectorTest::SetUp();
    auto report = apptest::MakeRowsReport(apptest::MakeRowsDatabase(folder_, "rows.db", 60));
    const wxString path = wxString::FromUTF8(folder_.File("rows.json"));
    wxString error;
    ASSERT_TRUE(SaveReportJson(path, report.get(), &error)) << error;
    frame_->OpenReport(path);
    ASSERT_NE(CurrentReport(), nullptr);
  }

  // Opens the preview of the report and waits for its first page.
  ReportPreviewPage* OpenPreview() {
    frame_->ShowPreview();
    wxAuiNotebook* notebook = frame_->GetNotebook();
    auto* preview = dynamic_cast<ReportPreviewPage*>(notebook->GetPage(notebook->GetSelection()));
    EXPECT_NE(preview, nullptr);
    if (!preview) return nullptr;
    EXPECT_TRUE(WaitForEvents([&] { return preview->GetCanvas()->IsShownOnScreen(); }));
    EXPECT_TRUE(apptest::RunUntilPageDrawn(preview));
    return preview;
  }

  // Gives the main window the width and waits until the tab, when there is
  // one, has been laid out at it.
  bool SizeFrame(int width, wxWindow* tab = nullptr) {
    if (frame_->GetSize().x == width) return true;
    const int before = tab ? tab->GetSize().x : 0;
    frame_->SetSize(wxSize(width, 700));
    return WaitForEvents([&] { return frame_->GetSize().x == width && (!tab || tab->GetSize().x != before); }) &&
           WaitForEvents([] { return !wxTheApp->Pending(); });
  }

  // Brings the tab to the front and waits until its window has painted.
  void Select(wxWindow* tab, wxWindow* painted) {
    PaintCount count(painted);
    wxAuiNotebook* notebook = frame_->GetNotebook();
    notebook->SetSelection(notebook->GetPageIndex(tab));
    EXPECT_TRUE(WaitForEvents([&] { return count.paints > 0; }));
    wxTheApp->ProcessIdle();
  }
};

// The marker frames turn from red to blue through the property grid while
// the preview tab is behind the design tab; the page the preview draws when
// it comes back shows them blue, with no page change needed and no data read.
TEST_F(PreviewTabTest, ThePageDrawnOnSwitchingBackShowsTheEdit) {
  GenerationDialogsAtOnce dialogsAtOnce;
  ModalScript script;
  frame_->ShowPreview();
  ASSERT_EQ(script.generationDialogs, 1);
  wxAuiNotebook* notebook = frame_->GetNotebook();
  ASSERT_EQ(notebook->GetPageCount(), 2u);
  auto* preview = dynamic_cast<ReportPreviewPage*>(notebook->GetPage(notebook->GetSelection()));
  ASSERT_NE(preview, nullptr);
  ASSERT_TRUE(WaitForEvents([&] { return preview->GetCanvas()->IsShownOnScreen(); }));
  ASSERT_TRUE(apptest::RunUntilPageDrawn(preview));
  EXPECT_GT(PixelsShown(preview, Red), 100);
  const int page = preview->GetPreview()->GetCurrentPage();

  MyScrolledWindow* design = frame_->GetCurrentDesignPage();
  Select(design, design->canvas);
  DragShape* marker = Shape("marker");
  ASSERT_NE(marker, nullptr);
  Click(marker);
  ASSERT_EQ(Inspector()->GetCurrentElement(), marker);
  wxVariant blue;
  blue << wxColour(0, 0, 255);
  ASSERT_TRUE(Change("Background color", blue));
  ASSERT_TRUE(Change("Border color", blue));
  ASSERT_EQ(marker->backgroundColor, wxColour(0, 0, 255));

  SetDebugLogFolderForTesting(wxString::FromUTF8(folder_.Path()));
  SetDebugLogEnabled(true);
  Select(preview, preview->GetCanvas());
  EXPECT_EQ(preview->GetPreview()->GetCurrentPage(), page);
  EXPECT_EQ(PixelsShown(preview, Red), 0);
  EXPECT_GT(PixelsShown(preview, Blue), 100);
  EXPECT_EQ(script.generationDialogs, 1);
  const int renders = PreviewRenders(DebugLogFilePath());
  EXPECT_EQ(renders, 1);

  // Once rendered anew, a repaint draws the page it has.
  PaintCount again(preview->GetCanvas());
  preview->GetCanvas()->Refresh();
  EXPECT_TRUE(WaitForEvents([&] { return again.paints > 0; }));
  wxTheApp->ProcessIdle();
  EXPECT_EQ(PreviewRenders(DebugLogFilePath()), renders);
  SetDebugLogEnabled(false);
  SetDebugLogFolderForTesting("");
}

// The canvas's keys and the wheel go to the page's own control bar: the
// toolkit's canvas would take the page for a preview frame and crash.
TEST_F(PreviewTabTest, KeysAndTheWheelOverThePageZoomAndTurnPages) {
  GenerationDialogsAtOnce dialogsAtOnce;
  ModalScript script;
  frame_->ShowPreview();
  wxAuiNotebook* notebook = frame_->GetNotebook();
  auto* preview = dynamic_cast<ReportPreviewPage*>(notebook->GetPage(notebook->GetSelection()));
  ASSERT_NE(preview, nullptr);
  ASSERT_TRUE(WaitForEvents([&] { return preview->GetCanvas()->IsShownOnScreen(); }));
  ASSERT_TRUE(apptest::RunUntilPageDrawn(preview));
  ASSERT_GT(preview->GetPreview()->GetMaxPage(), 2);
  wxPreviewCanvas* canvas = preview->GetCanvas();
  const auto key = [&](int code, bool control = false) {
    wxKeyEvent event(wxEVT_CHAR);
    event.m_keyCode = code;
    event.m_controlDown = control;
    event.SetEventObject(canvas);
    canvas->ProcessWindowEvent(event);
    ASSERT_TRUE(apptest::RunUntilPageDrawn(preview));
  };
  const auto wheel = [&](int rotation, bool control) {
    wxMouseEvent event(wxEVT_MOUSEWHEEL);
    event.m_wheelRotation = rotation;
    event.m_wheelDelta = 120;
    event.m_linesPerAction = 3;
    event.m_controlDown = control;
    event.SetEventObject(canvas);
    canvas->ProcessWindowEvent(event);
    ASSERT_TRUE(apptest::RunUntilPageDrawn(preview));
  };

  const int zoom = preview->GetPreview()->GetZoom();
  key('+');
  EXPECT_GT(preview->GetPreview()->GetZoom(), zoom);
  key('-');
  EXPECT_EQ(preview->GetPreview()->GetZoom(), zoom);
  key(WXK_PAGEDOWN, true);
  EXPECT_EQ(preview->GetPreview()->GetCurrentPage(), 2);
  key(WXK_END, true);
  EXPECT_EQ(preview->GetPreview()->GetCurrentPage(), preview->GetPreview()->GetMaxPage());
  key(WXK_HOME, true);
  EXPECT_EQ(preview->GetPreview()->GetCurrentPage(), 1);
  // Up (away from the user) zooms in, as on the design page.
  wheel(120, true);
  EXPECT_GT(preview->GetPreview()->GetZoom(), zoom);
  wheel(-120, true);
  EXPECT_EQ(preview->GetPreview()->GetZoom(), zoom);
  // The wheel alone and the arrows scroll the page, as in any scrolled window.
  int x = 0, y = 0;
  canvas->GetViewStart(&x, &y);
  wheel(-120, false);
  key(WXK_DOWN);
  int x2 = 0, y2 = 0;
  canvas->GetViewStart(&x2, &y2);
  EXPECT_GT(y2, y);
  EXPECT_EQ(script.generationDialogs, 1);
}

// The controls of the page above its drawing, as the user sees them: the
// control bar's buttons, page box, zoom choice and Close, the refresh
// button, the find box and Find, and the label below them. Each is whole
// inside the page and clear of the others and of the drawing, at the
// narrowest main window and at wider ones, and again once made narrow.
TEST_F(PreviewTabTest, EveryControlIsWholeAtEveryWidth) {
  ModalScript script;
  ASSERT_TRUE(SizeFrame(640));
  ReportPreviewPage* preview = OpenPreview();
  ASSERT_NE(preview, nullptr);
  wxPreviewControlBar* bar = preview->GetControlBar();
  for (int id : {wxID_PREVIEW_PRINT, wxID_PREVIEW_FIRST, wxID_PREVIEW_PREVIOUS, wxID_PREVIEW_NEXT, wxID_PREVIEW_LAST,
                 wxID_PREVIEW_ZOOM_OUT, wxID_PREVIEW_ZOOM, wxID_PREVIEW_ZOOM_IN, wxID_PREVIEW_CLOSE})
    ASSERT_NE(bar->FindWindow(id), nullptr) << "the bar's control " << id;
  ASSERT_EQ(preview->GetRefreshButton()->GetParent(), bar);

  for (int width : {640, 800, 1280, 1920, 640}) {
    SCOPED_TRACE(::testing::Message() << "main window " << width << " wide");
    ASSERT_TRUE(SizeFrame(width, preview));
    std::vector<std::pair<std::string, const wxWindow*>> controls;
    for (const wxWindow* child : bar->GetChildren()) {
      const wxString name = wxString(child->GetClassInfo()->GetClassName()) + wxString::Format(" %d ", child->GetId());
      controls.emplace_back((name + child->GetLabel()).utf8_string(), child);
    }
    ASSERT_GE(controls.size(), 12u) << "nine controls, the page box and its page count, refresh";
    controls.emplace_back("find box", preview->GetFindBox());
    controls.emplace_back("Find", preview->GetFindButton());
    controls.emplace_back("label", preview->GetRenderTimeLabel());
    const wxRect page = preview->GetScreenRect();
    const wxRect canvas = preview->GetCanvas()->GetScreenRect();
    EXPECT_GE(canvas.height, 100) << "room is left for the drawing";
    for (size_t i = 0; i < controls.size(); ++i) {
      const auto& [name, window] = controls[i];
      EXPECT_TRUE(Whole(window)) << name;
      const wxRect rect = window->GetScreenRect();
      EXPECT_TRUE(page.Contains(rect)) << name << " at " << rect.x << "," << rect.y << " " << rect.width << "x"
                                       << rect.height << " outside the page";
      EXPECT_FALSE(rect.Intersects(canvas)) << name << " over the drawing";
      for (size_t j = 0; j < i; ++j)
        EXPECT_FALSE(rect.Intersects(controls[j].second->GetScreenRect())) << name << " over " << controls[j].first;
    }
  }
}

struct PageKeyCase {
  const char* name;
  int key;
  int modifiers;
  // What the key did, looked at as it goes through the window.
  std::function<bool(QuorvelsFrame*, ReportPreviewPage*, bool menuOpened)> done;
};

void PrintTo(const PageKeyCase& c, std::ostream* os) { *os << c.name; }

class PreviewPageKeys : public PreviewTabTest, public ::testing::WithParamInterface<PageKeyCase> {};

// A key pressed on the page with the keyboard focus there, as the user
// presses it: the page takes its own keys, and every other key reaches the
// window's menus, accelerators and focus navigation.
TEST_P(PreviewPageKeys, ReachWhatTheyAreFor) {
  const PageKeyCase& c = GetParam();
  ModalScript script;
  ReportPreviewPage* preview = OpenPreview();
  ASSERT_NE(preview, nullptr);
  wxPreviewCanvas* canvas = preview->GetCanvas();
  canvas->SetFocus();
  ASSERT_TRUE(WaitForEvents([&] { return wxWindow::FindFocus() == canvas; }));
  bool menuOpened = false;
  auto opened = [&](wxMenuEvent& event) {
    menuOpened = true;
    event.Skip();
  };
  frame_->Bind(wxEVT_MENU_OPEN, opened);
  wxUIActionSimulator keys;
  // Keys go to the window under the pointer: there is no window manager.
  keys.MouseMove(canvas->GetScreenRect().GetPosition() + canvas->GetSize() / 2);
  wxYield();
  keys.Char(c.key, c.modifiers);
  EXPECT_TRUE(WaitForEvents([&] { return c.done(frame_, preview, menuOpened); }))
      << "the key did not do what it is for";
  if (menuOpened) {
    keys.Char(WXK_ESCAPE);
    wxYield();
  }
  frame_->Unbind(wxEVT_MENU_OPEN, opened);
  wxTheApp->ProcessIdle();
}

size_t Tabs(QuorvelsFrame* frame) { return frame->GetNotebook()->GetPageCount(); }

INSTANTIATE_TEST_SUITE_P(
    Keys, PreviewPageKeys,
    ::testing::Values(
        PageKeyCase{"CtrlNOpensANewReport", 'n', wxMOD_CONTROL,
                    [](QuorvelsFrame* frame, ReportPreviewPage*, bool) { return Tabs(frame) == 3; }},
        PageKeyCase{"ShiftCtrlPOpensAnotherPreview", 'p', wxMOD_CONTROL | wxMOD_SHIFT,
                    [](QuorvelsFrame* frame, ReportPreviewPage*, bool) { return Tabs(frame) == 3; }},
        PageKeyCase{"AltFOpensTheFileMenu", 'f', wxMOD_ALT,
                    [](QuorvelsFrame*, ReportPreviewPage*, bool menuOpened) { return menuOpened; }},
        PageKeyCase{"TabMovesTheFocusOn", WXK_TAB, wxMOD_NONE,
                    [](QuorvelsFrame*, ReportPreviewPage* page, bool) {
                      return wxWindow::FindFocus() != nullptr && wxWindow::FindFocus() != page->GetCanvas();
                    }},
        PageKeyCase{"PlusZoomsThePageIn", '+', wxMOD_SHIFT,
                    [](QuorvelsFrame*, ReportPreviewPage* page, bool) { return page->GetPreview()->GetZoom() > 100; }},
        PageKeyCase{"CtrlPageDownTurnsThePage", WXK_PAGEDOWN, wxMOD_CONTROL,
                    [](QuorvelsFrame*, ReportPreviewPage* page, bool) {
                      return page->GetPreview()->GetCurrentPage() == 2;
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// A page drawn whose conditional format fails leaves that error as the
// report's last one; a print then cancelled in its dialog says it was
// cancelled, not that error. The GTK print dialog needs a person: the
// toolkit's PostScript one is answered here.
TEST_F(PreviewTabTest, APrintCancelledInItsDialogSaysSoAfterAFailedCondition) {
  Quorvel* report = CurrentReport();
  ASSERT_NE(report, nullptr);
  report->sections[1]->shapes[1]->conditionalFormats.push_back(
      ConditionalFormat{"return nil < 1", *wxRED, wxColour(), 1, -1});
  ModalScript script;
  ReportPreviewPage* preview = OpenPreview();
  ASSERT_NE(preview, nullptr);
  ASSERT_TRUE(report->GetLastError().StartsWith("Section condition failed")) << report->GetLastError();
  wxPrintFactory::SetPrintFactory(new wxNativePrintFactory);
  script.Cancel().Message();
  apptest::ClickAndFollow(preview->GetControlBar()->FindWindow(wxID_PREVIEW_PRINT));
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].message, "You cancelled printing");
  EXPECT_EQ(script.messages[0].caption, "Printing");
}

// Each refresh builds the page's controls anew: the label and Cancel stay
// at the left of their row, and the text in the find box stays.
TEST_F(PreviewTabTest, ARefreshKeepsTheStatusRowAtTheLeftAndTheFindText) {
  ModalScript script;
  ReportPreviewPage* preview = OpenPreview();
  ASSERT_NE(preview, nullptr);
  const int left = preview->GetRenderTimeLabel()->GetPosition().x;
  ASSERT_LT(left, 20);
  preview->GetFindBox()->ChangeValue("row 5");
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(::testing::Message() << "refresh " << i + 1);
    apptest::ClickAndFollow(preview->GetRefreshButton());
    ASSERT_TRUE(apptest::RunUntilPageDrawn(preview));
    EXPECT_EQ(preview->GetRenderTimeLabel()->GetPosition().x, left);
    EXPECT_EQ(preview->GetFindBox()->GetValue().utf8_string(), "row 5");
  }
}

// The design tab closed just after Find was asked on its preview, before
// the main loop carried the find out: the find's message comes with the
// preview still there, and both tabs go once it has been answered.
TEST_F(PreviewTabTest, ADesignTabClosedAfterAFindOnItsPreviewGoesOnceTheFindHasEnded) {
  ModalScript script;
  ReportPreviewPage* shown = OpenPreview();
  ASSERT_NE(shown, nullptr);
  const wxWeakRef<ReportPreviewPage> preview(shown);
  wxAuiNotebook* notebook = frame_->GetNotebook();
  ASSERT_EQ(notebook->GetPageCount(), 2u);
  bool previewAtMessage = false;
  script.Custom([&](wxDialog* dialog) {
    // What a person takes to read it.
    for (int i = 0; i < 20; ++i) wxTheApp->ProcessPendingEvents();
    previewAtMessage = preview && notebook->GetPageIndex(preview.get()) != wxNOT_FOUND;
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog))
      script.messages.push_back({box->GetMessage(), box->GetTitle(), box->GetMessageDialogStyle()});
    return static_cast<int>(wxID_OK);
  });
  preview->GetFindBox()->ChangeValue("no such row");
  apptest::Click(preview->GetFindButton());
  // The design tab's close button, as the notebook tells of it.
  wxAuiNotebookEvent close(wxEVT_AUINOTEBOOK_PAGE_CLOSE, notebook->GetId());
  close.SetSelection(notebook->GetPageIndex(frame_->GetCurrentDesignPage()));
  close.SetEventObject(notebook);
  notebook->ProcessWindowEvent(close);
  EXPECT_TRUE(testsupport::RunDeferredCallsUntil(
      [&] { return notebook->GetPageCount() == 0 && QueuedRequestCount() == 0 && !WindowWorkRunning(); }));
  EXPECT_TRUE(previewAtMessage);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].message, "No data row contains no such row.");
  EXPECT_FALSE(preview);
}

}  // namespace
