// The status bar's first field as the real pointer moves about the main
// window: a message stays while dialogs and tabs come and go over the design
// page, and the pointer's position shows once the pointer moves over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/aui/auibar.h>
#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/gauge.h>
#include <wx/modalhook.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include "app/command_ids.h"
#include "app/output_commands.h"
#include "app/pdf_export_progress.h"
#include "app/report_generation.h"
#include "app/sql_editor_page.h"
#include "app_report_builder.h"
#include "canvas/canvas.h"
#include "canvas/design_page.h"
#include "canvas/rulers.h"
#include "model/report_writer.h"
#include "modal_script.h"
#include "shown_dialog.h"
#include "shown_frame_fixture.h"
#include "support/event_wait.h"
#include "support/idle_paints.h"

namespace {

using testsupport::WaitForEvents;

// Counts the pointer's crossings into the canvas as the toolkit delivers them.
class EntersSeen : public wxEventFilter {
 public:
  explicit EntersSeen(wxWindow* canvas) : canvas(canvas) { wxEvtHandler::AddFilter(this); }
  ~EntersSeen() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventObject() == canvas && event.GetEventType() == wxEVT_ENTER_WINDOW) ++enters;
    return Event_Skip;
  }
  int enters = 0;

 private:
  wxWindow* canvas;
};

// The points the toolkit delivered motions to the canvas at.
class MotionsSeen : public wxEventFilter {
 public:
  explicit MotionsSeen(wxWindow* canvas) : canvas(canvas) { wxEvtHandler::AddFilter(this); }
  ~MotionsSeen() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventObject() == canvas && event.GetEventType() == wxEVT_MOTION)
      points.push_back(static_cast<wxMouseEvent&>(event).GetPosition());
    return Event_Skip;
  }
  bool Reached(const wxPoint& at) const { return std::find(points.begin(), points.end(), at) != points.end(); }

 private:
  wxWindow* canvas;
  std::vector<wxPoint> points;
};

class StatusBarTest : public ShownFrameTest {
 protected:
  void SetUp() override {
    ShownFrameTest::SetUp();
    // Off the window until a test moves it there.
    wxUIActionSimulator().MouseMove(1590, 1190);
    wxYield();
    auto report = apptest::MakeRowsReport(apptest::MakeRowsDatabase(folder_, "rows.db", 1500));
    const wxString path = wxString::FromUTF8(folder_.File("rows.json"));
    wxString error;
    ASSERT_TRUE(SaveReportJson(path, report.get(), &error)) << error;
    frame_->OpenReport(path);
    ASSERT_NE(frame_->GetCurrentDesignPage(), nullptr);
    canvas_ = frame_->GetCurrentDesignPage()->canvas;
    ASSERT_NE(canvas_, nullptr);
    ASSERT_TRUE(WaitForEvents([&] { return canvas_->IsShownOnScreen() && canvas_->GetClientSize().y > 200; }));
  }
  void TearDown() override {
    SetPdfExportDialogDelayForTesting(std::chrono::milliseconds(500));
    wxUIActionSimulator().MouseMove(1590, 1190);
    wxYield();
    ShownFrameTest::TearDown();
  }

  wxString Field0() const { return frame_->GetStatusBar()->GetStatusText(0); }
  static wxString Position(const wxPoint& at) { return wxString::Format("x: %d, y: %d", at.x, at.y); }

  // Moves the real pointer to a point of the canvas's window and waits until
  // the canvas has shown it. GTK sometimes puts a motion of its own at the
  // pointer's last known place behind a real one, and keeps only the last of
  // the two: the canvas then never hears of the point. Only then, with no
  // motion to the point delivered, is the move made again, by way of a
  // neighbouring point; a motion to the point that the canvas got and did not
  // show fails the test.
  void MoveOverCanvas(const wxPoint& at) {
    MotionsSeen motions(canvas_);
    wxUIActionSimulator pointer;
    pointer.MouseMove(canvas_->ClientToScreen(at));
    for (int attempt = 1; attempt < 5; ++attempt) {
      if (WaitForEvents([&] { return Field0() == Position(at) || motions.Reached(at); }, std::chrono::seconds(5)))
        break;
      pointer.MouseMove(canvas_->ClientToScreen(at + wxPoint(0, 1)));
      WaitForEvents([&] { return motions.Reached(at + wxPoint(0, 1)); }, std::chrono::seconds(5));
      pointer.MouseMove(canvas_->ClientToScreen(at));
    }
    EXPECT_TRUE(WaitForEvents([&] { return Field0() == Position(at); })) << Field0();
  }

  static void ClickAt(const wxPoint& screen) {
    wxUIActionSimulator pointer;
    pointer.MouseMove(screen);
    wxYield();
    pointer.MouseClick();
  }

  MyCanvas* canvas_ = nullptr;
};

// The dialog of a long export sits over the design page; Cancel clicked with
// the mouse takes it away with the pointer over the page. The message stays
// after the pointer's crossing into the page, until the pointer moves.
TEST_F(StatusBarTest, AMouseCancelledPdfExportKeepsItsMessageUntilThePointerMoves) {
  MoveOverCanvas(wxPoint(60, 50));
  Quorvel* report = canvas_->report;
  {
    ModalScript prepare;
    ASSERT_TRUE(EnsureReportDataPrepared(report, frame_, false));
  }
  SetPdfExportDialogDelayForTesting(std::chrono::milliseconds(0));
  // The pointer goes to Cancel once a page is written; the click follows at
  // a later tick, once the pointer is there.
  wxPoint cancelAt;
  bool clicked = false;
  bool overThePage = false;
  // A watcher of its own: the export's yields hold timer events back.
  apptest::ShownDialogWatcher<PdfExportDialog> clicker([&](PdfExportDialog* dialog) {
    if (clicked || !dialog->IsShownOnScreen() || dialog->GetGauge()->GetValue() < 1) return;
    if (cancelAt == wxPoint()) {
      wxButton* cancel = dialog->GetCancelButton();
      cancelAt = cancel->GetScreenRect().GetPosition() + cancel->GetSize() / 2;
      overThePage = canvas_->GetScreenRect().Contains(cancelAt);
      wxUIActionSimulator().MouseMove(cancelAt);
    } else if (wxGetMousePosition() == cancelAt) {
      clicked = true;
      wxUIActionSimulator().MouseClick();
    }
  });
  ModalScript script;
  script.File(wxString::FromUTF8(folder_.File("out.pdf")));
  ExportReportPdf(frame_, report);
  clicker.Stop();

  ASSERT_TRUE(clicked);
  EXPECT_TRUE(overThePage);
  EXPECT_EQ(Field0(), "PDF export cancelled.");
  // The dialog going leaves the pointer over the page: the toolkit tells the
  // canvas so once events go through again.
  EntersSeen enters(canvas_);
  EXPECT_TRUE(WaitForEvents([&] { return enters.enters > 0; }));
  wxTheApp->ProcessIdle();
  wxYield();
  EXPECT_EQ(Field0(), "PDF export cancelled.");

  MoveOverCanvas(wxPoint(150, 90));
}

// Each export's outcome replaces the last one's in the first field, whatever
// it is: a cancelled export's message does not stay through a failure.
TEST_F(StatusBarTest, EachExportShowsItsOwnOutcome) {
  Quorvel* report = canvas_->report;
  {
    ModalScript prepare;
    ASSERT_TRUE(EnsureReportDataPrepared(report, frame_, false));
  }
  // Folders where the files should go: writing there fails.
  const wxString pdfFolder = wxString::FromUTF8(folder_.File("folder.pdf"));
  const wxString dataFolder = wxString::FromUTF8(folder_.File("folder.json"));
  ASSERT_TRUE(wxMkdir(pdfFolder));
  ASSERT_TRUE(wxMkdir(dataFolder));
  SetPdfExportDialogDelayForTesting(std::chrono::milliseconds(0));
  // Cancels as soon as the export's dialog shows, while asked to (a watcher
  // of its own: the export's yields hold timer events back).
  bool cancelling = false;
  apptest::ShownDialogWatcher<PdfExportDialog> canceller([&](PdfExportDialog* dialog) {
    if (!cancelling || dialog->WasCancelRequested()) return;
    wxCommandEvent click(wxEVT_BUTTON, dialog->GetCancelButton()->GetId());
    click.SetEventObject(dialog->GetCancelButton());
    dialog->GetCancelButton()->ProcessWindowEvent(click);
  });
  const wxString cancelled = "PDF export cancelled.";
  auto cancelledPdf = [&] {
    ModalScript script;
    script.File(wxString::FromUTF8(folder_.File("cancelled.pdf")));
    cancelling = true;
    ExportReportPdf(frame_, report);
    cancelling = false;
    EXPECT_EQ(Field0(), cancelled);
  };

  cancelledPdf();
  {
    ModalScript script;
    script.File(pdfFolder).Message();
    ExportReportPdf(frame_, report);
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_TRUE(script.messages[0].message.StartsWith("Can't export PDF.")) << script.messages[0].message;
  }
  EXPECT_EQ(Field0(), "Can't export PDF.");

  cancelledPdf();
  {
    ModalScript script;
    script.File(wxString::FromUTF8(folder_.File("rows-data.json"))).Message();
    ExportPreparedReportData(frame_, report);
  }
  EXPECT_EQ(Field0(), "Report data exported.");

  cancelledPdf();
  {
    ModalScript script;
    script.File(dataFolder).Message();
    ExportPreparedReportData(frame_, report);
  }
  EXPECT_EQ(Field0(), "Can't export report data.");
  canceller.Stop();
}

// The main window with its design tab in front: once shown, nothing of it
// paints again, neither the tab nor the status bar, the toolbar or the
// explorer tree. The pointer stays off the window: a while after it moved
// over the page, GTK fades the page's overlay scroll bars out, painting the
// page as they fade.
TEST_F(StatusBarTest, AnIdleDesignTabPaintsNothing) {
  MyScrolledWindow* page = frame_->GetCurrentDesignPage();
  testsupport::IdlePaints paints;
  paints.Watch("canvas", canvas_);
  paints.Watch("top ruler", canvas_->topRuler);
  paints.Watch("left ruler", canvas_->leftRuler);
  paints.Watch("design page", page);
  paints.Watch("status bar", frame_->GetStatusBar());
  paints.Watch("toolbar", frame_->GetMainToolBar());
  paints.Watch("explorer tree", frame_->GetExplorerTree());
  EXPECT_TRUE(paints.WaitUntilQuiet()) << "the main window kept painting";
  EXPECT_EQ(paints.PaintedMoreThan(1), "");
}

// Reads the first field as the progress dialog of a preparation comes up,
// and presses its Cancel once it runs when asked to.
class PreparationWatch : public wxModalDialogHook {
 public:
  PreparationWatch(wxStatusBar* bar, bool cancel) : bar(bar), cancel(cancel) { Register(); }
  ~PreparationWatch() override { Unregister(); }
  int Enter(wxDialog* dialog) override {
    auto* progress = dynamic_cast<ReportGenerationDialog*>(dialog);
    if (!progress) return wxID_NONE;
    fieldsSeen.push_back(bar->GetStatusText(0));
    if (cancel) {
      progress->CallAfter([progress] {
        wxCommandEvent click(wxEVT_BUTTON, progress->GetCancelButton()->GetId());
        click.SetEventObject(progress->GetCancelButton());
        progress->GetCancelButton()->ProcessWindowEvent(click);
      });
    }
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {}

  std::vector<wxString> fieldsSeen;

 private:
  wxStatusBar* bar;
  bool cancel;
};

struct PreparationEndCase {
  const char* name;
  bool pdf;        // else the data export
  bool cancelled;  // else the query fails
  const char* outcome;
};

void PrintTo(const PreparationEndCase& c, std::ostream* os) { *os << c.name; }

class ExportPreparationEnds : public StatusBarTest, public ::testing::WithParamInterface<PreparationEndCase> {};

// An export whose data preparation is cancelled or fails once its file was
// chosen: while the preparation runs, the first field no longer shows the
// last export's outcome; once it ended, it shows this export's.
TEST_P(ExportPreparationEnds, TheFieldTellsTheOutcome) {
  const PreparationEndCase& c = GetParam();
  // The watch reads the field as the preparation's dialog comes up.
  GenerationDialogsAtOnce dialogsAtOnce;
  Quorvel* report = canvas_->report;
  {
    ModalScript script;
    script.File(wxString::FromUTF8(folder_.File("before.json"))).Message();
    ExportPreparedReportData(frame_, report);
  }
  ASSERT_EQ(Field0(), "Report data exported.");

  report->SetSqlForServerType("", c.cancelled ? apptest::SlowSql() : "SELECT * FROM nowhere");
  const wxString path = wxString::FromUTF8(folder_.File(c.pdf ? "out.pdf" : "out.json"));
  ModalScript script;
  script.File(path);
  if (!c.cancelled) script.Message();
  PreparationWatch watch(frame_->GetStatusBar(), c.cancelled);
  if (c.pdf)
    ExportReportPdf(frame_, report);
  else
    ExportPreparedReportData(frame_, report);

  EXPECT_EQ(script.generationDialogs, 1);
  ASSERT_EQ(watch.fieldsSeen.size(), 1u);
  EXPECT_EQ(watch.fieldsSeen[0].utf8_string(), "");
  if (!c.cancelled) {
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].caption, "Generating report");
  }
  EXPECT_EQ(Field0().utf8_string(), c.outcome);
  EXPECT_FALSE(wxFileExists(path));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ExportPreparationEnds,
    ::testing::Values(PreparationEndCase{"PdfFails", true, false, "Can't export PDF."},
                      PreparationEndCase{"PdfCancelled", true, true, "PDF export cancelled."},
                      PreparationEndCase{"DataFails", false, false, "Can't export report data."},
                      PreparationEndCase{"DataCancelled", false, true, "Can't export report data."}),
    [](const ::testing::TestParamInfo<PreparationEndCase>& info) { return std::string(info.param.name); });

struct SqlPageCase {
  const char* name;
  bool openedBefore;  // brought to front by its tab, else opened by the tool
};

class SqlPageInFront : public StatusBarTest, public ::testing::WithParamInterface<SqlPageCase> {};

// The pointer leaves the design page for the SQL editor's tool or tab, above
// the page: nothing writes where it left, nor anything while the SQL page is
// in front; the last position over the page stays.
TEST_P(SqlPageInFront, WritesNoPointerPosition) {
  wxAuiNotebook* notebook = frame_->GetNotebook();
  if (GetParam().openedBefore) {
    wxCommandEvent open(wxEVT_MENU, qvid::SqlEditor);
    open.SetEventObject(frame_);
    frame_->ProcessWindowEvent(open);
    ASSERT_EQ(notebook->GetPageCount(), 2u);
    notebook->SetSelection(0);
    ASSERT_TRUE(WaitForEvents([&] { return canvas_->IsShownOnScreen(); }));
  }
  MoveOverCanvas(wxPoint(100, 100));
  MoveOverCanvas(wxPoint(120, 110));

  wxPoint target;
  if (GetParam().openedBefore) {
    wxAuiTabCtrl* tabs = nullptr;
    int index = 0;
    ASSERT_TRUE(notebook->FindTab(notebook->GetPage(1), &tabs, &index));
    const int middle = tabs->GetClientSize().y / 2;
    for (int x = 0; x < tabs->GetClientSize().x && target == wxPoint(); x += 4) {
      wxWindow* hit = nullptr;
      if (tabs->TabHitTest(x, middle, &hit) && hit == notebook->GetPage(1)) target = tabs->ClientToScreen({x + 8, middle});
    }
  } else {
    wxAuiToolBar* bar = frame_->GetMainToolBar();
    const wxRect tool = bar->GetToolRect(qvid::SqlEditor);
    target = bar->ClientToScreen(tool.GetPosition() + tool.GetSize() / 2);
  }
  ASSERT_NE(target, wxPoint());
  ASSERT_LT(target.y, canvas_->GetScreenPosition().y);  // the pointer leaves the page upwards
  ClickAt(target);
  ASSERT_TRUE(WaitForEvents([&] {
    const int selected = notebook->GetSelection();
    return selected >= 0 && dynamic_cast<ReportSqlEditorPage*>(notebook->GetPage(selected)) != nullptr;
  }));
  wxWindow* sqlPage = notebook->GetPage(notebook->GetSelection());
  ASSERT_TRUE(WaitForEvents([&] { return sqlPage->IsShownOnScreen() && !canvas_->IsShownOnScreen(); }));

  // Over the SQL page where the design page was, and back out of it.
  wxUIActionSimulator pointer;
  const wxPoint origin = canvas_->GetScreenPosition();
  for (const wxPoint& step : {wxPoint(40, 60), wxPoint(-80, -30), wxPoint(200, 300), wxPoint(10, -60)}) {
    pointer.MouseMove(origin + step);
    wxYield();
  }
  WaitForEvents([&] { return wxGetMousePosition() == origin + wxPoint(10, -60); }, std::chrono::seconds(5));
  wxTheApp->ProcessIdle();
  wxYield();
  EXPECT_EQ(Field0(), "x: 120, y: 110");
}

INSTANTIATE_TEST_SUITE_P(Ways, SqlPageInFront,
                         ::testing::Values(SqlPageCase{"OpenedByItsTool", false},
                                           SqlPageCase{"BroughtToFrontByItsTab", true}),
                         [](const ::testing::TestParamInfo<SqlPageCase>& info) { return std::string(info.param.name); });

}  // namespace
