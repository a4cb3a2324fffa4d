// Opening the preview of a report of about 10,000 pages from the designer
// (the generation's worker, with its progress dialog only once it has run
// half a second, printouts, preview, and its first page drawn in the main
// loop that follows the command and painted) against generation
// plus pagination alone, measured in the same run on fresh copies of the
// same report. Needs a display (run under Xvfb).

#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/print.h>

#include "bench_toolkit.h"

#include "app/output_commands.h"
#include "app/report_generation.h"
#include "base/debug_log.h"
#include "app/quorvels_frame.h"
#include "app/preview/report_preview_page.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "platform/settings_store_location.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

constexpr std::int32_t kA4Height = 1068;  // 267 mm printable, in quarter millimetres
constexpr int kRowsPerPage = 10;           // 10 details of 98 units under a 40-unit header and footer

bool CreateDatabase(const std::string& file, int rows) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
    sqlite3_close(db);
    return false;
  }
  const std::string script =
      "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
      "CREATE TABLE t(id INTEGER, name TEXT, amount REAL);"
      "INSERT INTO t WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " +
      std::to_string(rows) + ") SELECT x, 'customer ' || (x % 977), (x % 1000) * 0.25 FROM c;";
  char* message = nullptr;
  const bool ok = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
  if (!ok) std::fprintf(stderr, "cannot fill the database: %s\n", message ? message : "?");
  sqlite3_free(message);
  sqlite3_close(db);
  return ok;
}

void AddSection(Quorvel& report, const char* name, std::int32_t kind, std::int32_t height) {
  std::int32_t top = 0;
  for (const QuorvelSection* s : report.sections) top += s->height;
  report.sections.push_back(new QuorvelSection(name, height, top, kind, true, 0, *wxWHITE, "", ""));
}

void AddField(QuorvelSection* section, const char* field, std::int32_t x) {
  auto* shape = new DragShape(ShapeKind::DataField, field, "", section);
  shape->table = "data";
  shape->tableField = field;
  shape->x = x;
  shape->y = 10;
  shape->width = 200;
  shape->height = 50;
  section->shapes.push_back(shape);
}

std::unique_ptr<Quorvel> MakeReport(const std::string& db) {
  auto report = std::make_unique<Quorvel>("pages");
  report->connectionString = "Data Source=" + wxString::FromUTF8(db) + ";Version=3";
  report->sql = "SELECT id, name, amount FROM t ORDER BY id";
  report->generation.maxRows = 5000000;
  AddSection(*report, "PageHeader", SectionKind::PageHeader, 40);
  AddSection(*report, "Details", SectionKind::Details, 98);
  for (auto [field, x] : {std::pair{"id", 0}, std::pair{"name", 220}, std::pair{"amount", 440}})
    AddField(report->sections.back(), field, x);
  AddSection(*report, "PageFooter", SectionKind::PageFooter, 40);
  return report;
}

// Generation and pagination as the engine and the layout do them, no window;
// the generation on this thread, or on a fresh thread as the dialog runs it
// (a fresh thread allocates the rows from its own heap arena).
double GenerateAndPaginate(const std::string& db, int* pages, bool onWorker = false) {
  std::unique_ptr<Quorvel> report = MakeReport(db);
  const auto start = Clock::now();
  wxString error;
  bool generated = false;
  if (onWorker) {
    std::thread worker([&] { generated = report->RunGeneration(&error); });
    worker.join();
  } else {
    generated = report->RunGeneration(&error);
  }
  if (!generated) {
    std::fprintf(stderr, "generation failed: %s\n", static_cast<const char*>(error.utf8_str()));
    return -1;
  }
  std::int32_t count = 0, footer = 0, header = 0;
  if (report->PreparePrinting(kA4Height, &count, &footer, &header, false) < 0) return -1;
  const double seconds = Seconds(start);
  *pages = count;
  return seconds;
}

// Runs a loop as the program's main loop runs (its deferred calls, idle
// handlers and the display's events) until the condition holds.
class LoopUntil : public wxEvtHandler {
 public:
  explicit LoopUntil(std::function<bool()> done) : done_(std::move(done)) {
    if (done_()) return;
    wxTheApp->Bind(wxEVT_IDLE, &LoopUntil::OnIdle, this);
    loop_.Run();
    wxTheApp->Unbind(wxEVT_IDLE, &LoopUntil::OnIdle, this);
  }

 private:
  void OnIdle(wxIdleEvent& event) {
    event.Skip();
    if (done_())
      loop_.Exit();
    else
      event.RequestMore();
  }
  std::function<bool()> done_;
  wxGUIEventLoop loop_;
};

// Lets the window finish what it has to do (the repaint after the last tab
// went) before a timing starts, as a user's window is idle when the command
// comes: the loop runs for a few frames' time.
void Settle() {
  const auto start = Clock::now();
  LoopUntil settled([start] { return Clock::now() - start > std::chrono::milliseconds(40); });
}

// The first paint of the preview's canvas with its page drawn.
class PagePainted : public wxEvtHandler {
 public:
  explicit PagePainted(ReportPreviewPage* page) : page_(page) {
    page_->GetCanvas()->Bind(wxEVT_PAINT, &PagePainted::OnPaint, this);
  }
  ~PagePainted() override { page_->GetCanvas()->Unbind(wxEVT_PAINT, &PagePainted::OnPaint, this); }
  bool painted = false;

 private:
  void OnPaint(wxPaintEvent& event) {
    const ReportPrintPreview* preview = page_->GetPreview();
    if (preview && preview->PageDrawn() && !preview->IsDrawing()) painted = true;
    event.Skip();
  }
  ReportPreviewPage* page_;
};

// The Preview command up to the first paint of its page drawn. The command
// returns with the tab open; the page is drawn in a deferred call from the
// main loop that follows.
double OpenPreview(QuorvelsFrame* frame, const std::string& db, int* pages, double* returned) {
  std::unique_ptr<Quorvel> report = MakeReport(db);
  Settle();
  const auto start = Clock::now();
  ReportPreviewPage* page = ShowReportPreview(frame, report.get());
  if (!page) return -1;
  *returned = Seconds(start);
  {
    PagePainted shown(page);
    LoopUntil painted([&shown] { return shown.painted; });
  }
  const double seconds = Seconds(start);
  *pages = page->GetPreview()->GetMaxPage();
  frame->GetNotebook()->DeletePage(frame->GetNotebook()->GetPageIndex(page));
  return seconds;
}

// Where the preview's time goes: the dialog's run, the printouts and the
// preview, the tab with its first render.
void Breakdown(QuorvelsFrame* frame, const std::string& db) {
  std::unique_ptr<Quorvel> report = MakeReport(db);
  auto start = Clock::now();
  const std::clock_t cpu = std::clock();
  timespec t0{}, t1{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
  if (!EnsureReportDataPrepared(report.get(), frame, false)) return;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
  const double prepared = Seconds(start);
  std::printf("  ui thread cpu during the run %.3f s, process cpu %.3f s\n",
              (t1.tv_sec - t0.tv_sec) + (t1.tv_nsec - t0.tv_nsec) / 1e9, double(std::clock() - cpu) / CLOCKS_PER_SEC);
  start = Clock::now();
  std::int32_t count = 0, footer = 0, header = 0;
  report->PreparePrinting(kA4Height, &count, &footer, &header, false);
  const double paginated = Seconds(start);
  start = Clock::now();
  wxPrintData data;
  wxString error;
  bool notReady = false;
  ReportPrintPreview* preview = CreateReportPrintPreview(report.get(), data, 100, &error, &notReady);
  const double created = Seconds(start);
  start = Clock::now();
  auto* page = new ReportPreviewPage(frame->GetNotebook(), report.get(), &data, preview);
  frame->GetNotebook()->AddPage(page, "bench", true);
  page->GetPreview()->DrawCurrentPage();
  page->GetCanvas()->Update();
  const double tab = Seconds(start);
  frame->GetNotebook()->DeletePage(frame->GetNotebook()->GetPageIndex(page));
  std::printf("  breakdown: dialog run %.3f s, pagination %.3f s, printouts and preview %.3f s, tab and first page %.3f s\n",
              prepared, paginated, created, tab);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}


}  // namespace

int main(int argc, char** argv) {
  const int targetPages = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 3;
  const bool logged = argc > 3;
  if (!StartBenchToolkit(argc, argv)) return 1;

  char folder[] = "/tmp/quorvels-preview-bench-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string db = std::string(folder) + "/pages.db";
  if (!CreateDatabase(db, targetPages * kRowsPerPage)) return 1;
  // The Preview command runs from the program's main loop, so its dialog's
  // loop is nested there.
  const int result = RunInBenchMainLoop([&]() -> int {
    platform::ScopedSettingsFile settings(wxString::FromUTF8(std::string(folder) + "/quorvels.conf"));
    auto* frame = new QuorvelsFrame();
    frame->Show();
    wxTheApp->Yield();

    int pagesAlone = 0, pagesShown = 0;
    GenerateAndPaginate(db, &pagesAlone);  // warms the file cache and the formula state
    std::vector<double> alone, aloneOnWorker, shown, returned, after;
    for (int i = 0; i < repeats; ++i) {
      alone.push_back(GenerateAndPaginate(db, &pagesAlone));
      aloneOnWorker.push_back(GenerateAndPaginate(db, &pagesAlone, true));
      double back = 0;
      shown.push_back(OpenPreview(frame, db, &pagesShown, &back));
      returned.push_back(back);
      after.push_back(shown.back() - back);
    }
    const double a = Median(alone);
    const double w = Median(aloneOnWorker);
    const double s = Median(shown);
    const double r = Median(returned);
    std::printf("rows %d, pages %d (preview %d), %d runs, medians:\n", targetPages * kRowsPerPage, pagesAlone,
                pagesShown, repeats);
    std::printf("  generation + pagination alone     %8.3f s\n", a);
    std::printf("  the same, generation on a thread  %8.3f s\n", w);
    std::printf("  preview command returned          %8.3f s\n", r);
    std::printf("  preview command to first page     %8.3f s\n", s);
    // What the main loop takes after the command: the page drawn and painted.
    std::printf("  from its return to the page shown %8.3f s\n", Median(after));
    std::printf("  ratio to alone                    %8.2f (goal 1.20 or less)\n", s / a);
    std::printf("  ratio to alone on a thread        %8.2f\n", s / w);
    if (logged) {
      // The engine's own timings of the two runs, in Quorvels_debug.log there.
      SetDebugLogFolderForTesting(wxString::FromUTF8(argv[3]));
      SetDebugLogEnabled(true);
      GenerateAndPaginate(db, &pagesAlone);
    }
    Breakdown(frame, db);
    SetDebugLogEnabled(false);
    frame->Destroy();
    wxTheApp->ProcessIdle();
    return a > 0 && s > 0 ? 0 : 1;
  });
  std::filesystem::remove_all(folder);
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}
