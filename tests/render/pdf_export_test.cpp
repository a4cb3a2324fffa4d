// PDF export of a report generated from a real SQLite file, checked with the
// real tools: qpdf, pdfinfo, pdfimages and pdftoppm.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "drawing_in_child.h"
#include "engine/formula_sandbox.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/rule_text.h"
#include "platform/process_start.h"
#include "render/pdf_export.h"
#include "render/pdf_page_canvas.h"
#include "render/pdf_writer.h"
#include "render/text_label.h"
#include "run_support/generation_control.h"
#include "platform/replacing_file.h"
#include "support/case_names.h"
#include "support/child_process.h"
#include "support/report_fixture.h"
#include "support/shell_output.h"
#include "support/wide_label.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void AddSection(Quorvel& report, const char* name, std::int32_t kind, std::int32_t height) {
  std::int32_t top = 0;
  for (const QuorvelSection* s : report.sections) top += s->height;
  report.sections.push_back(new QuorvelSection(name, height, top, kind, true, 0, *wxWHITE, "", ""));
}

void AddShape(Quorvel& report, size_t section, std::int32_t kind, const wxString& value, int x, int y, int w, int h) {
  QuorvelSection* s = report.sections[section];
  auto* shape = new DragShape(kind, "e", value, s);
  shape->x = x;
  shape->y = y;
  shape->width = w;
  shape->height = h;
  if (kind == ShapeKind::DataField) {
    shape->table = "data";
    shape->tableField = value;
  }
  s->shapes.push_back(shape);
}

// A4 with 15 mm margins: 720 x 1068 units; a page holds 20 rows of 50.
class PdfExport : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string db = folder_.File("items.db");
    std::string script = "CREATE TABLE items(id INTEGER, name TEXT);";
    for (int i = 1; i <= 45; ++i) {
      script += "INSERT INTO items VALUES(" + std::to_string(i) + ", 'item " + std::to_string(i) + "');";
    }
    std::string error;
    ASSERT_TRUE(CreateSqliteDatabase(db, script, &error)) << error;
    report_.connectionString = SqliteConnectionString(db);
    report_.sql = "SELECT id, name FROM items ORDER BY id";
    AddSection(report_, "PageHeader", SectionKind::PageHeader, 60);
    AddShape(report_, 0, ShapeKind::Label, "Items, page {PAGE} of {PAGES}", 20, 10, 500, 40);
    AddSection(report_, "Details", SectionKind::Details, 50);
    AddShape(report_, 1, ShapeKind::DataField, "name", 20, 5, 300, 40);
    AddShape(report_, 1, ShapeKind::Frame, "", 400, 5, 200, 40);
    AddSection(report_, "PageFooter", SectionKind::PageFooter, 40);
  }

  std::string Target() const { return folder_.File("report.pdf"); }

  using Clock = std::chrono::steady_clock;
  struct Ending {
    int result = -1;
    std::string error;
    double seconds = -1;           // from the moment progress marked to the export's end
    double processorSeconds = -1;  // the child's processor time meanwhile
    std::string lastError;         // the report's, after the export
    std::string note;              // what the child noted after the export
  };
  // The export in a child; progress may mark the moment to count from, and
  // note tells the parent what the child saw (one line).
  Ending ExportInChild(const std::function<bool(std::int32_t, std::int32_t, rendertest::DrawingClock&)>& progress,
                       const std::function<std::string()>& note = nullptr) {
    const rendertest::ChildDrawing drawing = rendertest::DrawInChild([&](rendertest::DrawingClock& clock) {
      wxString error;
      const PdfExportResult result = ExportPdfWithProgress(
          report_, 2.0, wxString::FromUTF8(Target()),
          [&](std::int32_t written, std::int32_t pageCount) { return progress(written, pageCount, clock); }, &error);
      return std::to_string(static_cast<int>(result)) + "\n" + error.utf8_string() + "\n" +
             report_.lastError.utf8_string() + "\n" + (note ? note() : std::string());
    });
    Ending ending;
    ending.seconds = drawing.seconds;
    ending.processorSeconds = drawing.processorSeconds;
    std::istringstream lines(drawing.output);
    std::string result;
    if (std::getline(lines, result)) {
      ending.result = std::stoi(result);
      std::getline(lines, ending.error);
      std::getline(lines, ending.lastError);
      std::getline(lines, ending.note);
    }
    return ending;
  }
  void ExpectTheOldFileAlone() {
    EXPECT_TRUE(ReadAll(Target()) == old_);
    EXPECT_EQ(ShellOutput("ls -A '" + folder_.File("") + "'"), before_);
  }

  std::string old_;
  std::string before_;

  TempFolder folder_;
  Quorvel report_{"Items"};
};

TEST_F(PdfExport, OneImagePerPageOverThePrintableArea) {
  wxString error;
  ASSERT_TRUE(report_.ExportPdf(1.0, wxString::FromUTF8(Target()), &error)) << error;
  EXPECT_EQ(std::system(("qpdf --check '" + Target() + "' >/dev/null 2>&1").c_str()), 0);
  const std::string info = ShellOutput("pdfinfo '" + Target() + "'");
  EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
  EXPECT_NE(info.find("Page size:       595.276 x 841.89 pts (A4)"), std::string::npos) << info;
  const std::string images = ShellOutput("pdfimages -list '" + Target() + "'");
  int count = 0;
  for (size_t at = images.find("  rgb "); at != std::string::npos; at = images.find("  rgb ", at + 1)) ++count;
  EXPECT_EQ(count, 3) << images;
  EXPECT_NE(images.find("   720  1068  rgb     3   8  image"), std::string::npos) << images;
}

TEST_F(PdfExport, LandscapeTurnsThePageAndTheImage) {
  report_.orientation = 2;
  wxString error;
  ASSERT_TRUE(report_.ExportPdf(1.0, wxString::FromUTF8(Target()), &error)) << error;
  EXPECT_NE(ShellOutput("pdfinfo '" + Target() + "'").find("Page size:       841.89 x 595.276 pts"), std::string::npos);
  EXPECT_NE(ShellOutput("pdfimages -list '" + Target() + "'").find("  1068   720  rgb"), std::string::npos);
}

TEST_F(PdfExport, PageReadBackMatchesThePageDrawnDirectly) {
  wxString error;
  ASSERT_TRUE(report_.ExportPdf(1.0, wxString::FromUTF8(Target()), &error)) << error;
  wxImage direct;
  ASSERT_TRUE(RenderPdfPageImage(3, 720, 1068, 1.0, &direct, &error, &report_, 1)) << error;
  // 720 pixels over 180 mm is 101.6 dpi; the margin of 15 mm is 60 pixels.
  const std::string png = folder_.File("page");
  ShellOutput("pdftoppm -png -r 101.6 -f 1 -l 1 -x 60 -y 60 -W 720 -H 1068 -singlefile '" + Target() + "' '" + png + "'");
  wxImage back;
  ASSERT_TRUE(back.LoadFile(wxString::FromUTF8(png + ".png"), wxBITMAP_TYPE_PNG));
  ASSERT_EQ(back.GetWidth(), 720);
  ASSERT_EQ(back.GetHeight(), 1068);
  size_t differing = 0;
  size_t ink = 0;
  for (int y = 0; y < 1068; ++y) {
    for (int x = 0; x < 720; ++x) {
      int d = 0;
      d = std::max(d, std::abs(direct.GetRed(x, y) - back.GetRed(x, y)));
      d = std::max(d, std::abs(direct.GetGreen(x, y) - back.GetGreen(x, y)));
      d = std::max(d, std::abs(direct.GetBlue(x, y) - back.GetBlue(x, y)));
      if (d > 48) ++differing;
      if (direct.GetRed(x, y) < 128) ++ink;
    }
  }
  EXPECT_GT(ink, 1000u);  // the page is not blank
  EXPECT_LT(differing, 720u * 1068u / 200u);
}

// The page as the toolkit's own conversion sees it.
wxImage ToolkitPageImage(Quorvel& report, int pages, int page, double scale, int w, int h) {
  wxBitmap bitmap(w, h, 24);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxColour(255, 255, 255)));
    dc.Clear();
    dc.SetUserScale(scale, scale);
    report.RenderPage(dc, page, pages, 0, 0);
    dc.SelectObject(wxNullBitmap);
  }
  return bitmap.ConvertToImage();
}

TEST_F(PdfExport, PixelsReadInPlaceEqualTheToolkitsConversion) {
  // Colours on every channel, so a swapped byte order shows.
  report_.sections[1]->shapes[0]->textColor = wxColour(200, 30, 90);
  report_.sections[1]->shapes[0]->backgroundColor = wxColour(10, 180, 240);
  report_.sections[1]->shapes[1]->borderColor = wxColour(250, 200, 0);
  std::int32_t pages = 0, footer = 0, header = 0;
  ASSERT_GE(report_.PreparePrinting(1068, &pages, &footer, &header, false), 0) << report_.lastError;
  ASSERT_EQ(pages, 3);
  PdfPageCanvas canvas(540, 801);
  wxString error;
  for (int page : {1, 2}) {
    ASSERT_TRUE(canvas.Draw(report_, page, 3, 0.75, &error)) << error;
    PdfPagePixels pixels;
    ASSERT_TRUE(canvas.Pixels(&pixels, &error)) << error;
    EXPECT_EQ(pixels.layout, PdfPagePixels::Layout::Xrgb32);  // no copy on GTK 3
    std::vector<std::uint8_t> rgb(540 * 801 * 3);
    CopyPdfPixelsAsRgb(pixels, 0, 801, rgb.data());
    const wxImage expected = ToolkitPageImage(report_, 3, page, 0.75, 540, 801);
    ASSERT_TRUE(expected.IsOk());
    size_t tinted = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) tinted += rgb[i] == 10 && rgb[i + 1] == 180 && rgb[i + 2] == 240;
    EXPECT_GT(tinted, 1000u);
    EXPECT_EQ(std::memcmp(rgb.data(), expected.GetData(), rgb.size()), 0) << "page " << page;
  }
}

// The compressed images of a file, in file order.
std::vector<PdfPageImage> ImagesOf(const std::string& pdf) {
  std::vector<PdfPageImage> images;
  const std::string width = "/Subtype /Image /Width ";
  for (size_t at = pdf.find(width); at != std::string::npos; at = pdf.find(width, at + 1)) {
    PdfPageImage image;
    image.width = std::stoi(pdf.substr(at + width.size()));
    image.height = std::stoi(pdf.substr(pdf.find("/Height ", at) + 8));
    const size_t length = pdf.find("/FlateDecode /Length ", at) + 21;
    const size_t bytes = std::stoul(pdf.substr(length));
    const size_t stream = pdf.find(">>\nstream\n", length) + 10;
    image.compressed.assign(pdf.begin() + static_cast<std::ptrdiff_t>(stream),
                            pdf.begin() + static_cast<std::ptrdiff_t>(stream + bytes));
    images.push_back(std::move(image));
  }
  return images;
}

TEST_F(PdfExport, EveryStreamInflatesToThePageDrawnDirectly) {
  struct Case {
    const char* sql;
    int pages;  // a single page is compressed in strips on several threads
    double scale;
  };
  // More pages than canvases: a canvas packed into RGB rows in place is drawn again.
  const char* manyRows = "SELECT a.id + 45 * b.id AS id, a.name FROM items a, items b WHERE b.id <= 7 ORDER BY 1";
  for (const Case c : {Case{"SELECT id, name FROM items ORDER BY id", 3, 1.0},
                       Case{"SELECT id, name FROM items ORDER BY id", 3, 2.0},
                       Case{"SELECT id, name FROM items WHERE id <= 5 ORDER BY id", 1, 2.0}, Case{manyRows, 17, 1.0}}) {
    report_.sql = c.sql;
    wxString error;
    ASSERT_TRUE(report_.ExportPdf(c.scale, wxString::FromUTF8(Target()), &error)) << error;
    EXPECT_EQ(std::system(("qpdf --check '" + Target() + "' >/dev/null 2>&1").c_str()), 0);
    const std::string file = ReadAll(Target());
    const std::vector<PdfPageImage> images = ImagesOf(file);
    ASSERT_EQ(images.size(), static_cast<size_t>(c.pages));
    const int w = static_cast<int>(720 * c.scale + 0.5);
    const int h = static_cast<int>(1068 * c.scale + 0.5);
    for (int p = 1; p <= c.pages; ++p) {
      const PdfPageImage& image = images[static_cast<size_t>(p) - 1];
      EXPECT_EQ(image.width, w);
      EXPECT_EQ(image.height, h);
      // The page as the toolkit's own conversion sees it, against the
      // stream inflated by zlib, which also checks the stream's checksum.
      const wxImage expected = ToolkitPageImage(report_, c.pages, p, c.scale, w, h);
      const size_t size = static_cast<size_t>(w) * h * 3;
      std::vector<std::uint8_t> pixels(size + 1);
      uLongf length = pixels.size();
      ASSERT_EQ(uncompress(pixels.data(), &length, image.compressed.data(), image.compressed.size()), Z_OK);
      ASSERT_EQ(length, size);
      EXPECT_EQ(std::memcmp(pixels.data(), expected.GetData(), size), 0) << "page " << p << " at scale " << c.scale;
    }
    // Around the streams, the file is the one the writer makes of them:
    // the same objects, offsets and numbers.
    const double pt = 72.0 / 25.4;
    const std::string reference = folder_.File("reference.pdf");
    ASSERT_TRUE(WritePdfDocument(210 * pt, 297 * pt, 15 * pt, 15 * pt, 15 * pt, 15 * pt, &error,
                                 wxString::FromUTF8(reference), images))
        << error;
    EXPECT_TRUE(file == ReadAll(reference)) << c.pages << " pages at scale " << c.scale;
  }
}

struct BadCase {
  const char* path;
  double scale;
  int marginLeft;
  const char* message;
};

const BadCase kBadCases[] = {
    {"", 2.0, 15, "PDF file path is empty."},
    {"x.pdf", 0.0, 15, "PDF render scale must be a positive finite number."},
    {"x.pdf", -1.0, 15, "PDF render scale must be a positive finite number."},
    {"x.pdf", std::numeric_limits<double>::quiet_NaN(), 15, "PDF render scale must be a positive finite number."},
    {"x.pdf", std::numeric_limits<double>::infinity(), 15, "PDF render scale must be a positive finite number."},
    {"x.pdf", 2.0, 195, "Report margins leave no printable area."},
};

class PdfExportRefusal : public PdfExport, public ::testing::WithParamInterface<BadCase> {};

TEST_P(PdfExportRefusal, SaysWhyAndWritesNothing) {
  const BadCase& c = GetParam();
  report_.marginLeft = c.marginLeft;
  const std::string path = *c.path ? folder_.File(c.path) : std::string();
  wxString error;
  EXPECT_FALSE(report_.ExportPdf(c.scale, wxString::FromUTF8(path), &error));
  EXPECT_EQ(error, c.message);
  if (!path.empty()) {
    EXPECT_FALSE(std::ifstream(path).good());
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, PdfExportRefusal, ::testing::ValuesIn(kBadCases));

TEST_F(PdfExport, AFailedExportLeavesTheOldFileWhole) {
  { std::ofstream(Target(), std::ios::binary) << "old content"; }
  report_.sql = "SELECT id, name FROM no_such_table";
  wxString error;
  EXPECT_FALSE(report_.ExportPdf(2.0, wxString::FromUTF8(Target()), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(ReadAll(Target()), "old content");
}

// The file system refusing more bytes halfway through (here a file size limit
// on the process, as a full disk does): the export fails with the write
// message while pages are still being compressed, and the old file stays.
// The export runs in a child set up as the program sets itself up at start,
// so a limit that ended the process would end only the child.
TEST_F(PdfExport, AFileThatCannotGrowLeavesTheOldFileWhole) {
  wxString error;
  ASSERT_TRUE(report_.ExportPdf(2.0, wxString::FromUTF8(Target()), &error)) << error;
  const std::string old = ReadAll(Target());
  ASSERT_GT(old.size(), 4096u);

  report_.sections[0]->shapes[0]->value = "Changed title, page {PAGE} of {PAGES}";
  const testsupport::ChildOutcome outcome = testsupport::RunInChild([&] {
    platform::PrepareProcessAtStart();
    rlimit limited{};
    if (getrlimit(RLIMIT_FSIZE, &limited) != 0) return std::string("getrlimit failed");
    limited.rlim_cur = old.size() / 2;
    if (setrlimit(RLIMIT_FSIZE, &limited) != 0) return std::string("setrlimit failed");
    wxString childError;
    const bool exported = report_.ExportPdf(2.0, wxString::FromUTF8(Target()), &childError);
    return std::string(exported ? "exported" : childError.utf8_str().data());
  });

  EXPECT_TRUE(outcome.exited) << "ended by signal " << outcome.signal;
  EXPECT_EQ(outcome.output, "Cannot write complete PDF file.");
  EXPECT_TRUE(ReadAll(Target()) == old);
  // No temporary file is left beside it.
  const std::string listing = ShellOutput("ls -A '" + folder_.File("") + "'");
  EXPECT_EQ(listing.find(".saving-"), std::string::npos) << listing;
}

// Targets that cannot become the file, for root too (a folder that refuses
// writing only stops other users): every export says it cannot create the
// file (the PDF export with the system's reason and its hint) and leaves the
// folder as it was. Until the export a folder at the target was found only
// by the final rename, and the PDF export called that a write failure.
TEST_F(PdfExport, TargetsThatCannotBeTheFileGetTheCreateMessage) {
  std::ofstream(folder_.File("plain")) << "x";
  ASSERT_EQ(::mkdir(folder_.File("folder.pdf").c_str(), 0755), 0);
  ASSERT_EQ(::symlink(folder_.File("folder.pdf").c_str(), folder_.File("to-folder.pdf").c_str()), 0);
  ASSERT_EQ(::symlink(folder_.File("loop-b.pdf").c_str(), folder_.File("loop-a.pdf").c_str()), 0);
  ASSERT_EQ(::symlink(folder_.File("loop-a.pdf").c_str(), folder_.File("loop-b.pdf").c_str()), 0);
  ASSERT_EQ(::mkdir(folder_.File("locked").c_str(), 0555), 0);
  struct Case {
    std::string path;
    int systemError;
  };
  std::vector<Case> cases = {
      {folder_.File("folder.pdf"), EISDIR},
      {folder_.File("to-folder.pdf"), EISDIR},
      {folder_.File("folder.pdf") + "/", EISDIR},
      {folder_.File("missing/out.pdf"), ENOENT},
      {folder_.File("plain/out.pdf"), ENOTDIR},
      {folder_.File("loop-a.pdf"), ELOOP},
  };
  if (::geteuid() != 0) cases.push_back({folder_.File("locked/out.pdf"), EACCES});
  const std::string before = ShellOutput("ls -AR '" + folder_.Path() + "'");
  for (const Case& c : cases) {
    const wxString path = wxString::FromUTF8(c.path);
    wxString error;
    EXPECT_FALSE(report_.ExportPdf(2.0, path, &error)) << c.path;
    EXPECT_EQ(error.utf8_string(), "Cannot create the PDF file: " + c.path + "\n" + std::strerror(c.systemError) +
                                       "\nIf the file is open in a PDF viewer, close it and try again.");
    EXPECT_FALSE(report_.ExportDataCsv(path, &error)) << c.path;
    EXPECT_EQ(error.utf8_string(), "Cannot create report data CSV file.") << c.path;
    EXPECT_FALSE(report_.ExportDataJson(path, &error)) << c.path;
    EXPECT_EQ(error.utf8_string(), "Cannot create report data JSON file.") << c.path;
  }
  EXPECT_EQ(ShellOutput("ls -AR '" + folder_.Path() + "'"), before);
}

// Cancelled at each point where the export asks: before any work, once the
// pages are laid out, after the first page and after the last one (before
// the workers are done). The old file stays byte for byte, and no temporary
// file is left, whether it had a name or not.
TEST_F(PdfExport, ACancelledExportLeavesTheOldFileAndNoTemporaryFile) {
  wxString error;
  ASSERT_TRUE(report_.ExportPdf(2.0, wxString::FromUTF8(Target()), &error)) << error;
  const std::string old = ReadAll(Target());
  const std::string before = ShellOutput("ls -A '" + folder_.File("") + "'");
  report_.sections[0]->shapes[0]->value = "Changed title, page {PAGE} of {PAGES}";
  struct Case {
    int stopAtCall;
    bool namedTemporaryFile;
  };
  for (const Case c : {Case{1, false}, Case{2, true}, Case{3, false}, Case{3, true}, Case{5, false}, Case{5, true}}) {
    platform::UseNamedTemporaryFilesOnly(c.namedTemporaryFile);
    int calls = 0;
    std::int32_t lastWritten = 0;
    bool ordered = true;
    auto progress = [&](std::int32_t written, std::int32_t pageCount) {
      ordered = ordered && written >= lastWritten && written <= pageCount && (calls == 0) == (pageCount == 0);
      lastWritten = written;
      return ++calls < c.stopAtCall;
    };
    const PdfExportResult result = ExportPdfWithProgress(report_, 2.0, wxString::FromUTF8(Target()), progress, &error);
    platform::UseNamedTemporaryFilesOnly(false);
    EXPECT_EQ(result, PdfExportResult::Cancelled) << "at call " << c.stopAtCall;
    EXPECT_EQ(calls, c.stopAtCall);
    EXPECT_TRUE(ordered);
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_TRUE(ReadAll(Target()) == old) << "at call " << c.stopAtCall;
    EXPECT_EQ(ShellOutput("ls -A '" + folder_.File("") + "'"), before);
  }
  // Not cancelled, the same export writes the new pages.
  int calls = 0;
  EXPECT_EQ(ExportPdfWithProgress(report_, 2.0, wxString::FromUTF8(Target()),
                                  [&](std::int32_t, std::int32_t) { return ++calls > 0; }, &error),
            PdfExportResult::Written)
      << error;
  EXPECT_GE(calls, 5);
  EXPECT_FALSE(ReadAll(Target()) == old);
}

// Conditional formats whose conditions build texts of megabytes leave the
// formula state of the thread that draws keeping freed blocks while the pages
// are drawn; once the export is done they are given back.
TEST_F(PdfExport, GivesBackTheFormulaMemoryItsDrawingLeft) {
  report_.sections[1]->shapes.front()->conditionalFormats.push_back(
      ConditionalFormat{BigTextCondition(), *wxRED, wxColour(), -1, -1});
  size_t keptWhileDrawing = 0;
  auto watch = [&](std::int32_t, std::int32_t pageCount) {
    if (pageCount > 0) keptWhileDrawing = std::max(keptWhileDrawing, FormulaMemoryKept());
    return true;
  };
  wxString error;
  ASSERT_EQ(ExportPdfWithProgress(report_, 1.0, wxString::FromUTF8(Target()), watch, &error),
            PdfExportResult::Written)
      << error;
  EXPECT_GE(keptWhileDrawing, size_t{4} << 20);
  EXPECT_EQ(FormulaMemoryKept(), 0u);
}

// A thousand rows take a while to lay out before the first page: the export
// goes on asking meanwhile (the page count still 0), and a no then stops it
// as cancelled, with the old file as it was; the layout it gave up is made
// again by the next export.
class LongLayout : public PdfExport {
 protected:
  void SetUp() override {
    PdfExport::SetUp();
    const std::string db = folder_.File("many.db");
    std::string error;
    ASSERT_TRUE(CreateSqliteDatabase(db,
                                     "CREATE TABLE items(id INTEGER, name TEXT);"
                                     "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000)"
                                     " INSERT INTO items SELECT x, 'item ' || x FROM c;",
                                     &error))
        << error;
    report_.connectionString = SqliteConnectionString(db);
  }

  // The heartbeat is called once some tens of milliseconds have passed: a
  // condition that holds after a millisecond of processor time on every row
  // makes the layout last a second, however quick the machine.
  void RowsTakeAMillisecond() {
    report_.sections[1]->visibleWhen =
        "return (function() local t = os.clock() while os.clock() - t < 0.001 do end return true end)()";
    report_.InvalidateLayout();
  }
};

TEST_F(LongLayout, TheExportGoesOnAskingAndStopsWhenTold) {
  RowsTakeAMillisecond();
  wxString error;
  ASSERT_TRUE(report_.ExportPdf(1.0, wxString::FromUTF8(Target()), &error)) << error;
  const std::string old = ReadAll(Target());
  const std::string before = ShellOutput("ls -A '" + folder_.File("") + "'");

  // Shorter rows, as an edit in the designer leaves them: the pages must be
  // laid out again.
  report_.sections[1]->height = 45;
  report_.InvalidateLayout();
  int asked = 0;
  auto stopInLayout = [&](std::int32_t written, std::int32_t pageCount) {
    EXPECT_EQ(written, 0);
    EXPECT_EQ(pageCount, 0) << "asked after the layout";
    return ++asked < 3;
  };
  EXPECT_EQ(ExportPdfWithProgress(report_, 1.0, wxString::FromUTF8(Target()), stopInLayout, &error),
            PdfExportResult::Cancelled);
  EXPECT_EQ(asked, 3);
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_TRUE(ReadAll(Target()) == old);
  EXPECT_EQ(ShellOutput("ls -A '" + folder_.File("") + "'"), before);

  int whileLayingOut = 0;
  std::int32_t pages = 0;
  auto count = [&](std::int32_t, std::int32_t pageCount) {
    if (pageCount == 0) ++whileLayingOut;
    pages = pageCount;
    return true;
  };
  EXPECT_EQ(ExportPdfWithProgress(report_, 1.0, wxString::FromUTF8(Target()), count, &error),
            PdfExportResult::Written)
      << error;
  EXPECT_GE(whileLayingOut, 3);
  EXPECT_EQ(pages, 48);  // 21 rows of 45 units a page
  EXPECT_FALSE(ReadAll(Target()) == old);
}

// What the window does while the export asks may lay out another report
// (a preview repainting): that layout is not the export's, and a cancel of
// the export does not reach it.
TEST_F(LongLayout, ALayoutStartedWhileTheExportAsksIsLeftAlone) {
  RowsTakeAMillisecond();
  Quorvel other("Other");
  other.connectionString = report_.connectionString;
  other.sql = report_.sql;
  AddSection(other, "Details", SectionKind::Details, 50);
  AddShape(other, 0, ShapeKind::DataField, "name", 20, 5, 300, 40);
  std::int32_t otherPages = 0;
  std::int32_t footer = 0;
  std::int32_t header = 0;
  int asked = 0;
  auto layOutTheOther = [&](std::int32_t, std::int32_t pageCount) {
    if (pageCount == 0 && ++asked == 2) {
      EXPECT_GE(other.PreparePrinting(1068, &otherPages, &footer, &header, false), 0) << other.lastError;
      return false;
    }
    return true;
  };
  wxString error;
  EXPECT_EQ(ExportPdfWithProgress(report_, 1.0, wxString::FromUTF8(Target()), layOutTheOther, &error),
            PdfExportResult::Cancelled);
  EXPECT_EQ(asked, 2) << "asked again from the other layout";
  EXPECT_EQ(otherPages, 48);  // 21 rows of 50 units a page
}

// A thousand rows of 25 units, 38 a page, whose elements may carry a
// conditional format that runs to the limit: one on every row makes a page
// take most of a minute to draw, one in the page header about a second. An
// export runs in a child, ended should it go on for good; the same export
// without the formats here first leaves the old file and sets up what
// drawing needs of the display, which a child must not touch.
class SlowFormats : public LongLayout {
 protected:
  void SetUp() override {
    LongLayout::SetUp();
    report_.sections[1]->height = 25;
    for (DragShape* shape : report_.sections[1]->shapes) {
      shape->y = 2;
      shape->height = 20;
    }
    wxString error;
    ASSERT_TRUE(report_.ExportPdf(2.0, wxString::FromUTF8(Target()), &error)) << error;
    old_ = ReadAll(Target());
    before_ = ShellOutput("ls -A '" + folder_.File("") + "'");
  }
  void SlowOn(size_t section) {
    report_.sections[section]->shapes.front()->conditionalFormats.push_back(
        ConditionalFormat{SlowToLimitCondition(), *wxRED, wxColour(), 1, -1});
  }

  // Whole milliseconds: the child's note is read back without a locale.
  static std::string ProcessorMsSince(double processorSeconds) {
    return std::to_string(static_cast<long long>((testsupport::ProcessorSeconds() - processorSeconds) * 1000));
  }
};

// A cancel a second into the drawing is heard inside the first page: the
// export ends cancelled about a formula later, not once the page is drawn,
// and what the formula that ran to its limit before said is not left as the
// report's last error. Bounded by the processor time the export used from
// its first page on, so a busy machine only makes it slower; the first page
// alone takes over half a minute of it.
TEST_F(SlowFormats, ACancelEndsThePageBeingDrawn) {
  SlowOn(1);
  int askedWhileDrawing = 0;
  const Ending ending = ExportInChild(
      [&](std::int32_t written, std::int32_t pageCount, rendertest::DrawingClock& firstPage) {
        if (pageCount == 0) return true;
        if (!firstPage.Marked()) firstPage.Mark();
        if (written == 0) ++askedWhileDrawing;
        return Clock::now() < firstPage.At() + std::chrono::seconds(1);
      },
      [&] { return std::to_string(askedWhileDrawing); });
  EXPECT_EQ(ending.result, static_cast<int>(PdfExportResult::Cancelled));
  EXPECT_EQ(ending.error, "");
  EXPECT_EQ(ending.lastError, "");
  EXPECT_GE(ending.seconds, 1);
  // The second before the cancel, one formula's limit and the page's end.
  EXPECT_GE(ending.processorSeconds, 0);
  EXPECT_LT(ending.processorSeconds, 6) << "asked " << ending.note << " times in the first page";
  ExpectTheOldFileAlone();
}

// The page header's element holds three formats whose conditions each run
// to the limit: the heartbeat beats between them, and a stop heard after the
// first ends the export before the second runs. The heartbeat goes on until
// a format has run; counted in the processor time the export used from its
// first page on, so that a busy machine only makes it slower: one formula's
// limit, not three.
TEST_F(SlowFormats, ACancelIsHeardBetweenTheFormatsOfOneElement) {
  for (int i = 0; i < 3; ++i) SlowOn(0);
  double processorAtFirstPage = -1;
  const Ending ending = ExportInChild(
      [&](std::int32_t, std::int32_t pageCount, rendertest::DrawingClock&) {
        if (pageCount == 0) return true;
        if (processorAtFirstPage < 0) processorAtFirstPage = testsupport::ProcessorSeconds();
        return testsupport::ProcessorSeconds() - processorAtFirstPage < 0.3;
      },
      [&] { return ProcessorMsSince(processorAtFirstPage); });
  EXPECT_EQ(ending.result, static_cast<int>(PdfExportResult::Cancelled));
  EXPECT_EQ(ending.error, "");
  long long processorMs = -1;
  std::istringstream(ending.note) >> processorMs;
  EXPECT_GE(processorMs, 300) << ending.note;
  EXPECT_LT(processorMs, 2000) << ending.note;
  EXPECT_EQ(ending.lastError, "");
  ExpectTheOldFileAlone();
}

// The same for the two conditions of a section, which run as the pages are
// laid out: the layout's heartbeat beats between them, and a stop heard after
// the first ends the export before the second runs.
TEST_F(SlowFormats, ACancelIsHeardBetweenTheConditionsOfOneSection) {
  QuorvelSection& details = *report_.sections[1];
  // A condition that fails holds its default: the first lets the band show,
  // so the second is asked.
  details.visibleWhen = SlowToLimitCondition();
  details.hideWhen = SlowToLimitCondition();
  report_.InvalidateLayout();
  double processorAtStart = -1;
  const Ending ending = ExportInChild(
      [&](std::int32_t, std::int32_t, rendertest::DrawingClock&) {
        if (processorAtStart < 0) processorAtStart = testsupport::ProcessorSeconds();
        return testsupport::ProcessorSeconds() - processorAtStart < 0.3;
      },
      [&] { return ProcessorMsSince(processorAtStart); });
  EXPECT_EQ(ending.result, static_cast<int>(PdfExportResult::Cancelled));
  EXPECT_EQ(ending.error, "");
  long long processorMs = -1;
  std::istringstream(ending.note) >> processorMs;
  EXPECT_GE(processorMs, 300) << ending.note;
  EXPECT_LT(processorMs, 1600) << ending.note;
  ExpectTheOldFileAlone();
}

// What the export's heartbeat runs while a page is drawn (here the window
// repainting another report's page) is not the export's drawing: no
// generation is current for it, and the page it draws does not call the
// heartbeat again.
TEST_F(SlowFormats, WhatTheHeartbeatRunsIsNotTheDrawings) {
  SlowOn(1);
  Quorvel other("Other");
  other.connectionString = report_.connectionString;
  other.sql = report_.sql;
  AddSection(other, "Details", SectionKind::Details, 50);
  AddShape(other, 0, ShapeKind::DataField, "name", 20, 5, 300, 40);
  int calls = 0, depth = 0, deepest = 0;
  bool generationSeen = false, otherDrawn = false;
  const Ending ending = ExportInChild(
      [&](std::int32_t written, std::int32_t pageCount, rendertest::DrawingClock&) {
        // The first call with the page count comes before the first page.
        if (pageCount == 0 || written > 0 || ++calls < 2) return true;
        deepest = std::max(deepest, ++depth);
        generationSeen = generationSeen || CurrentGeneration() != nullptr;
        std::int32_t pages = 0, footer = 0, header = 0;
        wxBitmap bitmap(720, 1068, 24);
        wxMemoryDC dc(bitmap);
        otherDrawn = other.PreparePrinting(1068, &pages, &footer, &header, false) >= 0 &&
                     other.RenderPage(dc, 1, pages, 0, 0) > 0;
        --depth;
        return false;
      },
      [&] {
        return std::string(generationSeen ? "generation " : "none ") + std::to_string(deepest) +
               (otherDrawn ? " drawn" : " not drawn");
      });
  EXPECT_EQ(ending.result, static_cast<int>(PdfExportResult::Cancelled));
  EXPECT_EQ(ending.note, "none 1 drawn");
  ExpectTheOldFileAlone();
}

struct TimeOutCase {
  const char* name;
  size_t slowSection;
};

void PrintTo(const TimeOutCase& c, std::ostream* os) { *os << c.name; }

class SlowFormatsTimeOut : public SlowFormats, public ::testing::WithParamInterface<TimeOutCase> {};

// A time-out of 3 s ends the export with the generation's message, counted
// over the drawing of all pages: a page slower than that (rows) and pages
// each faster but slower together (the page header) both end it, with the
// old file left whole. The end is bounded by the processor time the export
// used from its first page on, so a busy machine only makes it slower; the
// pages alone would take over twenty seconds of it.
TEST_P(SlowFormatsTimeOut, EndsTheExportWithItsMessage) {
  SlowOn(GetParam().slowSection);
  report_.generation.timeoutSeconds = 3;
  const Ending ending = ExportInChild([](std::int32_t, std::int32_t pageCount, rendertest::DrawingClock& clock) {
    if (pageCount > 0 && !clock.Marked()) clock.Mark();  // before the first page
    return true;
  });
  EXPECT_EQ(ending.result, static_cast<int>(PdfExportResult::Failed));
  EXPECT_EQ(ending.error, "Report generation timed out.");
  EXPECT_EQ(ending.lastError, "Report generation timed out.");
  EXPECT_GE(ending.seconds, 3.0);
  EXPECT_GE(ending.processorSeconds, 0);
  EXPECT_LT(ending.processorSeconds, 3.0 + 6);
  ExpectTheOldFileAlone();
}

INSTANTIATE_TEST_SUITE_P(Drawing, SlowFormatsTimeOut,
                         ::testing::Values(TimeOutCase{"APageSlowerThanTheTimeOut", 1},
                                           TimeOutCase{"PagesSlowerTogether", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The page header holds the wide growing label. The same export with a
// short text in it here first leaves the old file and sets up what drawing
// needs of the display. Besides the label the layout beats fewer times (45
// rows, 3 pages) than a call of the export's progress takes, so that every
// call with no page count after the first comes from inside the label.
class WideLabel : public PdfExport {
 protected:
  void SetUp() override {
    PdfExport::SetUp();
    DragShape* label = testsupport::AddWideGrowingLabel(report_.sections[0]);
    const wxString text = label->value;
    label->value = "short";
    wxString error;
    ASSERT_TRUE(report_.ExportPdf(2.0, wxString::FromUTF8(Target()), &error)) << error;
    old_ = ReadAll(Target());
    before_ = ShellOutput("ls -A '" + folder_.File("") + "'");
    label->value = text;
    report_.InvalidateLayout();
  }
};

// Laid out and drawn in a few seconds of processor time (the child's, all
// of it); measured whole for every word, its lines took minutes before the
// first page.
TEST_F(WideLabel, ExportsInProportionToItsText) {
  const Ending ending = ExportInChild([](std::int32_t, std::int32_t, rendertest::DrawingClock&) { return true; }, [] {
    return std::to_string(static_cast<long>(testsupport::ProcessorSeconds() * 1000));
  });
  EXPECT_EQ(ending.result, static_cast<int>(PdfExportResult::Written)) << ending.error;
  EXPECT_LT(std::stol(ending.note.empty() ? "-1" : ending.note), 15000);
  EXPECT_FALSE(ReadAll(Target()) == old_);
  EXPECT_NE(ShellOutput("pdfinfo '" + Target() + "'").find("Pages:           3"), std::string::npos);
}

struct LabelStopCase {
  const char* what;
  bool timeOut;  // else Cancel
  PdfExportResult result;
  const char* error;
};

void PrintTo(const LabelStopCase& c, std::ostream* os) { *os << c.what; }

class WideLabelStop : public WideLabel, public ::testing::WithParamInterface<LabelStopCase> {};

// The report's 3 s time-out running out while the label is measured (the
// progress holding the layout until then), or a Cancel from inside it, ends
// the export at once with its message and the old file whole: the label is
// not measured to its end and no page is laid out. After the time-out a late
// beat may still ask the progress; after a No it is not asked again.
TEST_P(WideLabelStop, EndsTheExportInsideTheLabel) {
  const LabelStopCase& c = GetParam();
  if (c.timeOut) report_.generation.timeoutSeconds = 3;
  const std::size_t textLength = report_.sections[0]->shapes.back()->value.length();
  int calls = 0;
  bool askedWithPages = false, askedAfterNo = false;
  double processorAtStop = -1;
  std::uint64_t atStop = 0;
  const Ending ending = ExportInChild(
      [&](std::int32_t, std::int32_t pageCount, rendertest::DrawingClock&) {
        if (pageCount != 0) {
          askedWithPages = true;
          return true;
        }
        ++calls;
        if (calls == 1) {
          // Before the layout: from here on every word the label has is
          // measured afresh.
          ClearTextExtentCache();
          ResetTextEngineUse();
          return true;
        }
        if (calls > 2) {
          askedAfterNo = askedAfterNo || !c.timeOut;
          return true;
        }
        atStop = TextEngineUseSinceReset().characters;
        if (c.timeOut) {
          while (!CurrentGeneration()->IsTimedOut()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        processorAtStop = testsupport::ProcessorSeconds();
        return c.timeOut;
      },
      [&] {
        return std::to_string(calls) + " " + std::to_string(askedWithPages) + " " + std::to_string(askedAfterNo) +
               " " + std::to_string(atStop) + " " + std::to_string(TextEngineUseSinceReset().characters) + " " +
               std::to_string(static_cast<long>((testsupport::ProcessorSeconds() - processorAtStop) * 1000));
      });
  EXPECT_EQ(ending.result, static_cast<int>(c.result));
  EXPECT_EQ(ending.error, c.error);
  int asked = 0;
  bool withPages = true, afterNo = true;
  std::uint64_t stopAt = 0;
  std::uint64_t characters = 0;
  long ms = -1;
  std::istringstream(ending.note) >> asked >> withPages >> afterNo >> stopAt >> characters >> ms;
  EXPECT_GE(asked, 2) << "the stop did not come from inside the layout";
  EXPECT_FALSE(withPages) << "pages were laid out past the stop";
  EXPECT_FALSE(afterNo) << "asked again after answering no";
  // The stop came before the label was measured to its end, and a few
  // words of it were measured past the stop, not thousands.
  EXPECT_LT(stopAt, textLength) << ending.note;
  EXPECT_LT(characters - stopAt, textLength / 20) << ending.note;
  EXPECT_GE(ms, 0) << ending.note;
  EXPECT_LT(ms, 5000);
  ExpectTheOldFileAlone();
}

INSTANTIATE_TEST_SUITE_P(Stops, WideLabelStop,
                         ::testing::Values(LabelStopCase{"time-out", true, PdfExportResult::Failed,
                                                         "Report generation timed out."},
                                           LabelStopCase{"cancel", false, PdfExportResult::Cancelled, ""}),
                         testsupport::NameFromWhat());

TEST(PdfScale, LoweredScaleAlwaysPassesThePixelCheck) {
  struct Paper {
    int widthMm, heightMm;
  };
  for (const Paper& p : {Paper{900, 1200}, Paper{841, 1189}, Paper{1000, 1000}, Paper{3, 5000}, Paper{210, 297}}) {
    const int wU = p.widthMm * 4;
    const int hU = p.heightMm * 4;
    const double scale = EffectivePdfScale(2.0, wU, hU);
    EXPECT_LE(scale, 2.0);
    const auto w = static_cast<long long>(std::max(1.0, std::floor(wU * scale + 0.5)));
    const auto h = static_cast<long long>(std::max(1.0, std::floor(hU * scale + 0.5)));
    EXPECT_LE(w * h, 64000000LL) << p.widthMm << " x " << p.heightMm;
  }
  EXPECT_EQ(EffectivePdfScale(2.0, 720, 1068), 2.0);
}

}  // namespace
