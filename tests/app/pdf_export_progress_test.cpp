// The PDF export from the window: when its dialog shows, what it says, and a
// cancel from the dialog's own Cancel button or close box, driven through
// the real command under the toolkit.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/ffile.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include "app/output_commands.h"
#include "app/report_generation.h"
#include "app/pdf_export_progress.h"
#include "app/quorvels_frame.h"
#include "app/shown_painted.h"
#include "app_report_builder.h"
#include "modal_script.h"
#include "platform/replacing_file.h"
#include "platform/settings_store_location.h"
#include "render/layout_scope.h"
#include "shown_dialog.h"
#include "support/case_names.h"
#include "support/event_wait.h"
#include "support/processor_time.h"
#include "support/shell_output.h"
#include "support/wide_label.h"

namespace {

using std::chrono::milliseconds;

// Events at the first call (an export repaints what the file dialog
// covered), then once an interval has passed; the dialog once the delay has,
// and its progress then, and after that once its own interval has passed,
// however often the pages ask.
TEST(PdfExportPacingTest, ShowsOnlyAfterTheDelayAndLetsEventsThroughAtIntervals) {
  const auto start = PdfExportPacing::Clock::time_point{} + std::chrono::hours(1);
  struct Step {
    int atMs;
    bool show;
    bool events;
    bool progress;
  };
  const Step steps[] = {
      {0, false, true, false},
      {5, false, false, false},
      {19, false, false, false},
      {20, false, true, false},
      {30, false, false, false},
      {499, false, true, false},
      {500, true, true, true},    // the dialog, its progress, and at once the events that draw it
      {505, false, false, false},  // shown once
      {520, false, true, false},
      {540, false, true, false},
      {599, false, true, false},
      {600, false, false, true},
      {601, false, false, false},
      {2000, false, true, true},
  };
  PdfExportPacing pacing(start, milliseconds(500));
  for (const Step& s : steps) {
    const PdfExportPacing::Step step = pacing.At(start + milliseconds(s.atMs));
    EXPECT_EQ(step.showDialog, s.show) << s.atMs << " ms";
    EXPECT_EQ(step.letEventsThrough, s.events) << s.atMs << " ms";
    EXPECT_EQ(step.showProgress, s.progress) << s.atMs << " ms";
  }
}

TEST(PdfExportProgressTextTest, PagesWrittenOfTheTotal) {
  EXPECT_EQ(PdfExportProgressText(0, 0), "Laying out pages...");
  EXPECT_EQ(PdfExportProgressText(0, 100), "0 of 100 pages written");
  EXPECT_EQ(PdfExportProgressText(1234, 2099), "1234 of 2099 pages written");
  EXPECT_EQ(PdfExportProgressText(120, 100), "100 of 100 pages written");
}

PdfExportDialog* ShownExportDialog() { return apptest::ShownDialog<PdfExportDialog>(); }

// Looks at the export's dialog while the export lets events through.
using ExportWatcher = apptest::ShownDialogWatcher<PdfExportDialog>;

class PdfExportCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings = std::make_unique<platform::ScopedSettingsFile>(wxString::FromUTF8(folder.File("quorvels.conf")));
    frame = new QuorvelsFrame();
    frame->Show();
  }
  void TearDown() override {
    SetPdfExportDialogDelayForTesting(milliseconds(500));
    frame->Destroy();
    wxTheApp->ProcessIdle();
    report.reset();
    settings.reset();
  }
  void MakeReport(int rows) {
    report = apptest::MakeRowsReport(apptest::MakeRowsDatabase(folder, "rows.db", rows));
  }
  std::string Listing() const { return ShellOutput("ls -A '" + folder.Path() + "'"); }
  // The target holding an older file, and the report's data prepared as the
  // command finds them.
  wxString OldTargetAndPreparedData() {
    const wxString path = wxString::FromUTF8(folder.File("big.pdf"));
    {
      wxFFile old(path, "w");
      old.Write("old content");
    }
    ModalScript prepare;
    EXPECT_TRUE(EnsureReportDataPrepared(report.get(), frame, false));
    return path;
  }
  static void ExpectTheOldFile(const wxString& path) {
    wxFFile kept(path, "r");
    wxString content;
    ASSERT_TRUE(kept.ReadAll(&content));
    EXPECT_EQ(content, "old content");
  }
  // What a cancel leaves: no message box, its status, the old file and
  // nothing beside it, and the window in reach again.
  void ExpectQuietlyCancelled(const ModalScript& script, const wxString& path, const std::string& before) {
    EXPECT_TRUE(script.messages.empty());
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "PDF export cancelled.");
    ExpectTheOldFile(path);
    EXPECT_EQ(Listing(), before);
    EXPECT_TRUE(frame->IsEnabled());
  }
  static void ClickCancel(PdfExportDialog* dialog) {
    wxButton* button = dialog->GetCancelButton();
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
  }

  TempFolder folder;
  std::unique_ptr<platform::ScopedSettingsFile> settings;
  std::unique_ptr<Quorvel> report;
  QuorvelsFrame* frame = nullptr;
};

struct CancelCase {
  const char* name;
  bool closeBox;  // else the Cancel button
  bool namedTemporaryFile;
};

class PdfExportCancel : public PdfExportCommandTest, public ::testing::WithParamInterface<CancelCase> {};

// A long export shows its dialog, keeps the window painting and the other
// windows out of reach; a cancel leaves the old file byte for byte, no
// temporary file and no message box.
TEST_P(PdfExportCancel, LeavesTheOldFileAndSaysNothingAlarming) {
  const CancelCase& c = GetParam();
  MakeReport(1500);  // about 170 pages
  const wxString path = OldTargetAndPreparedData();
  const std::string before = Listing();
  platform::UseNamedTemporaryFilesOnly(c.namedTemporaryFile);
  SetPdfExportDialogDelayForTesting(milliseconds(0));

  bool othersDisabled = false;
  int pageCount = 0;
  bool cancelled = false;
  wxStatusBar* status = frame->GetStatusBar();
  ASSERT_NE(status, nullptr);
  // Unbound when it goes.
  struct PaintSeen : wxEvtHandler {
    void OnPaint(wxPaintEvent& event) {
      if (asked) painted = true;
      event.Skip();
    }
    bool asked = false;
    bool painted = false;
  } paint;
  status->Bind(wxEVT_PAINT, &PaintSeen::OnPaint, &paint);
  bool& repaintAsked = paint.asked;
  const bool& painted = paint.painted;
  ExportWatcher watcher([&](PdfExportDialog* dialog) {
    othersDisabled = othersDisabled || !frame->IsEnabled();
    pageCount = dialog->GetGauge()->GetRange();
    if (!repaintAsked) {
      repaintAsked = true;
      status->Refresh();
      return;
    }
    // Cancelled once the window has repainted and a page is written.
    if (cancelled || !painted || dialog->GetGauge()->GetValue() < 1) return;
    EXPECT_TRUE(dialog->GetProgressLabel()->GetLabel().EndsWith(" pages written"));
    cancelled = true;
    if (c.closeBox) {
      EXPECT_FALSE(dialog->Close(false));  // vetoed: the export ends and takes the dialog away
    } else {
      ClickCancel(dialog);
    }
    EXPECT_FALSE(dialog->GetCancelButton()->IsEnabled());
    EXPECT_EQ(dialog->GetProgressLabel()->GetLabel(), "Cancelling export...");
  });
  ModalScript script;
  script.File(path);
  ExportReportPdf(frame, report.get());
  watcher.Stop();
  platform::UseNamedTemporaryFilesOnly(false);

  EXPECT_TRUE(watcher.seen);
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(painted);
  EXPECT_TRUE(othersDisabled);
  EXPECT_EQ(pageCount, report->cachedPageCount);
  EXPECT_GT(pageCount, 100);
  ExpectQuietlyCancelled(script, path, before);
  EXPECT_EQ(ShownExportDialog(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Ways, PdfExportCancel,
                         ::testing::Values(CancelCase{"CancelButton", false, false},
                                           CancelCase{"CloseBoxWithANamedTemporaryFile", true, true}),
                         [](const ::testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

// What makes a layout long before the first page: many rows, each measured;
// or one row whose one element, a wide growing label five times the usual,
// takes the time.
struct LongLayoutCase {
  const char* what;
  int rows;
  bool wideLabel;
};

void PrintTo(const LongLayoutCase& c, std::ostream* os) { *os << c.what; }

class PdfExportLongLayout : public PdfExportCommandTest, public ::testing::WithParamInterface<LongLayoutCase> {};

// Laying out a long report before its first page, the dialog already says
// so, the window repaints, and Cancel stops the layout itself: no page is
// written and the old file stays. For the wide label the export hears its
// dialog while that one element is measured: measuring it takes many of the
// heartbeat's intervals, and the rest of the layout far less than one.
TEST_P(PdfExportLongLayout, ACancelWhileThePagesAreLaidOutStopsTheLayout) {
  const LongLayoutCase& c = GetParam();
  MakeReport(c.rows);
  if (c.wideLabel) {
    testsupport::AddWideGrowingLabel(report->sections[1], 5 * testsupport::kWideLabelWords);
  } else {
    // Every row measured: a layout of many timer ticks on any machine.
    report->sections[1]->shapes.back()->canGrow = true;
  }
  const wxString path = OldTargetAndPreparedData();
  const std::string before = Listing();
  SetPdfExportDialogDelayForTesting(milliseconds(0));
  bool pagesWritten = false;
  bool cancelled = false;
  ExportWatcher watcher([&](PdfExportDialog* dialog) {
    const wxString label = dialog->GetProgressLabel()->GetLabel();
    pagesWritten = pagesWritten || label.EndsWith(" pages written");
    // Clicked from inside the layout, which hears it only through its
    // heartbeat.
    if (cancelled || label != "Laying out pages..." || !IsAnyLayoutInProgress()) return;
    cancelled = true;
    ClickCancel(dialog);
  });
  ModalScript script;
  script.File(path);
  ExportReportPdf(frame, report.get());
  watcher.Stop();

  EXPECT_TRUE(cancelled);
  EXPECT_FALSE(pagesWritten);
  ExpectQuietlyCancelled(script, path, before);
}

INSTANTIATE_TEST_SUITE_P(Layouts, PdfExportLongLayout,
                         ::testing::Values(LongLayoutCase{"many rows", 20000, false},
                                           LongLayoutCase{"one wide label", 1, true}),
                         testsupport::NameFromWhat());

// A page slow to draw (every row runs a formula to its limit) keeps the
// window painting while it is drawn, and Cancel clicked a second into it is
// heard inside the page: the export ends about a formula later, not once
// the page (most of a minute of processor time) is drawn. Bounded by the
// processor time used after the Cancel, so a busy machine only makes it
// slower.
TEST_F(PdfExportCommandTest, ACancelInsideASlowPageEndsTheExportSoon) {
  using Clock = std::chrono::steady_clock;
  MakeReport(80);
  apptest::MakeRowsSlowToDraw(*report);
  const wxString path = OldTargetAndPreparedData();
  const std::string before = Listing();
  SetPdfExportDialogDelayForTesting(milliseconds(0));
  wxStatusBar* status = frame->GetStatusBar();
  ASSERT_NE(status, nullptr);
  struct PaintSeen : wxEvtHandler {
    void OnPaint(wxPaintEvent& event) {
      const PdfExportDialog* dialog = ShownExportDialog();
      if (asked && dialog && dialog->GetGauge()->GetValue() == 0) paintedInThePage = true;
      event.Skip();
    }
    bool asked = false;
    bool paintedInThePage = false;
  } paint;
  status->Bind(wxEVT_PAINT, &PaintSeen::OnPaint, &paint);
  Clock::time_point cancelDue{};
  bool cancelled = false;
  double processorAtCancel = -1;
  int looksSinceAsked = 0;
  ExportWatcher watcher([&](PdfExportDialog* dialog) {
    // The pages are laid out: the first one is being drawn.
    if (!dialog->GetProgressLabel()->GetLabel().EndsWith(" pages written")) return;
    const Clock::time_point now = Clock::now();
    if (cancelDue == Clock::time_point{}) cancelDue = now + std::chrono::seconds(1);
    // Well inside the page's drawing.
    if (!paint.asked && now >= cancelDue - milliseconds(700)) {
      paint.asked = true;
      status->Refresh();
      return;
    }
    if (paint.asked) ++looksSinceAsked;
    // On a busy machine the looks inside the page come a formula apart: the
    // Cancel waits for the repaint asked for, or for two more looks.
    if (cancelled || now < cancelDue || (!paint.paintedInThePage && looksSinceAsked < 2)) return;
    cancelled = true;
    processorAtCancel = testsupport::ProcessorSeconds();
    ClickCancel(dialog);
  });
  ModalScript script;
  script.File(path);
  ExportReportPdf(frame, report.get());
  const double processorAfterCancel = testsupport::ProcessorSeconds() - processorAtCancel;
  watcher.Stop();

  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(paint.paintedInThePage);
  // The formula being run and the end of the page.
  EXPECT_LT(processorAfterCancel, 6);
  ExpectQuietlyCancelled(script, path, before);
  EXPECT_EQ(ShownExportDialog(), nullptr);
}

// An export that ends before the delay shows no dialog at all.
TEST_F(PdfExportCommandTest, AnExportShorterThanTheDelayShowsNoDialog) {
  MakeReport(60);
  SetPdfExportDialogDelayForTesting(std::chrono::hours(1));
  ExportWatcher watcher([](PdfExportDialog*) {});
  ModalScript script;
  const wxString path = wxString::FromUTF8(folder.File("small.pdf"));
  script.File(path).Message();
  ExportReportPdf(frame, report.get());
  watcher.Stop();
  EXPECT_FALSE(watcher.seen);
  for (wxWindow* window : wxTopLevelWindows) EXPECT_EQ(dynamic_cast<PdfExportDialog*>(window), nullptr);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].message, "PDF exported. [" + path + "]");
  EXPECT_NE(ShellOutput("qpdf --check '" + folder.File("small.pdf") + "'").find("No syntax or stream encoding errors"),
            std::string::npos);
}

// The export goes back to work as soon as its dialog shows, so the dialog
// has painted by then, with its text and gauge laid out in it.
TEST_F(PdfExportCommandTest, TheDialogHasPaintedWhenItsShowingReturns) {
  auto* dialog = new PdfExportDialog(frame);
  testsupport::PaintCount count(dialog);
  dialog->ShowProgress(3, 12);
  ShowPainted(dialog);
  const int paints = count.paints;
  EXPECT_GT(paints, 0);
  EXPECT_TRUE(dialog->IsShownOnScreen());
  const wxRect inside(dialog->GetClientSize());
  for (wxWindow* part : {static_cast<wxWindow*>(dialog->GetProgressLabel()), static_cast<wxWindow*>(dialog->GetGauge())}) {
    EXPECT_FALSE(part->GetRect().IsEmpty());
    EXPECT_TRUE(inside.Contains(part->GetRect()));
  }
  EXPECT_EQ(dialog->GetProgressLabel()->GetLabel(), "3 of 12 pages written");
  EXPECT_EQ(dialog->GetGauge()->GetValue(), 3);
  dialog->Destroy();
}

}  // namespace
