// A print through the GTK print operation the program prints with, to a
// file through GTK's own file printer. Its dialog is GTK's, answered here as
// a person would (printer and file as the print's settings chose them); no
// print service is needed. No test of this binary switches to the
// toolkit's PostScript printer, so the toolkit's GTK printing stays.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/gtk/print.h>
#include <wx/print.h>

#include "app/output_commands.h"
#include "app/pdf_export_progress.h"
#include "app/report_generation.h"
#include "app/window_work.h"
#include "app_report_builder.h"
#include "frame_with_rows.h"
#include "modal_script.h"
#include "preview/preview_controls.h"
#include "render/printout.h"
#include "shown_dialog.h"
#include "support/event_wait.h"
#include "support/shell_output.h"

namespace {

// Counts the pages the printout was asked to draw.
class CountedPrintout : public MyPrintout {
 public:
  explicit CountedPrintout(Quorvel* report) : MyPrintout(report) {}
  bool OnPrintPage(int page) override {
    ++drawn;
    return MyPrintout::OnPrintPage(page);
  }
  int drawn = 0;
};

// The pages pdfinfo reads in the file, 0 for none.
int PdfPages(const std::string& file) {
  const std::string info = ShellOutput("pdfinfo '" + file + "'");
  const std::size_t at = info.find("Pages:");
  return at == std::string::npos ? 0 : std::stoi(info.substr(at + 6));
}

// The name GTK gives its file printer, in the messages' language.
const char* FilePrinterName() { return g_dgettext("gtk30", "Print to File"); }

// Answers GTK's print dialog with Print once it has chosen the file printer
// the print's settings name, as a person would press Print then. Before
// that, while it shows, a request is made and the main loop's idle time
// has passed over it (the toolkit's deferred calls run in order: the one
// posted after the request's has run). The dialog's loop runs the
// toolkit's timers.
class GtkPrintDialogAnswer : public wxTimer {
 public:
  explicit GtkPrintDialogAnswer(std::function<void()> request) : request(std::move(request)) { Start(20); }
  void Notify() override {
    GList* windows = gtk_window_list_toplevels();
    for (GList* at = windows; at != nullptr; at = at->next) {
      auto* window = static_cast<GtkWidget*>(at->data);
      if (std::strcmp(G_OBJECT_TYPE_NAME(window), "GtkPrintUnixDialog") != 0 || !gtk_widget_get_visible(window))
        continue;
      GObject* printer = nullptr;
      g_object_get(window, "selected-printer", &printer, nullptr);
      if (printer == nullptr) continue;
      gchar* name = nullptr;
      g_object_get(printer, "name", &name, nullptr);
      const bool filePrinter = name != nullptr && std::strcmp(name, FilePrinterName()) == 0;
      g_free(name);
      g_object_unref(printer);
      if (!filePrinter) continue;
      if (!requested) {
        requested = true;
        request();
        wxTheApp->CallAfter([this] { idlePassed = true; });
        continue;
      }
      if (!idlePassed) continue;
      ++answered;
      gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_OK);
    }
    g_list_free(windows);
  }
  std::function<void()> request;
  bool requested = false;
  bool idlePassed = false;
  int answered = 0;
};

enum class PrintEnd { Whole, TimedOut, Cancelled };

struct GtkPrintCase {
  const char* name;
  PrintEnd end;
  const char* message;  // the outcome's box, none for a whole print
};

void PrintTo(const GtkPrintCase& c, std::ostream* os) { *os << c.name; }

class GtkPrint : public apptest::FrameWithRows, public ::testing::WithParamInterface<GtkPrintCase> {
 protected:
  void SetUp() override {
    // Pages slow to draw are taller: more rows for more than one.
    if (GetParam().end != PrintEnd::Whole) rows = 80;
    FrameWithRows::SetUp();
    frame->Show();
    // Only the file printer: no print service is asked about.
    g_object_set(gtk_settings_get_default(), "gtk-print-backends", "file", nullptr);
    // No test here may have switched the toolkit to its PostScript printer.
    wxPrintData probe;
    ASSERT_NE(dynamic_cast<wxGtkPrintNativeData*>(probe.GetNativeData()), nullptr);
  }
  void TearDown() override {
    SetPdfExportDialogDelayForTesting(std::chrono::milliseconds(500));
    FrameWithRows::TearDown();
  }
};

// The pages are drawn as GTK's print operation asks for them, each under the
// progress of print_progress.h. A page cut short, by the report's time-out
// or by Cancel, ends the operation there: the job is not sent to the
// printer, rather than with the rest of its pages blank (the printout has
// no more pages once one was cut short; GTK counted them before). A
// request made while GTK's dialog shows (which no modal dialog hook sees)
// waits until the print has ended.
TEST_P(GtkPrint, APageCutShortEndsTheOperation) {
  const GtkPrintCase& c = GetParam();
  if (c.end != PrintEnd::Whole) apptest::MakeRowsSlowToDraw(*report);
  GenerationSettings settings = report->GetGenerationSettings();
  settings.timeoutSeconds = c.end == PrintEnd::TimedOut ? 1 : 120;
  wxString error;
  ASSERT_TRUE(report->SetGenerationSettings(settings, &error)) << error;
  {
    ModalScript prepare;
    ASSERT_TRUE(EnsureReportDataPrepared(report.get(), frame, false));
  }
  CountedPrintout printout(report.get());
  ASSERT_TRUE(printout.UpdatePageSetup(true));
  const int pages = printout.PageCount();
  ASSERT_GT(pages, 1);

  const std::string file = folder.File("printed.pdf");
  wxPrintDialogData dialogData(*report->MakePrintData(frame->GetPrintData()));
  dialogData.GetPrintData().SetPrinterName(wxString::FromUTF8(FilePrinterName()));
  auto* native = dynamic_cast<wxGtkPrintNativeData*>(dialogData.GetPrintData().GetNativeData());
  ASSERT_NE(native, nullptr);
  gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  gtk_print_settings_set(native->GetPrintConfig(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  g_free(uri);

  // Cancel as its progress dialog shows over the first page.
  SetPdfExportDialogDelayForTesting(std::chrono::milliseconds(0));
  apptest::ShownDialogWatcher<PdfExportDialog> cancel([&](PdfExportDialog* dialog) {
    if (c.end == PrintEnd::Cancelled && dialog->GetCancelButton()->IsEnabled())
      apptest::Click(dialog->GetCancelButton());
  });
  bool returned = false;
  bool ran = false;
  bool ranInside = false;
  GtkPrintDialogAnswer answer([&] {
    RequestAfterWork(frame, [&] {
      ran = true;
      ranInside = !returned;
    });
  });
  ModalScript script;
  // GTK's dialog is shown, and answered by the timer.
  script.Custom([](wxDialog*) { return static_cast<int>(wxID_NONE); });
  if (c.message) script.Message();
  const bool printed = PrintLaidOutPages(frame, report.get(), printout, dialogData);
  returned = true;
  answer.Stop();
  cancel.Stop();

  EXPECT_EQ(answer.answered, 1);
  EXPECT_FALSE(ranInside) << "carried out before the print returned";
  EXPECT_TRUE(testsupport::RunDeferredCallsUntil([&] { return ran; }));
  EXPECT_EQ(printed, c.end == PrintEnd::Whole);
  if (c.end == PrintEnd::Whole) {
    EXPECT_EQ(printout.drawn, pages);
    EXPECT_EQ(PdfPages(file), pages);
    EXPECT_TRUE(script.messages.empty());
    return;
  }
  EXPECT_EQ(printout.drawn, 1);
  EXPECT_FALSE(wxFileName::FileExists(wxString::FromUTF8(file)))
      << "the job was sent, of " << PdfPages(file) << " pages, all but the first blank";
  EXPECT_EQ(wxPrinter::GetLastError(), wxPRINTER_CANCELLED);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].message, wxString::FromUTF8(c.message));
}

INSTANTIATE_TEST_SUITE_P(
    Ends, GtkPrint,
    ::testing::Values(GtkPrintCase{"Whole", PrintEnd::Whole, nullptr},
                      GtkPrintCase{"TimedOut", PrintEnd::TimedOut,
                                   "Report generation timed out.\nThe printed output is not complete."},
                      GtkPrintCase{"Cancelled", PrintEnd::Cancelled,
                                   "You cancelled printing\nThe printed output is not complete."}),
    [](const ::testing::TestParamInfo<GtkPrintCase>& info) { return std::string(info.param.name); });

}  // namespace
