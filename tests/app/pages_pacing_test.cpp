// The pages of a PDF export and of a print tell their progress at every page,
// hundreds of times a second for quick pages: their dialog takes it at the
// pacing's interval. Driven through the real commands, with the pacing's
// clock moved by the test, so that a busy machine changes nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <wx/generic/printps.h>
#include <wx/print.h>
#include <wx/stattext.h>

#include "app/output_commands.h"
#include "app/pdf_export_progress.h"
#include "app/report_generation.h"
#include "frame_with_rows.h"
#include "modal_script.h"
#include "postscript_printing.h"
#include "shown_dialog.h"
#include "support/case_names.h"

namespace {

using std::chrono::milliseconds;

// Each look at the clock moves it on by this much: a quick page.
constexpr milliseconds kLook{10};

// What the dialog showed, each change of its text once, and at which look
// of the clock the change was first seen.
struct Shown {
  const PdfExportDialog* dialog;
  wxString text;
  int look;
};

struct PacingCase {
  const char* what;
  // Runs the command over the report, answering its dialogs.
  std::function<void(QuorvelsFrame* frame, Quorvel* report, ModalScript& script, const TempFolder& folder)> run;
};

const PacingCase kCases[] = {
    {"PDF export",
     [](QuorvelsFrame* frame, Quorvel* report, ModalScript& script, const TempFolder& folder) {
       script.File(wxString::FromUTF8(folder.File("many.pdf"))).Message();
       ExportReportPdf(frame, report);
     }},
    {"print",
     [](QuorvelsFrame* frame, Quorvel* report, ModalScript& script, const TempFolder& folder) {
       apptest::PrintToFile(script, folder.File("many.ps"));
       PrintReportPages(frame, report);
     }},
};

class PagesPacing : public apptest::FrameWithRows, public ::testing::WithParamInterface<PacingCase> {
 protected:
  void SetUp() override {
    // The toolkit's PostScript printer, whose dialog a test can answer.
    wxPrintFactory::SetPrintFactory(new wxNativePrintFactory);
    rows = 1500;  // about 170 quick pages
    FrameWithRows::SetUp();
    frame->Show();
    ModalScript prepare;
    ASSERT_TRUE(EnsureReportDataPrepared(report.get(), frame, false));
  }
  void TearDown() override {
    SetPagesProgressClockForTesting(nullptr);
    SetPdfExportDialogDelayForTesting(milliseconds(500));
    FrameWithRows::TearDown();
  }
};

// The dialog shows at once, then takes the progress of the pages once
// 100 ms of the clock have passed since it last did, not at each page.
TEST_P(PagesPacing, TheDialogShowsTheProgressOncePerIntervalNotAtEveryPage) {
  SetPdfExportDialogDelayForTesting(milliseconds(0));
  PdfExportPacing::Clock::time_point now = PdfExportPacing::Clock::time_point{} + std::chrono::hours(1);
  int looks = 0;
  std::vector<Shown> shown;
  SetPagesProgressClockForTesting([&] {
    ++looks;
    if (const PdfExportDialog* dialog = apptest::ShownDialog<PdfExportDialog>()) {
      const wxString text = dialog->GetProgressLabel()->GetLabel();
      if (shown.empty() || shown.back().dialog != dialog || shown.back().text != text)
        shown.push_back({dialog, text, looks});
    }
    now += kLook;
    return now;
  });
  ModalScript script;
  GetParam().run(frame, report.get(), script, folder);
  SetPagesProgressClockForTesting(nullptr);

  const int pages = report->cachedPageCount;
  ASSERT_GT(pages, 100);
  ASSERT_FALSE(shown.empty()) << "no dialog";
  int changes = 0;
  std::string tooSoon;
  for (size_t i = 1; i < shown.size(); ++i) {
    // A dialog's first text is its showing.
    if (shown[i].dialog != shown[i - 1].dialog) continue;
    ++changes;
    const int apart = shown[i].look - shown[i - 1].look;
    if (apart * kLook < PdfExportPacing::kProgressInterval) {
      tooSoon += "\"" + shown[i].text.utf8_string() + "\" " + std::to_string(apart * kLook.count()) + " ms after \"" +
                 shown[i - 1].text.utf8_string() + "\"; ";
    }
  }
  EXPECT_EQ(tooSoon, "") << changes << " changes over " << looks << " looks of the clock, " << pages << " pages";
  // The pages' progress still shows as they go (how often depends on when
  // the export's workers finish their pages).
  EXPECT_GE(changes, 3);
  EXPECT_TRUE(shown.back().text.EndsWith(wxString::Format(" of %d pages written", pages))) << shown.back().text;
}

INSTANTIATE_TEST_SUITE_P(Commands, PagesPacing, ::testing::ValuesIn(kCases), testsupport::NameFromWhat());

}  // namespace
