// The preview tab, the exports and the page settings through the real
// commands of the main window, under the toolkit.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/aui/auibook.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/print.h>
#include <wx/printdlg.h>
#include <wx/stattext.h>
// After the native one, which it would otherwise hide.
#include <wx/generic/stattextg.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/treectrl.h>
#include <wx/toplevel.h>

#include "app/command_ids.h"
#include "base/debug_log.h"
#include "app/output_commands.h"
#include "app/quorvels_frame.h"
#include "app/report_generation.h"
#include "app/preview/report_preview_page.h"
#include "model/layout_types.h"
#include "model/list_items.h"
#include "model/quorvel_section.h"
#include "render/printout.h"
#include "app_report_builder.h"
#include "canvas/canvas.h"
#include "canvas/design_page.h"
#include "modal_script.h"
#include "platform/settings_store_location.h"
#include "preview/preview_controls.h"
#include "preview/preview_pixels.h"
#include "support/processor_time.h"
#include "support/shell_output.h"

namespace {

using apptest::Click;
using apptest::ClickAndFollow;
using apptest::PageBoxText;
using apptest::PreviewRenders;

// Cancels the progress dialog once its query runs.
class CancelWhenQueryRuns : public wxTimer {
 public:
  // Starts a repeating 15 ms timer at construction, so Notify runs inside whatever modal loop the
  // generation dialog spins during the refresh. It keeps ticking until the object is destroyed.
  CancelWhenQueryRuns() { Start(15); }
  // On each tick, scans every top-level window for a generation dialog that is modal and has
  // reached the query stage. Earlier stages are passed over, so the cancel lands while the query
  // runs and not before it starts.
  void Notify() override {
    for (wxWindow* window : wxTopLevelWindows) {
      auto* dialog = dynamic_cast<ReportGenerationDialog*>(window);
      if (!fired && dialog && dialog->IsModal() &&
          dialog->GetStageLabel()->GetLabel() == "Executing query...") {
        // Set before the click so that later ticks, which keep coming, never click Cancel a second
        // time.
        fired = true;
        Click(dialog->GetCancelButton());
      }
    }
  }
  // Read by the tests to tell a run stopped by this click from one that failed or ended before the
  // query stage was reached.
  bool fired = false;
};

// Red pixels of the marker frames in what the canvas would show of the
// rendered page.
int RedPixelsShown(ReportPreviewPage* page) { return apptest::PixelsShown(page, apptest::Red); }

// Pixels where the shown page differs from a blank page.
int PixelsDrawnOnPage(ReportPreviewPage* page) {
  // Both renderings use the canvas's client size, so the count covers only what the visible area
  // would show. A canvas of zero size yields 0.
  wxPreviewCanvas* canvas = page->GetCanvas();
  const wxSize size = canvas->GetClientSize();
  // Draws one frame on light grey, either with the page's content or with the blank page. The same
  // background in both keeps the grey around the paper out of the difference.
  auto draw = [&](bool content) {
    wxBitmap bitmap(size.x, size.y, 24);
    {
      // The memory DC lives in its own scope so it releases the bitmap before ConvertToImage reads
      // it.
      wxMemoryDC dc(bitmap);
      dc.SetBackground(*wxLIGHT_GREY_BRUSH);
      dc.Clear();
      if (content) page->GetPreview()->PaintPage(canvas, dc);
      else page->GetPreview()->DrawBlankPage(canvas, dc);
    }
    return bitmap.ConvertToImage();
  };
  const wxImage shown = draw(true);
  const wxImage blank = draw(false);
  int differing = 0;
  for (int y = 0; y < shown.GetHeight(); ++y) {
    for (int x = 0; x < shown.GetWidth(); ++x) {
      // Only red and green are compared, and a pixel counts once however many channels differ. For
      // example, a black text pixel on white paper differs in both and adds 1.
      if (shown.GetRed(x, y) != blank.GetRed(x, y) || shown.GetGreen(x, y) != blank.GetGreen(x, y)) ++differing;
    }
  }
  return differing;
}

// Runs python3 with the code as its -c argument in double quotes and the file as sys.argv[1] in
// single quotes. The code must therefore hold no double quote and the path no single quote. The
// result is the printed text, including print's trailing newline.
std::string Python(const std::string& code, const std::string& file) {
  return ShellOutput("python3 -c \"" + code + "\" '" + file + "'");
}

// Each test gets its own temporary folder, a settings file inside it, a 60-row SQLite database, a
// report over it and a shown main window. The commands are then called with the window and
// report.get().
class OutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Made before the frame so the window uses the settings file in the temporary folder. It is
    // reset only after the frame has been destroyed.
    settings = std::make_unique<platform::ScopedSettingsFile>(wxString::FromUTF8(folder.File("quorvels.conf")));
    // The predicate marks ids 4 and 41. With ids counted from 1 and rows from 0, those are rows 3
    // and 40, which the Find and page tests below look for.
    db = apptest::MakeRowsDatabase(folder, "rows.db", 60, [](int id) { return id == 4 || id == 41; });
    report = apptest::MakeRowsReport(db);
    frame = new QuorvelsFrame();
    frame->Show();
  }
  void TearDown() override {
    // The frame goes first because its preview tabs hold report.get(). ProcessIdle runs the
    // deferred deletion that Destroy asks for, before the report is freed below.
    frame->Destroy();
    wxTheApp->ProcessIdle();
    report.reset();
    settings.reset();
  }

  // Callers construct a ModalScript first, so the generation dialog this raises is answered and
  // counted. A null page is recorded as a failure here and left for the caller to stop on.
  ReportPreviewPage* OpenPreview(ModalScript& script) {
    ReportPreviewPage* page = ShowReportPreview(frame, report.get());
    EXPECT_NE(page, nullptr);
    return page;
  }

  wxString Path(const std::string& name) const { return wxString::FromUTF8(folder.File(name)); }

  // The tests count the generations by their dialogs.
  GenerationDialogsAtOnce dialogsAtOnce;
  // Members are destroyed in reverse order, so the folder and its files outlive the report,
  // settings and database path that refer to them.
  TempFolder folder;
  std::unique_ptr<platform::ScopedSettingsFile> settings;
  std::string db;
  std::unique_ptr<Quorvel> report;
  QuorvelsFrame* frame = nullptr;
};

// A report with neither name nor path exports as "report". A name is used until a path is set;
// then the path's stem wins for exports, while the tab title keeps the file's extension.
TEST(OutputNamesTest, BaseNamesExtensionsAndFormats) {
  Quorvel report("");
  EXPECT_EQ(ExportBaseName(&report), "report");
  EXPECT_EQ(PreviewTabTitle(&report), "Preview - report");
  report.name = "Sales";
  EXPECT_EQ(ExportBaseName(&report), "Sales");
  report.path = "/tmp/reports/sales.json";
  EXPECT_EQ(ExportBaseName(&report), "sales");
  EXPECT_EQ(PreviewTabTitle(&report), "Preview - sales.json");

  // ForceFileExtension appends a missing extension and keeps one that matches regardless of case,
  // so ".PDF" stays. Any other extension is replaced, so ".txt" becomes ".pdf".
  EXPECT_EQ(ForceFileExtension("/tmp/out", "pdf"), "/tmp/out.pdf");
  EXPECT_EQ(ForceFileExtension("/tmp/out.PDF", "pdf"), "/tmp/out.PDF");
  EXPECT_EQ(ForceFileExtension("/tmp/out.txt", "pdf"), "/tmp/out.pdf");
  // Filter index 1 chooses CSV even for a .json name. Filter 0 follows the name, so ".CSV" is CSV
  // and ".json" is not. Filter 2 on a name without extension is not CSV.
  EXPECT_TRUE(ChooseCsvExport(1, "/tmp/a.json"));
  EXPECT_TRUE(ChooseCsvExport(0, "/tmp/a.CSV"));
  EXPECT_FALSE(ChooseCsvExport(2, "/tmp/a"));
  EXPECT_FALSE(ChooseCsvExport(0, "/tmp/a.json"));
}

TEST_F(OutputTest, PreviewOpensATabWithEveryPageAndShowsTheFirst) {
  ModalScript script;
  ReportPreviewPage* page = OpenPreview(script);
  ASSERT_NE(page, nullptr);
  // Opening the first preview prepares the data once, seen as one generation dialog.
  EXPECT_EQ(script.generationDialogs, 1);
  wxAuiNotebook* notebook = frame->GetNotebook();
  ASSERT_EQ(notebook->GetPageCount(), 1u);
  EXPECT_EQ(notebook->GetPageText(0), "Preview - rows");
  EXPECT_EQ(notebook->GetPage(0), page);
  // The page is drawn only after the tab opens, so the pixel checks below wait for it first.
  ASSERT_TRUE(apptest::RunUntilPageDrawn(page));

  wxPrintPreview* preview = page->GetPreview();
  EXPECT_GT(report->cachedPageCount, 2);
  EXPECT_EQ(preview->GetMaxPage(), report->cachedPageCount);
  EXPECT_EQ(preview->GetCurrentPage(), 1);
  EXPECT_EQ(preview->GetZoom(), 100);
  EXPECT_TRUE(page->GetRenderTimeLabel()->GetLabel().StartsWith("Generating time: "));
  EXPECT_FALSE(page->GetRenderTimeLabel()->GetLabel().Contains("--"));
  // The marker frames are drawn in red, so more than 100 red pixels means the page's content, not
  // just the paper, is on screen.
  EXPECT_GT(RedPixelsShown(page), 100);

  EXPECT_EQ(page->GetRefreshButton()->GetToolTipText(), "Refresh preview");
  EXPECT_EQ(page->GetRefreshButton()->GetParent(), page->GetControlBar());
  EXPECT_EQ(page->GetFindBox()->GetToolTipText(), "Find a value in the report data");
  EXPECT_EQ(page->GetFindButton()->GetLabel(), "Find");
  EXPECT_EQ(page->GetCanvas()->GetName(), "canvas");

  // A second preview opens a second tab; the data are current, so no dialog.
  ReportPreviewPage* second = OpenPreview(script);
  // Each preview command opens a new tab. The prepared data are reused, so the dialog count stays
  // at 1.
  EXPECT_NE(second, page);
  EXPECT_EQ(notebook->GetPageCount(), 2u);
  EXPECT_EQ(script.generationDialogs, 1);
}

using Clock = std::chrono::steady_clock;

// Runs a loop as the program's main loop runs (timers, deferred calls, idle
// handlers and the display's events, none inside a yield) until the
// condition holds; false after a generous bound.
bool RunMainLoopUntil(const std::function<bool()>& condition) {
  // Runs a nested wxGUIEventLoop from its constructor and checks the condition from the
  // application's idle handler. Timers, deferred calls and display events are all dispatched
  // between checks, as in the real main loop.
  class Until : public wxEvtHandler {
   public:
    // The 60-second deadline is fixed at construction. The constructor returns only after the loop
    // exits, with held set by the last check.
    explicit Until(const std::function<bool()>& done) : done(done), end(Clock::now() + std::chrono::seconds(60)) {
      wxTheApp->Bind(wxEVT_IDLE, &Until::OnIdle, this);
      loop.Run();
      wxTheApp->Unbind(wxEVT_IDLE, &Until::OnIdle, this);
    }
    bool held = false;

   private:
    void OnIdle(wxIdleEvent& event) {
      // Skipped so the application's own idle handlers still run during the wait.
      event.Skip();
      held = done();
      // RequestMore keeps idle events coming even when nothing else is pending, so the condition
      // is polled continuously. Once the deadline passes, the loop exits with held still false.
      if (held || Clock::now() > end)
        loop.Exit();
      else
        event.RequestMore();
    }
    // A reference to the caller's function. It stays valid because the Until object lives only
    // within the call that received that function.
    const std::function<bool()>& done;
    Clock::time_point end;
    wxGUIEventLoop loop;
  };
  // A condition already true returns without running any loop.
  if (condition()) return true;
  return Until(condition).held;
}

// The canvas of a new tab is first painted with its page drawn, not blank
// and then again a frame later.
TEST_F(OutputTest, TheTabsFirstPaintShowsItsPage) {
  ModalScript script;
  ReportPreviewPage* page = OpenPreview(script);
  ASSERT_NE(page, nullptr);
  int paints = 0;
  bool firstWithPage = false;
  // Only the first paint is judged, since paints is 0 only then. It records whether the page was
  // already drawn, and not still drawing, at that moment.
  page->GetCanvas()->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
    if (paints++ == 0) firstWithPage = page->GetPreview()->PageDrawn() && !page->GetPreview()->IsDrawing();
    event.Skip();
  });
  // The loop stops at the first paint, or at the 60-second bound, in which case the assertion
  // fails.
  ASSERT_TRUE(RunMainLoopUntil([&] { return paints > 0; }));
  EXPECT_TRUE(firstWithPage);
  EXPECT_GT(RedPixelsShown(page), 100);
}

// A page drawn in less time than it takes to be worth cutting short changes
// only the label: Cancel never shows beside it.
TEST_F(OutputTest, AQuickPageShowsNoCancel) {
  ModalScript script;
  ReportPreviewPage* page = OpenPreview(script);
  ASSERT_NE(page, nullptr);
  bool cancelShown = false;
  // Records from the show events whether Cancel was ever shown, since it may be hidden again by
  // the time the page is drawn.
  page->GetCancelButton()->Bind(wxEVT_SHOW, [&](wxShowEvent& event) {
    cancelShown = cancelShown || event.IsShown();
    event.Skip();
  });
  const auto start = Clock::now();
  ASSERT_TRUE(apptest::RunUntilPageDrawn(page));
  // Under load the page may take that long; then Cancel may rightly show.
  if (Clock::now() - start < ReportPrintPreview::kLongPage) {
    EXPECT_FALSE(cancelShown);
  }
  // Whether or not Cancel appeared, it is hidden once the page is drawn.
  EXPECT_FALSE(page->GetCancelButton()->IsShown());
  EXPECT_TRUE(page->GetRenderTimeLabel()->GetLabel().StartsWith("Generating time: "));
}

TEST_F(OutputTest, FindGoesToThePageOfEachMatchingRowAndWrapsOnce) {
  ModalScript script;
  ReportPreviewPage* page = OpenPreview(script);
  ASSERT_NE(page, nullptr);
  // Rows 3 and 40 are the marked ids 4 and 41. The second must lie on a later page for the move
  // between matches to be visible.
  const std::int32_t first = PageOfRow(*report, 3);
  const std::int32_t second = PageOfRow(*report, 40);
  ASSERT_GT(first, 0);
  ASSERT_GT(second, first);
  page->GetFindBox()->SetValue("MATCH");
  ClickAndFollow(page->GetFindButton());
  EXPECT_EQ(page->GetPreview()->GetCurrentPage(), first);
  EXPECT_EQ(PageBoxText(page), wxString::Format("%d", first));
  // After row 3 is found, the next search starts at row 4, one past the row found.
  EXPECT_EQ(page->GetNextFindRow(), 4);
  ClickAndFollow(page->GetFindButton());
  EXPECT_EQ(page->GetPreview()->GetCurrentPage(), second);
  EXPECT_EQ(PageBoxText(page), wxString::Format("%d", second));
  EXPECT_EQ(page->GetNextFindRow(), 41);
  // No mark follows row 40, so the search wraps to the start and lands on the first page again.
  ClickAndFollow(page->GetFindButton());
  EXPECT_EQ(page->GetPreview()->GetCurrentPage(), first);
  EXPECT_EQ(PageBoxText(page), wxString::Format("%d", first));
  // Lets pending events settle before the page is rendered explicitly, so the red-pixel count
  // reads the page that was found.
  wxTheApp->Yield();
  page->GetPreview()->RenderPage(first);
  EXPECT_GT(RedPixelsShown(page), 100);

  // Queues the answer to the information box that a search without matches raises.
  script.Message();
  page->GetFindBox()->SetValue("zzz");
  ClickAndFollow(page->GetFindButton());
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].message, "No data row contains zzz.");
  EXPECT_EQ(script.messages[0].caption, "Find");
  EXPECT_TRUE(script.messages[0].style & wxICON_INFORMATION);
  // A search without a match resets the next row to 0 and leaves the current page where it was.
  EXPECT_EQ(page->GetNextFindRow(), 0);
  EXPECT_EQ(page->GetPreview()->GetCurrentPage(), first);
}

TEST_F(OutputTest, RefreshPreparesAnewAndKeepsZoomAndPage) {
  ModalScript script;
  ReportPreviewPage* page = OpenPreview(script);
  ASSERT_NE(page, nullptr);
  // Zoom and page are changed before the refresh, to show that the rebuilt preview takes them
  // over.
  page->GetPreview()->SetZoom(50);
  page->GetPreview()->SetCurrentPage(2);
  wxPrintPreview* old = page->GetPreview();
  ClickAndFollow(page->GetRefreshButton());
  EXPECT_EQ(script.generationDialogs, 2);
  // The refresh reads the data again, giving a second dialog, and replaces the wxPrintPreview
  // object, so the pointers differ.
  EXPECT_NE(page->GetPreview(), old);
  EXPECT_EQ(page->GetPreview()->GetZoom(), 50);
  EXPECT_EQ(page->GetPreview()->GetCurrentPage(), 2);
  EXPECT_EQ(PageBoxText(page), "2");
  // One find box and one Find button after any number of builds.
  int findButtons = 0;
  // Only direct children of the page that are buttons labelled Find are counted.
  for (wxWindow* child : page->GetChildren())
    if (dynamic_cast<wxButton*>(child) && child->GetLabel() == "Find") ++findButtons;
  EXPECT_EQ(findButtons, 1);
}

TEST_F(OutputTest, ACancelledRefreshLeavesThePreviewAsItWasAndSaysWhy) {
  ModalScript script;
  ReportPreviewPage* page = OpenPreview(script);
  ASSERT_NE(page, nullptr);
  wxPrintPreview* old = page->GetPreview();
  // The old page count, kept so the last page of the old layout can be drawn after the refresh is
  // cancelled.
  const int pages = old->GetMaxPage();
  // A query slow enough that the timer sees the dialog in its query stage before the run ends.
  report->sql = apptest::SlowSql();
  CancelWhenQueryRuns cancel;
  ClickAndFollow(page->GetRefreshButton());
  EXPECT_TRUE(cancel.fired);
  // A cancel raises no message box. Its reason appears only in the render-time label.
  EXPECT_TRUE(script.messages.empty());
  EXPECT_EQ(page->GetPreview(), old);
  // The 60 rows of the first generation are still the report's data.
  EXPECT_EQ(report->rowCount, 60);
  EXPECT_EQ(page->GetRenderTimeLabel()->GetLabel(), "Not refreshed: Generation cancelled.");
  // The old pages still draw, also one not shown before.
  old->SetCurrentPage(pages);
  old->RenderPage(pages);
  EXPECT_GT(RedPixelsShown(page), 100);
}

TEST_F(OutputTest, AFailedRefreshKeepsThePreviewAndNamesTheReason) {
  ModalScript script;
  ReportPreviewPage* page = OpenPreview(script);
  ASSERT_NE(page, nullptr);
  wxPrintPreview* old = page->GetPreview();
  // Querying a table that does not exist makes the generation fail, which it reports in one
  // message box.
  report->sql = "SELECT * FROM nowhere";
  script.Message();
  ClickAndFollow(page->GetRefreshButton());
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].caption, "Generating report");
  EXPECT_EQ(page->GetPreview(), old);
  // The label repeats only the first line of that message.
  EXPECT_EQ(page->GetRenderTimeLabel()->GetLabel(), "Not refreshed: " + script.messages[0].message.BeforeFirst('\n'));
  EXPECT_EQ(report->rowCount, 60);
  // The old data stay searchable: the first row containing "match" is still row 3.
  EXPECT_EQ(report->FindRow("match", 0), 3);
}

// While the worker replaces the report's data, the open preview repaints the
// page it had and renders no new one; once the run ended it renders again.
TEST_F(OutputTest, AnOpenPreviewRendersNothingWhileItsReportIsPrepared) {
  ModalScript script;
  ReportPreviewPage* page = OpenPreview(script);
  ASSERT_NE(page, nullptr);
  wxTheApp->Yield();
  // The debug log is written into the temporary folder. PreviewRenders counts the preview renders
  // recorded there, so rendering can be observed without reading the screen.
  SetDebugLogFolderForTesting(wxString::FromUTF8(folder.Path()));
  SetDebugLogEnabled(true);
  const wxString log = DebugLogFilePath();
  report->sql = apptest::SlowSql();
  int during = -1;
  bool paintedDuring = false;
  // Works like CancelWhenQueryRuns, but runs act before clicking Cancel, so act's checks happen
  // while the data are being replaced.
  class Watch : public wxTimer {
   public:
    std::function<void()> act;
    bool fired = false;
    void Notify() override {
      for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<ReportGenerationDialog*>(window);
        if (!fired && dialog && dialog->IsModal() && dialog->GetStageLabel()->GetLabel() == "Executing query...") {
          fired = true;
          act();
          Click(dialog->GetCancelButton());
        }
      }
    }
  } watch;
  // While the query runs, a page change forces a repaint. The paint must happen, but the render
  // count must not move.
  watch.act = [&] {
    page->GetCanvas()->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
      paintedDuring = true;
      event.Skip();
    });
    page->GetPreview()->SetCurrentPage(2);  // drops the rendered page
    // Update paints the canvas at once, while the dialog is still modal, rather than at a later
    // idle time.
    page->GetCanvas()->Update();
    during = PreviewRenders(log);
  };
  watch.Start(15);
  const int before = PreviewRenders(log);
  // False because the run was cancelled.
  EXPECT_FALSE(GenerateReportData(report.get(), frame, false));
  watch.Stop();
  ASSERT_TRUE(watch.fired);
  EXPECT_TRUE(paintedDuring);
  EXPECT_EQ(during, before);
  EXPECT_EQ(PreviewRenders(log), before);  // nor later in the run, at idle time
  // Once the run is over the next idle time renders the page.
  for (int i = 0; i < 200 && PreviewRenders(log) == before; ++i) {
    wxTheApp->ProcessIdle();
    wxTheApp->Yield();
  }
  EXPECT_GT(PreviewRenders(log), before);
  // Logging is switched off and its folder cleared, so later tests do not go on logging into this
  // test's folder.
  SetDebugLogEnabled(false);
  SetDebugLogFolderForTesting("");
  EXPECT_GT(RedPixelsShown(page), 100);  // page 2, from the data put back
}

// An edit on the design page drops the report's laid-out pages; the open
// preview lays them out again from the same data instead of showing blanks.
TEST_F(OutputTest, AnOpenPreviewStillShowsItsPagesAfterAnEdit) {
  ModalScript script;
  ReportPreviewPage* page = OpenPreview(script);
  ASSERT_NE(page, nullptr);
  // The page holding row 40 (id 41). It must not be the first page, or a layout change could not
  // be told apart.
  const std::int32_t marked = PageOfRow(*report, 40);
  ASSERT_GT(marked, 1);
  // Marking the report modified drops its layout, as an edit on the design page would; layoutValid
  // shows it.
  frame->SetReportModified(report.get(), true);
  ASSERT_FALSE(report->layoutValid);
  page->GetPreview()->SetCurrentPage(marked);
  // Rendering must lay the pages out again from the prepared data rather than draw a blank page.
  page->GetPreview()->RenderPage(marked);
  EXPECT_GT(PixelsDrawnOnPage(page), 100);
  EXPECT_EQ(script.generationDialogs, 1);  // the data were not read again

  // Find still knows the page of a row while the current page, already
  // rendered, has not needed the pages again.
  page->GetPreview()->SetCurrentPage(1);
  page->GetPreview()->RenderPage(1);
  // A second edit after page 1 was rendered, so Find itself must lay the pages out to learn the
  // page of each match.
  frame->SetReportModified(report.get(), true);
  page->GetFindBox()->SetValue("MATCH");
  ClickAndFollow(page->GetFindButton());
  EXPECT_EQ(page->GetPreview()->GetCurrentPage(), PageOfRow(*report, 3));
  ClickAndFollow(page->GetFindButton());
  EXPECT_EQ(page->GetPreview()->GetCurrentPage(), marked);
}

// An export after new page settings lays the report out for another page; the
// open preview lays it out for its own page again before it draws one.
TEST_F(OutputTest, AnOpenPreviewDrawsPagesLaidOutForItsOwnPage) {
  ModalScript script;
  ReportPreviewPage* page = OpenPreview(script);
  ASSERT_NE(page, nullptr);
  // The printout holds the printable height that the preview lays its pages out for.
  auto* printout = dynamic_cast<MyPrintout*>(page->GetPreview()->GetPrintout());
  ASSERT_NE(printout, nullptr);
  const std::int32_t marked = PageOfRow(*report, 40);
  ASSERT_GT(marked, 1);
  std::int32_t pages = 0, footer = 0, header = 0;
  // Laying out for half the printable height puts fewer rows on each page, so row 40 moves to
  // another page.
  ASSERT_GE(report->PreparePrinting(printout->PrintableHeight() / 2, &pages, &footer, &header, false), 0);
  ASSERT_NE(PageOfRow(*report, 40), marked);
  page->GetPreview()->SetCurrentPage(marked);
  page->GetPreview()->RenderPage(marked);
  // Rendering a preview page lays the report out for the printout's own height again, which puts
  // row 40 back on its page.
  EXPECT_EQ(report->layoutHeight, printout->PrintableHeight());
  EXPECT_EQ(PageOfRow(*report, 40), marked);
  EXPECT_EQ(script.generationDialogs, 1);
}

// A page slow to draw (every row runs a formula to its limit, most of a
// minute of processor time a page) is cut short at the report's time-out,
// and the preview says so until a page is drawn whole again.
TEST_F(OutputTest, APreviewPageSlowToDrawIsCutShortAtTheTimeOut) {
  apptest::MakeRowsSlowToDraw(*report);
  // A 3-second time-out against pages that would take most of a minute, so the first page is cut
  // short.
  report->generation.timeoutSeconds = 3;
  ModalScript script;
  // Processor time rather than wall time is measured, so a loaded machine makes the test slower
  // but does not fail it.
  const double processorAtStart = testsupport::ProcessorSeconds();
  ReportPreviewPage* page = OpenPreview(script);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(apptest::RunUntilPageDrawn(page));
  const double processorSeconds = testsupport::ProcessorSeconds() - processorAtStart;
  EXPECT_EQ(page->GetRenderTimeLabel()->GetLabel(), "Page cut short: Report generation timed out.");
  // The data, the layout and at most the time-out of drawing, in processor
  // time, so a busy machine only makes it slower.
  EXPECT_LT(processorSeconds, 3 + 6.0);

  // With these conditional formats gone, page 1 is expected to draw whole, and the label to show a
  // generating time again.
  report->sections[1]->shapes[1]->conditionalFormats.clear();
  page->GetPreview()->RenderPage(1);
  wxTheApp->ProcessIdle();
  EXPECT_TRUE(page->GetRenderTimeLabel()->GetLabel().StartsWith("Generating time: "))
      << page->GetRenderTimeLabel()->GetLabel();
  // Neither the cut-short page nor the redraw read the data again.
  EXPECT_EQ(script.generationDialogs, 1);
}

// An edit that changes the number of pages: once a page is drawn again, the
// preview counts the new pages, keeps its page and reads no data.
TEST_F(OutputTest, AnOpenPreviewFollowsThePageCountOfAnEdit) {
  ModalScript script;
  ReportPreviewPage* page = OpenPreview(script);
  ASSERT_NE(page, nullptr);
  const int before = page->GetPreview()->GetMaxPage();
  page->GetPreview()->SetZoom(50);
  page->GetPreview()->SetCurrentPage(2);
  for (QuorvelSection* section : report->sections)
    if (section->kind == SectionKind::Details) section->height *= 2;
  frame->SetReportModified(report.get(), true);
  // Rendering page 2 after the edit lays the report out again. The preview takes up the new page
  // count at idle time, waited for over up to 50 rounds.
  page->GetPreview()->RenderPage(2);
  for (int i = 0; i < 50 && page->GetPreview()->GetMaxPage() == before; ++i) {
    wxTheApp->ProcessIdle();
    wxTheApp->Yield();
  }
  EXPECT_GT(page->GetPreview()->GetMaxPage(), before);
  // The new count matches the report's layout, while page 2, zoom 50 and the page box are kept.
  EXPECT_EQ(page->GetPreview()->GetMaxPage(), static_cast<int>(report->layoutPages.size()));
  EXPECT_EQ(page->GetPreview()->GetCurrentPage(), 2);
  EXPECT_EQ(page->GetPreview()->GetZoom(), 50);
  EXPECT_EQ(PageBoxText(page), "2");
  EXPECT_EQ(script.generationDialogs, 1);
}

// An edit that takes the data away while the database fails: the open preview
// tries once, says why, renders no page without its rows and tries again
// when Find is used.
TEST_F(OutputTest, AnOpenPreviewThatCannotPrepareItsDataAgainSaysWhyOnce) {
  ModalScript script;
  ReportPreviewPage* page = OpenPreview(script);
  ASSERT_NE(page, nullptr);
  wxTheApp->Yield();
  // The real database is moved aside and replaced by a file that is not a database, so any new
  // read fails.
  const std::string kept = db + ".kept";
  ASSERT_EQ(std::rename(db.c_str(), kept.c_str()), 0);
  {
    wxFFile file(wxString::FromUTF8(db), "w");
    ASSERT_TRUE(file.Write(wxString(' ', 4096) + "not a database"));
  }
  SetDebugLogFolderForTesting(wxString::FromUTF8(folder.Path()));
  SetDebugLogEnabled(true);
  const wxString log = DebugLogFilePath();
  const int renders = PreviewRenders(log);
  wxPrintPreview* old = page->GetPreview();
  // Adding a variable drops the prepared data, and marking the report modified tells the open
  // preview.
  AddNewVariable(*report);
  frame->SetReportModified(report.get(), true);
  // Asking for page 2 makes the preview need its rows, which it tries to prepare at idle time.
  old->SetCurrentPage(2);
  script.Message();
  // Waits up to 500 rounds for the failure message. Then 50 more rounds pass to show that no
  // second attempt and no second message follow.
  for (int i = 0; i < 500 && script.messages.empty(); ++i) {
    wxTheApp->ProcessIdle();
    wxTheApp->Yield();
  }
  for (int i = 0; i < 50; ++i) {
    wxTheApp->ProcessIdle();
    wxTheApp->Yield();
  }
  // One dialog more than the first preview: the preview tried once.
  EXPECT_EQ(script.generationDialogs, 2);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].caption, "Generating report");
  EXPECT_EQ(page->GetPreview(), old);
  EXPECT_EQ(page->GetRenderTimeLabel()->GetLabel(), "Not refreshed: " + script.messages[0].message.BeforeFirst('\n'));
  // No page was rendered without its rows.
  EXPECT_EQ(PreviewRenders(log), renders);
  SetDebugLogEnabled(false);
  SetDebugLogFolderForTesting("");

  // The junk file is removed and the real database put back, so the next try can succeed.
  ASSERT_EQ(std::remove(db.c_str()), 0);
  ASSERT_EQ(std::rename(kept.c_str(), db.c_str()), 0);
  page->GetFindBox()->SetValue("match");
  ClickAndFollow(page->GetFindButton());
  for (int i = 0; i < 500 && page->GetNextFindRow() == 0; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield();
  }
  // Find triggers the third generation, which succeeds. Row 3 is found, so the next row is 4, and
  // a new preview replaces the old one.
  EXPECT_EQ(script.generationDialogs, 3);
  EXPECT_EQ(page->GetNextFindRow(), 4);
  EXPECT_NE(page->GetPreview(), old);
  EXPECT_EQ(page->GetPreview()->GetCurrentPage(), PageOfRow(*report, 3));
  EXPECT_EQ(page->GetFindBox()->GetValue(), "match");
  // The new page may be drawn only at idle time, so up to 200 rounds are allowed for red pixels to
  // appear.
  for (int i = 0; i < 200 && RedPixelsShown(page) == 0; ++i) {
    wxTheApp->ProcessIdle();
    wxTheApp->Yield();
  }
  EXPECT_GT(RedPixelsShown(page), 100);
}

// Data prepared anew by another command (the data preview forces a run): the
// open preview lays its pages out from them, and Find searches what they show.
TEST_F(OutputTest, AnOpenPreviewFollowsDataPreparedByAnotherCommand) {
  ModalScript script;
  ReportPreviewPage* page = OpenPreview(script);
  ASSERT_NE(page, nullptr);
  wxPrintPreview* old = page->GetPreview();
  const int pages = old->GetMaxPage();
  std::string error;
  // CreateSqliteDatabase runs the statement on the existing file. Renaming id 41 means a search
  // for "renamed" will land on row 40.
  ASSERT_TRUE(CreateSqliteDatabase(db, "UPDATE t SET name = 'renamed' WHERE id = 41;", &error)) << error;
  // This forced preparation stands for the other command's run; it is the second dialog.
  ASSERT_TRUE(EnsureReportDataPrepared(report.get(), frame, true));
  EXPECT_EQ(script.generationDialogs, 2);
  // The open preview notices the new data at idle time and replaces its wxPrintPreview.
  for (int i = 0; i < 500 && page->GetPreview() == old; ++i) {
    wxTheApp->ProcessIdle();
    wxTheApp->Yield();
  }
  EXPECT_NE(page->GetPreview(), old);
  // Same page count, laid out from the data already prepared, so no third dialog follows.
  EXPECT_EQ(page->GetPreview()->GetMaxPage(), pages);
  EXPECT_EQ(script.generationDialogs, 2);  // laid out from the data, not read again
  page->GetFindBox()->SetValue("renamed");
  ClickAndFollow(page->GetFindButton());
  // Find searches the new data: "renamed" is in row 40, so the next row is 41.
  EXPECT_EQ(page->GetNextFindRow(), 41);
  EXPECT_EQ(page->GetPreview()->GetCurrentPage(), PageOfRow(*report, 40));
}

TEST_F(OutputTest, TheCloseButtonRemovesOnlyThePreviewTab) {
  ModalScript script;
  ReportPreviewPage* page = OpenPreview(script);
  ASSERT_NE(page, nullptr);
  // The close button sits on the preview's control bar under the standard preview-close id.
  wxWindow* close = page->GetControlBar()->FindWindow(wxID_PREVIEW_CLOSE);
  ASSERT_NE(close, nullptr);
  Click(close);
  // Pending events are processed so any removal queued by the click takes effect before the count
  // is read.
  wxTheApp->ProcessPendingEvents();
  wxTheApp->Yield();
  EXPECT_EQ(frame->GetNotebook()->GetPageCount(), 0u);
  // Closing a preview keeps the report's prepared data.
  EXPECT_EQ(report->rowCount, 60);
}

TEST_F(OutputTest, ExportPdfAddsTheExtensionAndWritesEveryPage) {
  ModalScript script;
  const wxString chosen = Path("out");
  // Queues the file dialog's answer and then the answer to the success message.
  script.File(chosen).Message();
  ExportReportPdf(frame, report.get());
  ASSERT_EQ(script.fileDialogs.size(), 1u);
  EXPECT_EQ(script.fileDialogs[0].caption, "Export PDF");
  EXPECT_EQ(script.fileDialogs[0].wildcard, "PDF files (*.pdf)|*.pdf|All files (*.*)|*.*");
  // The default file is the export base name with the PDF extension.
  EXPECT_EQ(script.fileDialogs[0].defaultFile, "rows.pdf");
  EXPECT_EQ(script.fileDialogs[0].name, "filedlg");
  const wxString pdf = chosen + ".pdf";
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].message, "PDF exported. [" + pdf + "]");
  EXPECT_EQ(script.messages[0].caption, "Export PDF");
  EXPECT_TRUE(script.messages[0].style & wxICON_INFORMATION);
  const std::string file = pdf.utf8_string();
  // qpdf --check must report no syntax or stream errors, showing the file is a well-formed PDF.
  EXPECT_NE(ShellOutput("qpdf --check '" + file + "'").find("No syntax or stream encoding errors"), std::string::npos);
  const std::string info = ShellOutput("pdfinfo '" + file + "'");
  // pdfinfo prints a "Pages:" line. The count starts 6 characters later, the length of "Pages:",
  // and std::stoi skips the spaces before it.
  const size_t at = info.find("Pages:");
  ASSERT_NE(at, std::string::npos) << info;
  // Every page the report laid out is written.
  EXPECT_EQ(std::stoi(info.substr(at + 6)), report->cachedPageCount) << info;
}

TEST_F(OutputTest, ExportPdfIntoAFolderThatIsNotThereSaysWhy) {
  ModalScript script;
  // A folder that does not exist makes the write fail.
  const wxString chosen = Path("missing/out.pdf");
  script.File(chosen).Message();
  ExportReportPdf(frame, report.get());
  ASSERT_EQ(script.messages.size(), 1u);
  // The message begins with a heading and the path, and gives the reason on the next line.
  EXPECT_TRUE(script.messages[0].message.StartsWith("Can't export PDF. [" + chosen + "]\n"))
      << script.messages[0].message;
  EXPECT_TRUE(script.messages[0].style & wxICON_ERROR);
  // Nothing is left at the chosen path.
  EXPECT_FALSE(wxFileName::Exists(chosen));
}

TEST_F(OutputTest, ACancelledFileDialogEndsTheCommand) {
  ModalScript script;
  // Both file dialogs are cancelled.
  script.Cancel().Cancel();
  ExportReportPdf(frame, report.get());
  ExportPreparedReportData(frame, report.get());
  // No generation ran: each command asks for the file before it prepares data.
  EXPECT_EQ(script.generationDialogs, 0);
}

// name labels the instance and chosen is the name typed into the file dialog. filter is the
// dialog's filter index, written the file expected on disk, and csv whether that file is CSV
// rather than JSON.
struct DataCase {
  const char* name;
  const char* chosen;
  int filter;
  const char* written;
  bool csv;
};

class DataExport : public OutputTest, public ::testing::WithParamInterface<DataCase> {};

// The same command writes CSV or JSON according to the filter index and the chosen name, as
// ChooseCsvExport decides.
TEST_P(DataExport, WritesTheFormatTheFilterOrNameAsksFor) {
  const DataCase& c = GetParam();
  ModalScript script;
  script.File(Path(c.chosen), c.filter).Message();
  ExportPreparedReportData(frame, report.get());
  ASSERT_EQ(script.fileDialogs.size(), 1u);
  EXPECT_EQ(script.fileDialogs[0].caption, "Export report data");
  // The default data file is the base name with "-data" and the JSON extension.
  EXPECT_EQ(script.fileDialogs[0].defaultFile, "rows-data.json");
  const wxString written = Path(c.written);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].message, "Report data exported. [" + written + "]");
  EXPECT_EQ(script.messages[0].caption, "Export report data");
  const std::string file = written.utf8_string();
  if (c.csv) {
    // Reads the CSV allowing a byte-order mark, with ';' as delimiter. The 61 rows are the header
    // plus 60 data rows, and r[4] is data row 3 (id 4), whose second column holds "match".
    EXPECT_EQ(Python("import csv,sys; r=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline=''),"
                     "delimiter=';')); print(len(r), r[4][1])",
                     file),
              "61 match\n");
  } else {
    // The JSON export carries a format name, a version, the row count and one entry per row: 60
    // and 60.
    EXPECT_EQ(Python("import json,sys; d=json.load(open(sys.argv[1],encoding='utf-8')); "
                     "print(d['format'], d['version'], d['report']['rowCount'], len(d['report']['rows']))",
                     file),
              "QuorvelsData 1 60 60\n");
  }
}

// Filter 1 writes CSV and forces data.csv even for a .json name. Filter 0 keeps the .csv name and
// writes CSV. Filter 2 on a bare name writes JSON and adds .json. Filter 0 keeps data.JSON, whose
// extension matches apart from case.
INSTANTIATE_TEST_SUITE_P(Formats, DataExport,
                         ::testing::Values(DataCase{"CsvFilterOnJsonName", "data.json", 1, "data.csv", true},
                                           DataCase{"JsonFilterOnCsvName", "data.csv", 0, "data.csv", true},
                                           DataCase{"AllFilesWithoutExtension", "data", 2, "data.json", false},
                                           DataCase{"JsonFilter", "data.JSON", 0, "data.JSON", false}),
                         [](const ::testing::TestParamInfo<DataCase>& info) { return std::string(info.param.name); });

TEST_F(OutputTest, AForcedExtensionOntoAnExistingFileAsksAgain) {
  // A 4-byte file ("keep") already has the name the forced extension will produce.
  const wxString existing = Path("taken.pdf");
  {
    wxFFile file(existing, "w");
    file.Write("keep");
  }
  ModalScript script;
  // The chosen "taken" becomes taken.pdf, which exists, so a yes/no question follows, and the
  // answer No ends the command.
  script.File(Path("taken")).Message(wxID_NO);
  ExportReportPdf(frame, report.get());
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_TRUE(script.messages[0].message.Contains(existing));
  EXPECT_TRUE(script.messages[0].style & wxYES_NO);
  // Declining leaves the file untouched and runs no generation.
  EXPECT_EQ(wxFileName::GetSize(existing), 4u);
  EXPECT_EQ(script.generationDialogs, 0);

  ModalScript again;
  // Yes to the overwrite question, then the answer to the success message.
  again.File(Path("taken")).Message(wxID_YES).Message();
  ExportReportPdf(frame, report.get());
  ASSERT_EQ(again.messages.size(), 2u);
  EXPECT_TRUE(again.messages[1].message.StartsWith("PDF exported."));
  // The existing file was replaced by the PDF.
  EXPECT_GT(wxFileName::GetSize(existing), 4u);
}

TEST_F(OutputTest, AFailedPreparationEndsEveryCommandAfterItsOwnMessage) {
  // Every command below prepares the data first, and the query fails at that stage.
  report->sql = "SELECT * FROM nowhere";
  ModalScript script;
  script.Message();                      // preview
  script.File(Path("a.pdf")).Message();  // PDF
  script.Message();                      // print
  // Each command shows its own "Generating report" message and stops, so no preview tab opens and
  // no PDF is written.
  EXPECT_EQ(ShowReportPreview(frame, report.get()), nullptr);
  ExportReportPdf(frame, report.get());
  PrintReportPages(frame, report.get());
  ASSERT_EQ(script.messages.size(), 3u);
  for (const SeenMessage& m : script.messages) EXPECT_EQ(m.caption, "Generating report");
  EXPECT_EQ(frame->GetNotebook()->GetPageCount(), 0u);
  EXPECT_FALSE(wxFileName::Exists(Path("a.pdf")));
}

TEST_F(OutputTest, PageSettingsApplyTheDialogOrRefuseWithTheReason) {
  int applied = 0;
  ModalScript script;
  // Answers the page setup dialog as a user would, with new top-left margins and landscape
  // orientation, then OK.
  script.Custom([](wxDialog* dialog) {
    auto* setup = dynamic_cast<wxPageSetupDialogBase*>(dialog);
    EXPECT_NE(setup, nullptr);
    if (!setup) return static_cast<int>(wxID_CANCEL);
    setup->GetPageSetupDialogData().SetMarginTopLeft(wxPoint(20, 25));
    setup->GetPageSetupDialogData().GetPrintData().SetOrientation(wxLANDSCAPE);
    return static_cast<int>(wxID_OK);
  });
  // The callback runs only when the settings are accepted.
  EditReportPageSettings(frame, report.get(), [&] { ++applied; });
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(report->GetMarginTopLeft(), wxPoint(20, 25));
  // 2 is wxLANDSCAPE's value. The frame's print data take the orientation too.
  EXPECT_EQ(report->GetOrientation(), 2);
  EXPECT_EQ(frame->GetPrintData()->GetOrientation(), wxLANDSCAPE);

  ModalScript refused;
  // Margins of 200 on both sides leave no printable width, so the settings are refused.
  refused.Custom([](wxDialog* dialog) {
           auto* setup = dynamic_cast<wxPageSetupDialogBase*>(dialog);
           if (!setup) return static_cast<int>(wxID_CANCEL);
           setup->GetPageSetupDialogData().SetMarginTopLeft(wxPoint(200, 25));
           setup->GetPageSetupDialogData().SetMarginBottomRight(wxPoint(200, 25));
           return static_cast<int>(wxID_OK);
         })
      .Message();
  EditReportPageSettings(frame, report.get(), [&] { ++applied; });
  // A refusal runs no callback and shows the reason. The margins keep the values from the first
  // dialog.
  EXPECT_EQ(applied, 1);
  ASSERT_EQ(refused.messages.size(), 1u);
  EXPECT_EQ(refused.messages[0].message, "Page margins leave no printable area.");
  EXPECT_EQ(refused.messages[0].caption, "Page settings");
  EXPECT_EQ(report->GetMarginTopLeft(), wxPoint(20, 25));
  // Page settings never prepare data.
  EXPECT_EQ(script.generationDialogs + refused.generationDialogs, 0);
}

// A report without sections still previews (one empty page) and exports;
// a data export into a folder that is not there says why.
TEST_F(OutputTest, AReportWithoutSectionsPreviewsAndExportsAnEmptyPage) {
  // The report holds its sections as raw pointers. They are deleted and the list cleared, so no
  // dangling pointers remain in it.
  for (QuorvelSection* section : report->sections) delete section;
  report->sections.clear();
  ModalScript script;
  ReportPreviewPage* page = ShowReportPreview(frame, report.get());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetPreview()->GetMaxPage(), 1);
  script.File(Path("empty.pdf")).Message();
  ExportReportPdf(frame, report.get());
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_TRUE(script.messages[0].message.StartsWith("PDF exported.")) << script.messages[0].message;

  // A data export needs no sections either. The missing folder makes it fail with the path and the
  // reason.
  script.File(Path("missing/data.json")).Message();
  ExportPreparedReportData(frame, report.get());
  ASSERT_EQ(script.messages.size(), 2u);
  EXPECT_TRUE(script.messages[1].message.StartsWith("Can't export report data. [" + Path("missing/data.json") + "]\n"))
      << script.messages[1].message;
  EXPECT_TRUE(script.messages[1].style & wxICON_ERROR);
}

// The example that comes with the project: its script makes the database,
// the report opens, generates with its subreport, previews and exports.
TEST_F(OutputTest, TheExampleReportOpensGeneratesAndExports) {
  const std::string source = QUORVELS_SOURCE_DIR;
  // The example's script builds the database in the temporary folder beside the report file.
  // "made" is printed only when the script succeeds, because of &&.
  const std::string made = ShellOutput("python3 '" + source + "/examples/make_sales_db.py' '" + folder.Path() +
                                       "' '" + source + "/examples/sales_report.json' && echo made");
  ASSERT_EQ(made, "made\n");
  Quorvel example("");
  // LoadFromFile returns 0 on success.
  ASSERT_EQ(example.LoadFromFile(Path("sales_report.json"), ""), 0);
  EXPECT_EQ(example.name, "Sales by region");
  ASSERT_EQ(example.subReports.size(), 1u);
  Quorvel* top = example.subReports[0];
  EXPECT_EQ(example.groups->GetCount(), 1u);
  EXPECT_EQ(example.variables->GetCount(), 1u);
  EXPECT_GE(example.summaries->GetCount(), 1u);
  int charts = 0, barcodes = 0, subreports = 0;
  // Booleans add as 0 or 1, counting charts, barcodes and the subreport element named after the
  // loaded subreport.
  for (const QuorvelSection* section : example.sections) {
    for (const DragShape* shape : section->shapes) {
      charts += shape->kind == ShapeKind::Chart;
      barcodes += shape->barcode != BarcodeType::None;
      subreports += shape->kind == ShapeKind::SubReport && shape->name == top->name;
    }
  }
  EXPECT_EQ(charts, 1);
  EXPECT_EQ(barcodes, 1);
  EXPECT_EQ(subreports, 1);

  ModalScript script;
  ReportPreviewPage* page = ShowReportPreview(frame, &example);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(script.generationDialogs, 2);  // the report, then its subreport
  EXPECT_EQ(example.rowCount, 240);
  EXPECT_EQ(top->rowCount, 5);
  // All five best sellers fit the subreport element, which shows only its
  // first page.
  EXPECT_EQ(top->layoutPages.size(), 1u);
  EXPECT_EQ(top->parameters->GetCurrentValue(0), "2026");
  EXPECT_FALSE(example.preparedCharts.empty());
  EXPECT_GT(page->GetPreview()->GetMaxPage(), 2);
  ASSERT_TRUE(apptest::RunUntilPageDrawn(page));
  // More than 2000 drawn pixels means the page has content, not a nearly blank sheet.
  EXPECT_GT(PixelsDrawnOnPage(page), 2000);

  page->GetFindBox()->SetValue("stapler");
  ClickAndFollow(page->GetFindButton());
  // The next find row is one past the row found, so subtracting 1 gives that row. When nothing is
  // found, 0 gives -1 and the assertion fails.
  const std::int32_t row = page->GetNextFindRow() - 1;
  ASSERT_GE(row, 0);
  EXPECT_EQ(page->GetPreview()->GetCurrentPage(), PageOfRow(example, row));

  script.File(Path("sales")).Message();
  ExportReportPdf(frame, &example);
  const std::string pdf = folder.File("sales.pdf");
  EXPECT_NE(ShellOutput("qpdf --check '" + pdf + "'").find("No syntax or stream encoding errors"), std::string::npos);
  const std::string info = ShellOutput("pdfinfo '" + pdf + "'");
  const size_t at = info.find("Pages:");
  ASSERT_NE(at, std::string::npos) << info;
  EXPECT_EQ(std::stoi(info.substr(at + 6)), page->GetPreview()->GetMaxPage());

  // Queues two exports: filter 1 for the CSV, then filter 0 for the JSON, each followed by its
  // success message.
  script.File(Path("sales-data.csv"), 1).Message().File(Path("sales-data.json"), 0).Message();
  ExportPreparedReportData(frame, &example);
  ExportPreparedReportData(frame, &example);
  // The 241 rows are the header plus the report's 240 data rows.
  EXPECT_EQ(Python("import csv,sys; r=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline=''),"
                   "delimiter=';')); print(len(r))",
                   folder.File("sales-data.csv")),
            "241\n");
  // The JSON also carries the subreport's data: one subreport with its 5 rows.
  EXPECT_EQ(Python("import json,sys; d=json.load(open(sys.argv[1],encoding='utf-8')); r=d['report']; "
                   "print(r['rowCount'], len(r['subreports']), r['subreports'][0]['rowCount'])",
                   folder.File("sales-data.json")),
            "240 1 5\n");
  // The exports reuse the data prepared for the preview.
  EXPECT_EQ(script.generationDialogs, 2);
}

// The main road through the window's own commands: open the example, preview
// it, find a row, export PDF, CSV and JSON.
TEST_F(OutputTest, TheExampleThroughTheWindowsCommands) {
  const std::string source = QUORVELS_SOURCE_DIR;
  ASSERT_EQ(ShellOutput("python3 '" + source + "/examples/make_sales_db.py' '" + folder.Path() + "' '" + source +
                        "/examples/sales_report.json' && echo made"),
            "made\n");
  // Sends a menu command to the frame as its menu or toolbar would, through the frame's own event
  // handling.
  auto command = [this](int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
  };
  ModalScript script;
  // Answers the Open command's file dialog.
  script.File(Path("sales_report.json"));
  command(qvid::MenuOpen);
  wxAuiNotebook* notebook = frame->GetNotebook();
  ASSERT_EQ(notebook->GetPageCount(), 1u);
  ASSERT_NE(frame->GetCurrentDesignPage(), nullptr);
  Quorvel* example = frame->GetCurrentDesignPage()->canvas->report;
  ASSERT_NE(example, nullptr);
  EXPECT_EQ(example->name, "Sales by region");

  command(qvid::MenuPreview);
  // The report and its subreport are each prepared once.
  EXPECT_EQ(script.generationDialogs, 2);
  ASSERT_EQ(notebook->GetPageCount(), 2u);
  EXPECT_EQ(notebook->GetPageText(1), "Preview - sales_report.json");
  auto* page = dynamic_cast<ReportPreviewPage*>(notebook->GetPage(1));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(notebook->GetSelection(), 1);
  EXPECT_EQ(page->GetReport(), example);
  EXPECT_GT(page->GetPreview()->GetMaxPage(), 2);
  ASSERT_TRUE(apptest::RunUntilPageDrawn(page));
  EXPECT_GT(PixelsDrawnOnPage(page), 2000);
  // The commands still act on the design tab's report with the preview in front.
  EXPECT_EQ(frame->GetCurrentDesignPage()->canvas->report, example);

  page->GetFindBox()->SetValue("Scissors");
  ClickAndFollow(page->GetFindButton());
  ASSERT_GT(page->GetNextFindRow(), 0);
  EXPECT_EQ(page->GetPreview()->GetCurrentPage(), PageOfRow(*example, page->GetNextFindRow() - 1));

  // The toolbar's preview opens another tab and reuses the data.
  command(qvid::ToolPreview);
  EXPECT_EQ(notebook->GetPageCount(), 3u);
  EXPECT_EQ(script.generationDialogs, 2);

  script.File(Path("road")).Message();
  command(qvid::MenuExportPdf);
  EXPECT_NE(ShellOutput("qpdf --check '" + folder.File("road.pdf") + "'").find("No syntax or stream encoding errors"),
            std::string::npos);
  const std::string info = ShellOutput("pdfinfo '" + folder.File("road.pdf") + "'");
  const size_t at = info.find("Pages:");
  ASSERT_NE(at, std::string::npos) << info;
  EXPECT_EQ(std::stoi(info.substr(at + 6)), page->GetPreview()->GetMaxPage());

  // Both exports choose "road-data": filter 1 makes road-data.csv and filter 0 makes
  // road-data.json.
  script.File(Path("road-data"), 1).Message().File(Path("road-data"), 0).Message();
  command(qvid::MenuExportData);
  command(qvid::MenuExportData);
  // The header's second column is "data.region", since the example's columns carry the table
  // "data".
  EXPECT_EQ(Python("import csv,sys; r=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline=''),"
                   "delimiter=';')); print(len(r), r[0][1])",
                   folder.File("road-data.csv")),
            "241 data.region\n");
  EXPECT_EQ(Python("import json,sys; d=json.load(open(sys.argv[1],encoding='utf-8')); print(d['report']['rowCount'])",
                   folder.File("road-data.json")),
            "240\n");
  EXPECT_EQ(script.generationDialogs, 2);
  // Three messages so far: one for the PDF and one for each data export.
  ASSERT_EQ(script.messages.size(), 3u);
  EXPECT_EQ(script.messages[0].message, "PDF exported. [" + Path("road.pdf") + "]");

  // Page settings change the report and mark it modified; no data are
  // prepared. They drop the layout; the preview in front may lay it out again
  // for its page as soon as it repaints.
  EXPECT_FALSE(frame->IsReportModified(example));
  // layoutRevision must grow when the page settings drop the layout.
  const std::uint64_t layoutBefore = example->layoutRevision;
  script.Custom([](wxDialog* dialog) {
    auto* setup = dynamic_cast<wxPageSetupDialogBase*>(dialog);
    if (!setup) return static_cast<int>(wxID_CANCEL);
    setup->GetPageSetupDialogData().SetMarginTopLeft(wxPoint(25, 20));
    return static_cast<int>(wxID_OK);
  });
  command(qvid::MenuPageSetup);
  EXPECT_EQ(example->GetMarginTopLeft(), wxPoint(25, 20));
  EXPECT_TRUE(frame->IsReportModified(example));
  EXPECT_GT(example->layoutRevision, layoutBefore);
  EXPECT_EQ(script.generationDialogs, 2);

  // Closing the design tab (after saying not to save) takes its preview tabs
  // with it, before the report goes.
  frame->SetMessageBoxHandler([&](const wxString& m, const wxString& c, long style) {
    script.messages.push_back({m, c, style});
    return wxNO;
  });
  wxAuiTabCtrl* strip = nullptr;
  int position = -1;
  // Finds the tab strip and position of the design tab, so its close button can be pressed.
  ASSERT_TRUE(notebook->FindTab(notebook->GetPage(0), &strip, &position));
  // A button event with the close id and the tab's position, sent to the strip as a click on the
  // tab's close button would be.
  wxAuiNotebookEvent close(wxEVT_AUINOTEBOOK_BUTTON, strip->GetId());
  close.SetInt(wxAUI_BUTTON_CLOSE);
  close.SetSelection(position);
  close.SetEventObject(strip);
  strip->GetEventHandler()->ProcessEvent(close);
  // Closing may finish only after pending events, so up to 200 rounds are allowed for every tab to
  // go.
  for (int i = 0; i < 200 && notebook->GetPageCount() > 0; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield();
  }
  // The handler refers to this test's script, so it is removed while the script still exists.
  frame->SetMessageBoxHandler(nullptr);
  EXPECT_EQ(notebook->GetPageCount(), 0u);
  // The fourth message is the unsaved-changes question. The preview tabs went with the design tab.
  ASSERT_EQ(script.messages.size(), 4u);
  EXPECT_EQ(script.messages[3].caption, "Unsaved changes");
}

// Returns the first direct child of parent whose text matches exactly, or an invalid id when none
// does.
wxTreeItemId TreeChild(const wxTreeCtrl& tree, const wxTreeItemId& parent, const wxString& text) {
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = tree.GetFirstChild(parent, cookie); child.IsOk();
       child = tree.GetNextChild(parent, cookie)) {
    if (tree.GetItemText(child) == text) return child;
  }
  return wxTreeItemId();
}

// Ink (not white) that the report's page draws inside its detail bands, drawn
// as the printout draws it, one pixel a layout unit.
int InkInDetailRows(Quorvel& report, int page, wxSize printable) {
  // Pages are counted from 1, and a page outside the layout has no ink.
  if (page < 1 || static_cast<size_t>(page) > report.layoutPages.size()) return 0;
  // The bitmap has the printable size in layout units, so band positions serve directly as pixel
  // rows.
  wxBitmap bitmap(printable.x, printable.y, 24);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    // The whole page is drawn, but only rows inside Details bands are counted below.
    report.RenderPage(dc, page, static_cast<std::int32_t>(report.layoutPages.size()), 0, 0);
  }
  const wxImage image = bitmap.ConvertToImage();
  int ink = 0;
  for (const LayoutBand& band : report.layoutPages[static_cast<size_t>(page) - 1].bands) {
    if (!band.section || band.section->kind != SectionKind::Details) continue;
    // Band rows are clamped to the image, so bands starting above it or running past its bottom
    // count only where drawn. A pixel is ink when any channel is below 128.
    for (int y = std::max(band.y, 0); y < std::min(band.y + band.height, image.GetHeight()); ++y)
      for (int x = 0; x < image.GetWidth(); ++x)
        if (image.GetRed(x, y) < 128 || image.GetGreen(x, y) < 128 || image.GetBlue(x, y) < 128) ++ink;
  }
  return ink;
}

// The example opened and previewed through the window's commands, on its
// second page.
class ExamplePreviewTest : public OutputTest {
 protected:
  // An ASSERT failure here returns only from this helper, so callers check HasFailure before going
  // on.
  void OpenExamplePreview() {
    const std::string source = QUORVELS_SOURCE_DIR;
    ASSERT_EQ(ShellOutput("python3 '" + source + "/examples/make_sales_db.py' '" + folder.Path() + "' '" + source +
                          "/examples/sales_report.json' && echo made"),
              "made\n");
    script.File(Path("sales_report.json"));
    // Opening the example through the menu makes its design tab current, and the report is read
    // from that tab.
    Command(qvid::MenuOpen);
    ASSERT_NE(frame->GetCurrentDesignPage(), nullptr);
    example = frame->GetCurrentDesignPage()->canvas->report;
    Command(qvid::MenuPreview);
    page = dynamic_cast<ReportPreviewPage*>(frame->GetNotebook()->GetCurrentPage());
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(script.generationDialogs, 2);
    // Page 2 is set so the tests can see it survive a rebuild.
    page->GetPreview()->SetCurrentPage(2);
    wxTheApp->Yield();
  }
  void Command(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
  }
  // The explorer's own popup command on the item selected in its tree: Add
  // on a category, Delete on an item under it.
  void ExplorerCommand(const char* category, const char* item) {
    // Without an item, the category is selected and Add is sent; with one, that item is selected
    // and Delete is sent, both as the tree's popup menu would.
    wxTreeCtrl& tree = *frame->GetExplorerTree();
    wxTreeItemId selected = TreeChild(tree, tree.GetRootItem(), category);
    ASSERT_TRUE(selected.IsOk());
    if (item) selected = TreeChild(tree, selected, item);
    ASSERT_TRUE(selected.IsOk());
    tree.SelectItem(selected);
    wxCommandEvent popup(wxEVT_MENU, item ? qvid::PopupDelete : qvid::PopupAdd);
    popup.SetEventObject(&tree);
    tree.ProcessWindowEvent(popup);
  }
  // Find "East" through the page's button; the row it found.
  std::int32_t FindEast() {
    // Waits up to 500 rounds, since Find may first have to prepare the data. Returns the row
    // found, or -1 if there is none.
    page->GetFindBox()->SetValue("East");
    ClickAndFollow(page->GetFindButton());
    for (int i = 0; i < 500 && page->GetNextFindRow() == 0; ++i) {
      wxTheApp->ProcessPendingEvents();
      wxTheApp->Yield();
    }
    return page->GetNextFindRow() - 1;
  }
  void ExpectFoundAndShown(std::int32_t row) {
    ASSERT_GE(row, 0);
    // Searching from the found row returns that same row, proving it contains "East".
    EXPECT_EQ(example->FindRow("East", row), row);
    EXPECT_EQ(page->GetPreview()->GetCurrentPage(), PageOfRow(*example, row));
    EXPECT_EQ(PageBoxText(page), wxString::Format("%d", PageOfRow(*example, row)));
  }
  // The preview's last page, drawn once the page asks for it, shows its rows.
  void ExpectRowsOnTheLastPage() {
    // After the edit, the data are prepared again: 240 rows, with dataValid set.
    EXPECT_EQ(example->rowCount, 240);
    EXPECT_EQ(example->dataValid, 1);
    const int last = page->GetPreview()->GetMaxPage();
    EXPECT_EQ(last, static_cast<int>(example->layoutPages.size()));
    page->GetPreview()->SetCurrentPage(last);
    // The last page may be drawn only at idle time, so up to 200 rounds are allowed.
    for (int i = 0; i < 200 && PixelsDrawnOnPage(page) == 0; ++i) {
      wxTheApp->ProcessIdle();
      wxTheApp->Yield();
    }
    EXPECT_GT(PixelsDrawnOnPage(page), 2000);
    auto* printout = dynamic_cast<MyPrintout*>(page->GetPreview()->GetPrintout());
    ASSERT_NE(printout, nullptr);
    // Ink inside Details bands shows the last page has rows, not only its other bands.
    EXPECT_GT(InkInDetailRows(*example, last, wxSize(printout->PrintableWidth(), printout->PrintableHeight())), 200);
  }

  ModalScript script;
  Quorvel* example = nullptr;
  ReportPreviewPage* page = nullptr;
};

// name labels the instance and category is the explorer category acted on.
struct ListEditCase {
  const char* name;
  const char* category;
  const char* item;  // deleted when set, else a new item is added
};

class PreviewAfterListEdit : public ExamplePreviewTest, public ::testing::WithParamInterface<ListEditCase> {};

// An explorer edit that drops the report's prepared data: the open preview
// prepares them again at idle time (the report, not its subreport, whose data
// stayed) and shows its rows, and Find searches them.
TEST_P(PreviewAfterListEdit, PreparesTheDataAgainAndShowsTheirRows) {
  const ListEditCase& c = GetParam();
  OpenExamplePreview();
  ASSERT_FALSE(HasFailure());
  wxPrintPreview* old = page->GetPreview();
  ExplorerCommand(c.category, c.item);
  for (int i = 0; i < 500 && page->GetPreview() == old; ++i) {
    wxTheApp->ProcessIdle();
    wxTheApp->Yield();
  }
  EXPECT_NE(page->GetPreview(), old);
  EXPECT_EQ(page->GetPreview()->GetCurrentPage(), 2);
  // Three dialogs in all: two from opening the preview and one for the report prepared again.
  EXPECT_EQ(script.generationDialogs, 3);
  ExpectRowsOnTheLastPage();
  // Find uses the data prepared again, so no fourth dialog opens.
  ExpectFoundAndShown(FindEast());
  EXPECT_EQ(script.generationDialogs, 3);
}

// The explorer edits: adding a variable, a summary, a parameter or a group, or deleting the group
// named Region.
INSTANTIATE_TEST_SUITE_P(
    ExplorerEdits, PreviewAfterListEdit,
    ::testing::Values(ListEditCase{"AddVariable", "Variables", nullptr},
                      ListEditCase{"AddSummary", "Summaries", nullptr},
                      ListEditCase{"AddParameter", "Parameters", nullptr}, ListEditCase{"AddGroup", "Groups", nullptr},
                      ListEditCase{"DeleteGroup", "Groups", "Region"}),
    [](const ::testing::TestParamInfo<ListEditCase>& info) { return std::string(info.param.name); });

// Find right after such an edit, before any idle time, prepares the data the
// pages will show and searches those.
TEST_F(ExamplePreviewTest, FindRightAfterAnEditSearchesTheDataPreparedAgain) {
  OpenExamplePreview();
  ASSERT_FALSE(HasFailure());
  ExplorerCommand("Variables", nullptr);
  // Right after the edit, before any idle time, the data are marked not prepared.
  ASSERT_EQ(example->dataValid, 0);
  ExpectFoundAndShown(FindEast());
  EXPECT_EQ(script.generationDialogs, 3);
  // The new variable's column shows that Find searched data prepared after the edit.
  EXPECT_NE(std::find(example->columnNames.begin(), example->columnNames.end(), "{@New variable}"),
            example->columnNames.end());
  ExpectRowsOnTheLastPage();
  EXPECT_EQ(script.generationDialogs, 3);
}

// name labels the instance. When cancelled is true, the refresh is cancelled while another
// connection locks the file.
struct RefreshFailureCase {
  const char* name;
  bool cancelled;  // else the query fails
};

class ExportAfterFailedRefresh : public OutputTest, public ::testing::WithParamInterface<RefreshFailureCase> {};

// A refresh that does not end with new data keeps the old pages on screen,
// but the next export reads the database again: rows changed in between are
// in the file.
TEST_P(ExportAfterFailedRefresh, ReadsTheDatabaseAgain) {
  const RefreshFailureCase& c = GetParam();
  ModalScript script;
  ReportPreviewPage* page = OpenPreview(script);
  ASSERT_NE(page, nullptr);
  wxPrintPreview* old = page->GetPreview();
  const std::string kept = db + ".kept";
  sqlite3* holder = nullptr;
  if (c.cancelled) {
    // Another program holds the file; the user gives up waiting.
    ASSERT_EQ(sqlite3_open(db.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  } else {
    // The file is no database any more.
    ASSERT_EQ(std::rename(db.c_str(), kept.c_str()), 0);
    wxFFile file(wxString::FromUTF8(db), "w");
    ASSERT_TRUE(file.Write(wxString(' ', 4096) + "not a database"));
    file.Close();
  }
  // Twice: data kept from the first are kept by the second too.
  for (int refresh = 1; refresh <= 2; ++refresh) {
    std::unique_ptr<CancelWhenQueryRuns> cancel;
    if (c.cancelled)
      cancel = std::make_unique<CancelWhenQueryRuns>();
    else
      script.Message();
    // Each refresh runs one generation that ends without new data, so the count grows by one per
    // round.
    ClickAndFollow(page->GetRefreshButton());
    if (cancel) {
      EXPECT_TRUE(cancel->fired);
    }
    EXPECT_EQ(script.generationDialogs, 1 + refresh);
    EXPECT_EQ(page->GetPreview(), old);
    EXPECT_TRUE(page->GetRenderTimeLabel()->GetLabel().StartsWith("Not refreshed: "))
        << page->GetRenderTimeLabel()->GetLabel();
    EXPECT_EQ(report->rowCount, 60);
    old->SetCurrentPage(1 + refresh);
    old->RenderPage(1 + refresh);
    EXPECT_GT(RedPixelsShown(page), 100);
  }

  // The database is back, with a row changed.
  if (holder) {
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
  } else {
    ASSERT_EQ(std::remove(db.c_str()), 0);
    ASSERT_EQ(std::rename(kept.c_str(), db.c_str()), 0);
  }
  std::string error;
  // Row id 5 changes after the failed refreshes, so only a new read can put it into the export.
  ASSERT_TRUE(CreateSqliteDatabase(db, "UPDATE t SET name = 'renamed' WHERE id = 5;", &error)) << error;
  script.File(Path("after.csv"), 1).Message();
  ExportPreparedReportData(frame, report.get());
  // The export reads the database again. That is the fourth dialog, after the first preview and
  // two refreshes.
  EXPECT_EQ(script.generationDialogs, 4);
  // The 61 rows are the header plus 60 data rows. r[5] is data row 4 (id 5), now "renamed".
  EXPECT_EQ(Python("import csv,sys; r=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline=''),"
                   "delimiter=';')); print(len(r), r[5][1])",
                   folder.File("after.csv")),
            "61 renamed\n");
  // Exporting again serves what that run read.
  script.File(Path("again.csv"), 1).Message();
  ExportPreparedReportData(frame, report.get());
  // The second export reuses what the first one read, so no fifth dialog opens.
  EXPECT_EQ(script.generationDialogs, 4);
}

// Instances named Failed and Cancelled.
INSTANTIATE_TEST_SUITE_P(Endings, ExportAfterFailedRefresh,
                         ::testing::Values(RefreshFailureCase{"Failed", false}, RefreshFailureCase{"Cancelled", true}),
                         [](const ::testing::TestParamInfo<RefreshFailureCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
