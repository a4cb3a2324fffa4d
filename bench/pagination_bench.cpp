// Pagination of a generated report (500,000 rows, one group with header and
// footer) against the generation of the same report from a SQLite file,
// measured in the same run. With --hand-filled the rows are filled by hand
// and only pagination is timed. With --growing the Details section holds a
// growing text field, so every row is measured on a memory DC (the toolkit
// then needs a display).

#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/init.h>
#include <wx/log.h>

#include "bench_toolkit.h"
#include "sales_report.h"

#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_tables.h"

namespace {

using namespace salesreport;
using Clock = std::chrono::steady_clock;

// Elapsed seconds since start on the steady clock, as a double; every timing in main goes through
// it.
double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Stands in for a generation: builds the four columns and every row in memory, with row r's region
// key "R" plus r / kRowsPerGroup in four digits, so consecutive blocks of kRowsPerGroup rows share
// a group. Row index 999, for instance, gets id "1000", customer "customer 23" (1000 % 977) and
// amount "0" (1000 % 1000).
void FillByHand(Quorvel& report, int rows) {
  // Cleared first so that columns, rows or keys left by an earlier or failed generation do not mix
  // with the hand-filled ones.
  report.ClearPreparedData();
  report.columnNames = {"id", "region", "customer", "amount"};
  report.columnTables = {"data", "data", "data", "data"};
  report.columnTypes = {"INTEGER", "TEXT", "TEXT", "REAL"};
  report.columnKinds = {4, 4, 4, 4};
  report.columnExpressions = {"", "", "", ""};
  report.dataColumnCount = 4;
  report.rows = NewPreparedRowArray(static_cast<size_t>(rows));
  report.rowCapacity = rows;
  // One key slot per row, for the report's single group; each slot is set to the row's region in
  // the loop below.
  report.groupKeys.Assign(static_cast<size_t>(rows), 1);
  for (int r = 0; r < rows; ++r) {
    PreparedRow row = NewPreparedRow(4);
    const wxString region = wxString::Format("R%04d", r / kRowsPerGroup);
    row[0].push_back(wxString::Format("%d", r + 1));
    row[1].push_back(region);
    row[2].push_back(wxString::Format("customer %d", (r + 1) % 977));
    row[3].push_back(wxString::Format("%d", (r + 1) % 1000));
    report.rows[r] = row;
    report.groupKeys.SetKey(static_cast<size_t>(r), 0, region);
  }
  // The row count and the valid flag are set only after every row and key is in place.
  report.rowCount = rows;
  report.dataValid = 1;
}

// Minor page faults of the whole process so far; the difference across a build shows how much
// fresh memory that build touched.
long MinorFaults() {
  rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}


}  // namespace

// Flags are --hand-filled, --growing and --grow-width N; any other argument is the row count, and
// a non-number (atoi gives 0) is raised to 1.
int main(int argc, char** argv) {
  int rows = 500000;
  bool handFilled = false;
  bool growing = false;
  int growWidth = 60;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--hand-filled") == 0) handFilled = true;
    else if (std::strcmp(argv[i], "--growing") == 0) growing = true;
    else if (std::strcmp(argv[i], "--grow-width") == 0 && i + 1 < argc) growWidth = std::max(1, std::atoi(argv[++i]));
    else rows = std::max(1, std::atoi(argv[i]));
  }
  // Text extents need the whole toolkit and a display; plain pagination
  // needs only the base.
  std::unique_ptr<wxInitializer> base;
  // Growing needs the full toolkit with a display; otherwise only the base is started, and the
  // wxInitializer held in base shuts it down when main returns.
  if (growing) {
    if (!StartBenchToolkit(argc, argv)) return 1;
  } else {
    base = std::make_unique<wxInitializer>();
    if (!base->IsOk()) {
      std::fprintf(stderr, "the toolkit's base did not start\n");
      return 1;
    }
  }

  // mkdtemp replaces the trailing XXXXXX in place, so it writes into the string's own buffer.
  std::string folder = (std::filesystem::temp_directory_path() / "pagination_bench_XXXXXX").string();
  if (!mkdtemp(folder.data())) {
    std::fprintf(stderr, "cannot create a temporary folder\n");
    return 1;
  }
  const std::string file = folder + "/sales.db";

  Quorvel report("bench");
  AddSection(report, "RH", SectionKind::ReportHeader, 100);
  AddSection(report, "PH", SectionKind::PageHeader, 40);
  AddSection(report, "GH", SectionKind::GroupHeader, 30, "region");
  AddSection(report, "D", SectionKind::Details, 20);
  if (growing) {
    // "customer N" wraps onto two lines at the default width of 60 units.
    QuorvelSection* details = report.sections.back();
    // Added while Details is still the last section, so sections.back() is the Details section;
    // GF, RF and PF are appended after it.
    auto* field = new DragShape(ShapeKind::DataField, "customer", "", details);
    field->table = "data";
    field->tableField = "customer";
    field->x = 10;
    field->width = growWidth;
    field->height = 16;
    field->canGrow = true;
    field->maxLines = 3;
    field->font = wxFont(wxFontInfo(8).FaceName("DejaVu Sans"));
    details->shapes.push_back(field);
  }
  AddSection(report, "GF", SectionKind::GroupFooter, 30, "region");
  AddSection(report, "RF", SectionKind::ReportFooter, 60);
  AddSection(report, "PF", SectionKind::PageFooter, 28);
  AddRegionGroup(report);
  // The time limit is set to 0 and the row limit raised to at least the requested count before
  // generating.
  GenerationSettings settings = report.GetGenerationSettings();
  settings.timeoutSeconds = 0;
  settings.maxRows = std::max<std::uint32_t>(static_cast<std::uint32_t>(rows), settings.maxRows);
  settings.maxDataMiB = 2047;
  wxString error;
  if (!report.SetGenerationSettings(settings, &error)) {
    std::fprintf(stderr, "settings refused: %s\n", error.utf8_string().c_str());
    return 1;
  }

  double generation = -1;
  // When generation fails, the run falls back to hand-filled rows and generation stays -1, so no
  // ratios are printed; a wrong row count only warns.
  if (!handFilled) {
    const auto fillStart = Clock::now();
    if (!CreateDatabase(file, rows)) return 1;
    std::printf("database of %d rows written in %.2f s\n", rows, Seconds(fillStart));
    report.connectionString = "Data Source=" + wxString::FromUTF8(file) + ";Version=3";
    report.sql = "SELECT id, region, customer, amount FROM sales ORDER BY id";
    const auto start = Clock::now();
    const bool ok = report.RunGeneration(&error);
    generation = Seconds(start);
    if (!ok) {
      std::printf("generation failed (%s); rows filled by hand instead\n", error.utf8_string().c_str());
      generation = -1;
      handFilled = true;
    } else if (report.rowCount != rows) {
      std::printf("generation gave %d rows, expected %d\n", report.rowCount, rows);
    }
  }
  if (handFilled) FillByHand(report, rows);
  // Group runs are the row count divided by kRowsPerGroup rounded up, so a last partial group
  // counts as a run; zero when row 0 has an empty key.
  const size_t runs = report.rowCount > 0 && !report.groupKeys.KeyUtf8(0, 0).empty()
                          ? static_cast<size_t>((report.rowCount + kRowsPerGroup - 1) / kRowsPerGroup)
                          : 0;
  if (runs == 0) std::printf("warning: the rows carry no group keys, so no group runs are laid out\n");

  // Measured as print preparation does it: on a 1 x 1 memory DC, elements
  // bound to their columns first.
  wxBitmap bitmap;
  std::unique_ptr<wxMemoryDC> dc;
  // Only the growing run gets a DC; otherwise dc.get() is null and BuildLayout is given no DC.
  if (growing) {
    bitmap.Create(1, 1, 24);
    dc = std::make_unique<wxMemoryDC>();
    dc->SelectObject(bitmap);
  }

  // Best of three: the first build also warms the allocator (and, growing,
  // the cache of text extents).
  double pagination = 1e9;
  double first = 0;
  long firstFaults = 0, laterFaults = 0;
  std::int32_t maxFooter = 0, reportHeader = 0, total = 0;
  // Each attempt invalidates the layout first so it builds from scratch; attempt 0's faults go to
  // firstFaults, and each later attempt overwrites laterFaults, which ends with the last build's.
  for (int attempt = 0; attempt < 3; ++attempt) {
    report.InvalidateLayout();
    const long faultsBefore = MinorFaults();
    const auto start = Clock::now();
    // Binding is inside the timed span, as print preparation binds elements to their columns
    // before laying out.
    if (growing) report.BindShapesToColumns();
    if (!report.BuildLayout(dc.get(), kA4Height, false, &maxFooter, &reportHeader, &total)) {
      std::fprintf(stderr, "layout failed: %s\n", report.layoutError.utf8_string().c_str());
      return 1;
    }
    const double took = Seconds(start);
    (attempt == 0 ? firstFaults : laterFaults) = MinorFaults() - faultsBefore;
    if (attempt == 0) first = took;
    pagination = std::min(pagination, took);
  }
  // A Details band taller than its designed 20 units is counted as grown.
  if (growing) {
    std::int64_t grown = 0;
    for (const LayoutPage& page : report.layoutPages)
      for (const LayoutBand& band : page.bands)
        if (band.section && band.section->kind == SectionKind::Details && band.height > 20) ++grown;
    std::printf("growing text field %d units wide: %lld of %d Details bands grew\n", growWidth,
                static_cast<long long>(grown), report.rowCount);
  }
  std::printf("first build%s: %.3f s, %ld page faults (last later build: %ld)\n",
              growing ? " (cold text extents)" : "", first, firstFaults, laterFaults);
  // Zeroed so that any load figure getloadavg does not fill prints as 0.
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
  std::printf("rows %d, group runs %zu, pages %zu, total height %d\n", report.rowCount, runs,
              report.layoutPages.size(), total);
  // std::max(1, ...) keeps the per-row figure from dividing by zero when no rows were produced.
  std::printf("%s: %.3f s (%.0f ns per row)\n", growing ? "measuring and pagination" : "pagination", pagination,
              pagination * 1e9 / std::max(1, report.rowCount));
  // Positive only when generation ran and succeeded, so ratios are printed only against a real
  // generation time.
  if (generation > 0) {
    std::printf("generation: %.3f s (%.0f ns per row)\n", generation, generation * 1e9 / std::max(1, report.rowCount));
    // The first build is what a user meets: the first layout of the process.
    if (growing) {
      std::printf("first build / generation: %.3f (goal below 0.5)\n", first / generation);
      std::printf("best build / generation: %.3f\n", pagination / generation);
    } else {
      std::printf("first build / generation: %.3f (goal below 0.1)\n", first / generation);
      std::printf("best build / generation: %.3f\n", pagination / generation);
    }
  }

  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  // The DC lets go of its bitmap before it is destroyed; the full toolkit is shut down only when
  // the growing run started it.
  if (dc) dc->SelectObject(wxNullBitmap);
  dc.reset();
  if (growing) {
    report.ReleaseContent();
    wxTheApp->OnExit();
    wxEntryCleanup();
  }
  return 0;
}
