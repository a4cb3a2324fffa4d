// Pages of a long report of growing texts: every row's Details band holds a
// growing data field whose text (about 500 characters of words, different on
// every row) wraps onto several lines. The rows come from a SQLite file the
// bench writes first (not timed); the layout (Quorvel::PreparePrinting) is
// timed apart from the pages, which are then
//   --pdf      exported at scale 2.0 as the window exports them (RunPdfExport,
//              its dialog after half a second),
//   --preview  drawn as the preview draws them, each page once into an A4
//              bitmap under a user scale of 0.6,
//   --print    printed on a PostScript file as the print framework asks for
//              pages, under the progress the window prints with.
// Needs a display (run under Xvfb).
//   growing_pages_bench --pdf|--preview|--print [rows] [--chars N]

#include <sys/resource.h>
#include <unistd.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcps.h>
#include <wx/frame.h>
#include <wx/print.h>

#include "bench_toolkit.h"
#include "process_status.h"

#include "app/pdf_export_progress.h"
#if __has_include("app/print_progress.h")
#include "app/print_progress.h"
#define BENCH_PRINT_PROGRESS 1
#else
#include "app/events_through.h"
#endif
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "render/printout.h"

namespace {

double WallMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// User and system time of all the process's threads (the export's workers too).
double ProcessCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

using benchstatus::PeakResidentMb;

// Row r's text: words of 2 to 9 letters from a generator seeded by the row.
std::string RowText(int row, std::size_t characters) {
  std::string text = "row " + std::to_string(row);
  std::uint32_t seed = 2654435761u * static_cast<std::uint32_t>(row + 1);
  while (text.size() < characters) {
    seed = seed * 1103515245u + 12345u;
    const int letters = 2 + static_cast<int>((seed >> 16) % 8);
    text.push_back(' ');
    for (int i = 0; i < letters; ++i) text.push_back(static_cast<char>('a' + (seed >> (i + 3)) % 26));
  }
  return text;
}

bool WriteDatabase(const std::string& file, int rows, std::size_t characters) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return false;
  bool ok = sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;"
                             "CREATE TABLE t(id INTEGER, body TEXT);",
                         nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_stmt* insert = nullptr;
  ok = ok && sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, ?)", -1, &insert, nullptr) == SQLITE_OK;
  for (int r = 1; ok && r <= rows; ++r) {
    const std::string text = RowText(r, characters);
    sqlite3_bind_int(insert, 1, r);
    sqlite3_bind_text(insert, 2, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
  }
  sqlite3_finalize(insert);
  ok = ok && sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

void AddSection(Quorvel& report, const char* name, std::int32_t kind, std::int32_t height) {
  std::int32_t top = 0;
  for (const QuorvelSection* s : report.sections) top += s->height;
  report.sections.push_back(new QuorvelSection(name, height, top, kind, true, 0, *wxWHITE, "", ""));
}

void BuildReport(Quorvel& report, const std::string& file, int rows) {
  report.connectionString = "Data Source=" + wxString::FromUTF8(file) + ";Version=3";
  report.sql = "SELECT id, body FROM t ORDER BY id";
  AddSection(report, "PageHeader", SectionKind::PageHeader, 40);
  AddSection(report, "Details", SectionKind::Details, 20);
  auto* field = new DragShape(ShapeKind::DataField, "body", "", report.sections.back());
  field->table = "data";
  field->tableField = "body";
  field->x = 10;
  field->y = 2;
  field->width = 700;
  field->height = 16;
  field->canGrow = true;
  field->maxLines = 1000;
  field->font = wxFont(wxFontInfo(10).FaceName("DejaVu Sans"));
  report.sections.back()->shapes.push_back(field);
  AddSection(report, "PageFooter", SectionKind::PageFooter, 40);
  GenerationSettings settings = report.GetGenerationSettings();
  settings.timeoutSeconds = 0;
  settings.maxRows = std::max<std::uint32_t>(static_cast<std::uint32_t>(rows), settings.maxRows);
  settings.maxDataMiB = 2047;
  wxString error;
  report.SetGenerationSettings(settings, &error);
}

bool Preview(Quorvel& report, std::int32_t pages) {
  constexpr double kScale = 0.6;
  wxBitmap bitmap(static_cast<int>(840 * kScale), static_cast<int>(1188 * kScale), 24);
  wxMemoryDC dc(bitmap);
  dc.SetUserScale(kScale, kScale);
  dc.SetBackground(*wxWHITE_BRUSH);
  for (std::int32_t page = 1; page <= pages; ++page) {
    dc.Clear();
    report.RenderPage(dc, page, pages, 0, 0);
  }
  dc.SelectObject(wxNullBitmap);
  return true;
}

// The framework's loop of a print job on a PostScript file, with the
// printout's heartbeat the window gives it.
bool Print(wxWindow* window, Quorvel& report, const std::string& file, std::int32_t* printed) {
  wxPrintData data;
  data.SetPaperId(wxPAPER_A4);
  data.SetFilename(wxString::FromUTF8(file));
  data.SetPrintMode(wxPRINT_MODE_FILE);
  wxPostScriptDC dc(data);
  if (!dc.IsOk()) return false;
  MyPrintout printout(&report);
  printout.SetPPIScreen(96, 96);
  printout.SetPPIPrinter(dc.GetResolution(), dc.GetResolution());
  printout.SetDC(&dc);
  int w = 0, h = 0;
  dc.GetSize(&w, &h);
  printout.SetPageSizePixels(w, h);
  printout.SetPaperRectPixels(wxRect(0, 0, w, h));
  dc.GetSizeMM(&w, &h);
  printout.SetPageSizeMM(w, h);
  wxPrintDialogData dialogData(data);
#ifdef BENCH_PRINT_PROGRESS
  ReportPrinter printer(&dialogData, printout);
  PrintProgress progress(window, &report, printout, printer);
#else
  printout.SetDrawingHeartbeat([&report] { return PrintingHeartbeat(&report); });
#endif
  printout.OnPreparePrinting();
  printout.OnBeginPrinting();
  if (!printout.OnBeginDocument(1, printout.PageCount())) return false;
  *printed = 0;
  for (int page = 1; page <= printout.PageCount() && printout.HasPage(page); ++page) {
    dc.StartPage();
    if (!printout.OnPrintPage(page)) return false;
    dc.EndPage();
    ++*printed;
  }
  printout.OnEndDocument();
  printout.OnEndPrinting();
  return true;
}

int Run(int argc, char** argv) {
  std::string mode;
  int rows = 19920;
  std::size_t characters = 500;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--pdf") == 0 || std::strcmp(argv[i], "--preview") == 0 ||
        std::strcmp(argv[i], "--print") == 0)
      mode = argv[i] + 2;
    else if (std::strcmp(argv[i], "--chars") == 0 && i + 1 < argc)
      characters = static_cast<std::size_t>(std::max(10, std::atoi(argv[++i])));
    else
      rows = std::max(1, std::atoi(argv[i]));
  }
  if (mode.empty()) {
    std::fprintf(stderr, "usage: growing_pages_bench --pdf|--preview|--print [rows] [--chars N]\n");
    return 2;
  }
  std::string folder = (std::filesystem::temp_directory_path() / "growing_pages_bench_XXXXXX").string();
  if (!mkdtemp(folder.data())) return 1;
  const std::string db = folder + "/rows.db";
  if (!WriteDatabase(db, rows, characters)) {
    std::fprintf(stderr, "cannot write %s\n", db.c_str());
    return 1;
  }
  Quorvel report("growing");
  BuildReport(report, db, rows);
  wxString error;
  if (!report.RunGeneration(&error)) {
    std::fprintf(stderr, "generation failed: %s\n", error.utf8_string().c_str());
    return 1;
  }

  // The window the export's and the print's dialogs belong to.
  auto* frame = new wxFrame(nullptr, wxID_ANY, "growing_pages_bench", wxDefaultPosition, wxSize(800, 600));
  frame->Show();

  const double peakBefore = PeakResidentMb();
  const double cpu0 = ThreadCpuMs();
  const double all0 = ProcessCpuMs();
  std::int32_t pages = 0, footer = 0, header = 0;
  // The printable height of A4 with the report's margins, as every output
  // lays it out, so that the output's own preparation is a cache hit.
  const std::int32_t printable = report.GetPrintableSize().GetHeight() * 4;
  if (report.PreparePrinting(printable, &pages, &footer, &header, false) < 0) {
    std::fprintf(stderr, "layout failed: %s\n", report.lastError.utf8_string().c_str());
    return 1;
  }
  const double layoutMs = ThreadCpuMs() - cpu0;
  const double peakLayout = PeakResidentMb();

  const double cpu1 = ThreadCpuMs();
  const double all1 = ProcessCpuMs();
  const double wall1 = WallMs();
  std::int32_t drawn = pages;
  bool ok = true;
  if (mode == "pdf") {
    ok = RunPdfExport(frame, &report, 2.0, wxString::FromUTF8(folder + "/out.pdf"), &error) ==
         PdfExportResult::Written;
  } else if (mode == "preview") {
    ok = Preview(report, pages);
  } else {
    ok = Print(frame, report, folder + "/out.ps", &drawn);
  }
  const double pagesMs = ThreadCpuMs() - cpu1;
  const double pagesAllMs = ProcessCpuMs() - all1;
  const double pagesWallMs = WallMs() - wall1;
  if (!ok) {
    std::fprintf(stderr, "%s failed: %s\n", mode.c_str(), (error.empty() ? report.lastError : error).utf8_string().c_str());
    return 1;
  }
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  std::printf("%s: %d rows of %zu characters, %d pages (%d drawn), load average %.2f\n", mode.c_str(), rows,
              characters, static_cast<int>(pages), static_cast<int>(drawn), load[0]);
  std::printf("layout: %.0f ms processor time\n", layoutMs);
  std::printf("pages: %.0f ms processor time of this thread (%.3f ms a page), %.0f ms of all threads, %.0f ms wall\n",
              pagesMs, pagesMs / std::max(1, drawn), pagesAllMs, pagesWallMs);
  std::printf("layout and pages: %.0f ms processor time of all threads\n", ProcessCpuMs() - all0);
  std::printf("peak resident: %.1f MB before the layout, %.1f MB after it, %.1f MB at the end\n", peakBefore,
              peakLayout, PeakResidentMb());
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  frame->Destroy();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int toolkitArgc = 1;
  if (!StartBenchToolkit(toolkitArgc, argv)) return 1;
  return RunInBenchMainLoop([&] { return Run(argc, argv); });
}
