// The printout in the toolkit's print framework: page settings, the printer's
// paper, and real printing through the PostScript printer, counted by ps2pdf.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include <wx/dcps.h>

#include "drawing_in_child.h"
#include "framework_printout_setup.h"
#include "engine/formula_sandbox.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "render/long_text.h"
#include "render/printout.h"
#include "run_support/generation_control.h"
#include "support/report_fixture.h"
#include "support/shell_output.h"

namespace {

void AddSection(Quorvel& report, const char* name, std::int32_t kind, std::int32_t height) {
  std::int32_t top = 0;
  for (const QuorvelSection* s : report.sections) top += s->height;
  report.sections.push_back(new QuorvelSection(name, height, top, kind, true, 0, *wxWHITE, "", ""));
}

// 60 rows of 100 units; a page header of 40 and a footer of 40.
class Printout : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string db = folder_.File("rows.db");
    std::string script = "CREATE TABLE t(id INTEGER);";
    for (int i = 1; i <= 60; ++i) script += "INSERT INTO t VALUES(" + std::to_string(i) + ");";
    std::string error;
    ASSERT_TRUE(CreateSqliteDatabase(db, script, &error)) << error;
    report_.connectionString = SqliteConnectionString(db);
    report_.sql = "SELECT id FROM t ORDER BY id";
    AddSection(report_, "PageHeader", SectionKind::PageHeader, 40);
    AddSection(report_, "Details", SectionKind::Details, 100);
    QuorvelSection* details = report_.sections.back();
    auto* field = new DragShape(ShapeKind::DataField, "id", "", details);
    field->table = "data";
    field->tableField = "id";
    field->x = 10;
    field->y = 10;
    field->width = 200;
    field->height = 60;
    details->shapes.push_back(field);
    AddSection(report_, "PageFooter", SectionKind::PageFooter, 40);
  }

  // Runs the print framework's sequence on a PostScript file (the toolkit's
  // printer shows a progress dialog that a headless run cannot serve) and
  // counts the pages ps2pdf makes of it; afterPage runs after each page.
  int PrintedPages(wxPaperSize paper, const std::function<void()>& afterPage = nullptr) {
    const std::string ps = folder_.File("out.ps");
    const std::string pdf = folder_.File("out.pdf");
    wxPrintData data;
    data.SetPaperId(paper);
    data.SetFilename(wxString::FromUTF8(ps));
    data.SetPrintMode(wxPRINT_MODE_FILE);
    int pages = 0;
    {
      wxPostScriptDC dc(data);
      if (!dc.IsOk()) return -1;
      MyPrintout printout(&report_);
      SetUpPrintoutAsTheFrameworkDoes(printout, dc);
      int minPage = 0, maxPage = 0, from = 0, to = 0;
      printout.GetPageInfo(&minPage, &maxPage, &from, &to);
      printout.OnBeginPrinting();
      if (!printout.OnBeginDocument(from, to)) return -1;
      for (int page = from; page <= to && printout.HasPage(page); ++page) {
        dc.StartPage();
        if (!printout.OnPrintPage(page)) return -1;
        dc.EndPage();
        ++pages;
        if (afterPage) afterPage();
      }
      printout.OnEndDocument();
      printout.OnEndPrinting();
    }
    ShellOutput("ps2pdf '" + ps + "' '" + pdf + "'");
    const std::string info = ShellOutput("pdfinfo '" + pdf + "'");
    const size_t at = info.find("Pages:");
    if (at == std::string::npos) return -2;
    EXPECT_EQ(std::stoi(info.substr(at + 6)), pages);
    return pages;
  }

  TempFolder folder_;
  Quorvel report_{"Rows"};
};

TEST_F(Printout, PrintableSizeFollowsTheReport) {
  MyPrintout portrait(&report_);
  EXPECT_EQ(portrait.PrintableWidth(), 720);
  EXPECT_EQ(portrait.PrintableHeight(), 1068);
  EXPECT_FALSE(portrait.LayoutPrepared());

  report_.orientation = 2;
  MyPrintout landscape(&report_);
  EXPECT_EQ(landscape.PrintableWidth(), 1068);
  EXPECT_EQ(landscape.PrintableHeight(), 720);

  report_.orientation = 1;
  report_.marginLeft = 100;
  report_.marginRight = 110;
  MyPrintout none(&report_);
  EXPECT_FALSE(none.UpdatePageSetup(false));
}

TEST_F(Printout, PagesComeFromTheLayout) {
  MyPrintout printout(&report_);
  ASSERT_TRUE(printout.UpdatePageSetup(true)) << report_.lastError;
  // 1068 - 40 - 40 leaves 988: nine rows a page, 60 rows on seven pages.
  EXPECT_EQ(printout.PageCount(), 7);
  int minPage = 0, maxPage = 0, from = 0, to = 0;
  printout.GetPageInfo(&minPage, &maxPage, &from, &to);
  EXPECT_EQ(minPage, 1);
  EXPECT_EQ(maxPage, 7);
  EXPECT_EQ(from, 1);
  EXPECT_EQ(to, 7);
  EXPECT_FALSE(printout.HasPage(0));
  EXPECT_TRUE(printout.HasPage(7));
  EXPECT_FALSE(printout.HasPage(8));
}

TEST_F(Printout, ThePrintersPaperIsAdoptedBeforeThePageCount) {
  MyPrintout printout(&report_);
  printout.SetPPIPrinter(600, 600);
  printout.SetPaperRectPixels(wxRect(0, 0, 5100, 6600));  // Letter at 600 dpi
  printout.OnPreparePrinting();
  EXPECT_EQ(printout.PrintableWidth(), (216 - 30) * 4);
  EXPECT_EQ(printout.PrintableHeight(), (279 - 30) * 4);
  ASSERT_TRUE(printout.LayoutPrepared());
  // 996 - 80 leaves 916: nine rows a page still, and every row is counted.
  int minPage = 0, maxPage = 0, from = 0, to = 0;
  printout.GetPageInfo(&minPage, &maxPage, &from, &to);
  EXPECT_EQ(maxPage, 7);
  EXPECT_EQ(report_.GetPaperSizeMm(), wxSize(210, 297));  // the report keeps its own paper
}

TEST_F(Printout, AMissingDrawingContextStopsWithoutABox) {
  MyPrintout printout(&report_);
  ASSERT_TRUE(printout.UpdatePageSetup(true));
  EXPECT_FALSE(printout.OnPrintPage(1));
  EXPECT_EQ(report_.lastError, "DC is not Ok, interrupting printing");
}

TEST_F(Printout, PrintsEveryPageOnA4AndLetter) {
  EXPECT_EQ(PrintedPages(wxPAPER_A4), 7);
  // Letter is shorter: 279 - 30 mm gives 996 units, 916 for rows: still nine a page.
  EXPECT_EQ(PrintedPages(wxPAPER_LETTER), 7);
  // A taller paper takes more rows a page: A3 leaves 1480 units for rows, fourteen a page.
  EXPECT_EQ(PrintedPages(wxPAPER_A3), 5);
}

// Conditional formats whose conditions build texts of megabytes: what they
// left in the formula state of the thread that printed is given back when
// the printing ends (a preview page ends the same way).
TEST_F(Printout, GivesBackTheFormulaMemoryItsDrawingLeft) {
  report_.sections[1]->shapes.front()->conditionalFormats.push_back(
      ConditionalFormat{BigTextCondition(), *wxRED, wxColour(), -1, -1});
  size_t keptBetweenPages = 0;
  ASSERT_EQ(PrintedPages(wxPAPER_A4, [&] { keptBetweenPages = std::max(keptBetweenPages, FormulaMemoryKept()); }), 7);
  EXPECT_GE(keptBetweenPages, size_t{4} << 20);
  EXPECT_EQ(FormulaMemoryKept(), 0u);
}

// A label too long to give the text engine whole is printed where it shows:
// its first lines on every page, each line from its start.
TEST_F(Printout, PrintsTheVisiblePartOfALongLabel) {
  wxString text = "Opening words of a long label\nsecond line\n";
  while (text.length() < 2 * kWholeTextLength) text += "more words on the line that runs past the page ";
  auto* label = new DragShape(ShapeKind::Label, "long", text, report_.sections.front());
  label->x = 0;
  label->y = 0;
  label->width = 700;
  label->height = 40;
  report_.sections.front()->shapes.push_back(label);
  ASSERT_EQ(PrintedPages(wxPAPER_A4), 7);
  const std::string printed = ShellOutput("pdftotext -l 2 '" + folder_.File("out.pdf") + "' -");
  EXPECT_NE(printed.find("Opening words of a long label"), std::string::npos) << printed;
  EXPECT_NE(printed.find("second line"), std::string::npos) << printed;
  EXPECT_NE(printed.find("more words on the line"), std::string::npos) << printed;
}

// Printed on PostScript as the framework does it, in a child ended should
// it go on for good; printed here first, which sets up what drawing needs of
// the display, so that the child does not touch it.
class PrintoutInChild : public Printout {
 protected:
  using Clock = std::chrono::steady_clock;

  void SetUp() override {
    Printout::SetUp();
    ASSERT_EQ(PrintedPages(wxPAPER_A4), 7);
  }

  // "pages printed, the printout's stop, ms from the first page to the
  // printout's end, the processor ms it used meanwhile, the report's last
  // error" as the child saw them;
  // betweenPages runs after each page, as the framework's own work does.
  std::string PrintInChild(const std::function<bool(Clock::time_point)>& heartbeat,
                           const std::function<void()>& betweenPages = nullptr) {
    const rendertest::ChildDrawing drawing = rendertest::DrawInChild([&](rendertest::DrawingClock& firstPage) {
      wxPrintData data;
      data.SetPaperId(wxPAPER_A4);
      data.SetFilename(wxString::FromUTF8(folder_.File("out.ps")));
      data.SetPrintMode(wxPRINT_MODE_FILE);
      wxPostScriptDC dc(data);
      if (!dc.IsOk()) return std::string("no PostScript DC");
      MyPrintout printout(&report_);
      SetUpPrintoutAsTheFrameworkDoes(printout, dc);
      if (heartbeat) printout.SetDrawingHeartbeat([&] { return heartbeat(firstPage.At()); });
      printout.OnBeginPrinting();
      if (!printout.OnBeginDocument(1, printout.PageCount())) return std::string("no document");
      firstPage.Mark();
      int pages = 0;
      for (int page = 1; page <= printout.PageCount() && printout.HasPage(page); ++page) {
        dc.StartPage();
        printout.OnPrintPage(page);
        dc.EndPage();
        ++pages;
        if (betweenPages) betweenPages();
      }
      printout.OnEndDocument();
      printout.OnEndPrinting();
      return std::to_string(pages) + " " + std::to_string(printout.DrawingStop()) + "\n" +
             report_.lastError.utf8_string();
    });
    std::istringstream printed(drawing.output);
    std::string counts, lastError;
    std::getline(printed, counts);
    std::getline(printed, lastError);
    const auto ms = [](double seconds) { return std::to_string(static_cast<long long>(seconds * 1000)); };
    return counts + " " + ms(drawing.seconds) + " " + ms(drawing.processorSeconds) + " " + lastError;
  }
};

// The time-out counts the time pages take to draw, not the time between
// them: quick pages with the framework's work between them, longer
// together than the time-out, are all printed.
TEST_F(PrintoutInChild, TheTimeBetweenPagesIsNotCounted) {
  report_.generation.timeoutSeconds = 3;
  std::istringstream ending(
      PrintInChild(nullptr, [] { std::this_thread::sleep_for(std::chrono::milliseconds(700)); }));
  int pages = -1, stop = -1;
  long long ms = -1, processorMs = -1;
  ending >> pages >> stop >> ms >> processorMs;
  EXPECT_EQ(pages, 7);
  EXPECT_EQ(stop, CancelReason::None);
  EXPECT_GE(ms, 7 * 700);
}

// Every row's field carries a conditional format that runs a formula to the
// sandbox's limit (about a second each): a page of nine rows takes some ten
// seconds to draw.
class SlowPrintout : public PrintoutInChild {
 protected:
  void SetUp() override {
    PrintoutInChild::SetUp();
    report_.sections[1]->shapes.front()->conditionalFormats.push_back(
        ConditionalFormat{SlowToLimitCondition(), *wxRED, wxColour(), 1, -1});
  }
};

struct StopCase {
  const char* name;
  std::uint32_t timeoutSeconds;
  bool cancelAfterASecond;
  std::int32_t stop;
  const char* lastError;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class SlowPrintoutStop : public SlowPrintout, public ::testing::WithParamInterface<StopCase> {};

// The report's time-out, or a stop from the heartbeat a second in, cuts the
// first page short and ends the pages: the printout says why. The formula
// that ran to its limit before the stop leaves no error behind: after the
// time-out the report's last error is its message, after a Cancel there is
// none, and the print command says it.
TEST_P(SlowPrintoutStop, EndsThePages) {
  const StopCase& c = GetParam();
  report_.generation.timeoutSeconds = c.timeoutSeconds;
  std::function<bool(Clock::time_point)> heartbeat;
  if (c.cancelAfterASecond)
    heartbeat = [](Clock::time_point start) { return Clock::now() < start + std::chrono::seconds(1); };
  std::istringstream ending(PrintInChild(heartbeat));
  int pages = -1, stop = -1;
  long long ms = -1, processorMs = -1;
  std::string lastError;
  ending >> pages >> stop >> ms >> processorMs;
  std::getline(ending >> std::ws, lastError);
  EXPECT_EQ(pages, 1);
  EXPECT_EQ(stop, c.stop);
  EXPECT_EQ(lastError, c.lastError);
  EXPECT_GE(ms, c.cancelAfterASecond ? 1000 : 1000LL * c.timeoutSeconds);
  // A formula's limit past the stop, counted in processor time so that a
  // busy machine only makes it slower; the page alone takes some ten
  // seconds of it and all seven over a minute.
  EXPECT_GE(processorMs, 0);
  EXPECT_LT(processorMs, 1000LL * (c.cancelAfterASecond ? 1 : c.timeoutSeconds) + 3000);
}

INSTANTIATE_TEST_SUITE_P(
    Drawing, SlowPrintoutStop,
    ::testing::Values(StopCase{"TimeOut", 3, false, CancelReason::TimedOut, "Report generation timed out."},
                      StopCase{"Heartbeat", 0, true, CancelReason::Cancelled, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
