// What the layout's heartbeat costs: print preparation (`PreparePrinting`)
// of a generated report of 100,000 rows with one group, laid out without a
// heartbeat and under one that answers at once, in turn. Run under callgrind
// (see bench/README.md), each measured layout is one dump of its own, named
// after its turn, so that the instruction counts of the two can be compared;
// run alone it prints the processor time of each.
//   layout_heartbeat_bench [rows] [--turns N]
// Needs a display (the layout measures on a memory DC): run under Xvfb.

#include <sqlite3.h>
#include <stdlib.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <wx/app.h>
#include <wx/init.h>

#include "bench_toolkit.h"
#include "sales_report.h"

#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_tables.h"
#include "render/layout_heartbeat.h"

namespace {

using namespace salesreport;

// The pagination bench's report: report, page and group headers and
// footers around the rows.
bool BuildReport(Quorvel& report, const std::string& file, int rows) {
  AddSection(report, "RH", SectionKind::ReportHeader, 100);
  AddSection(report, "PH", SectionKind::PageHeader, 40);
  AddSection(report, "GH", SectionKind::GroupHeader, 30, "region");
  AddSection(report, "D", SectionKind::Details, 20);
  AddSection(report, "GF", SectionKind::GroupFooter, 30, "region");
  AddSection(report, "RF", SectionKind::ReportFooter, 60);
  AddSection(report, "PF", SectionKind::PageFooter, 28);
  AddRegionGroup(report);
  GenerationSettings settings = report.GetGenerationSettings();
  settings.timeoutSeconds = 0;
  settings.maxRows = std::max<std::uint32_t>(static_cast<std::uint32_t>(rows), settings.maxRows);
  wxString error;
  if (!report.SetGenerationSettings(settings, &error)) return false;
  report.connectionString = "Data Source=" + wxString::FromUTF8(file) + ";Version=3";
  report.sql = "SELECT id, region, amount FROM sales ORDER BY id";
  if (!report.RunGeneration(&error)) {
    std::fprintf(stderr, "generation failed: %s\n", error.utf8_string().c_str());
    return false;
  }
  return report.rowCount == rows;
}

// One layout from scratch; the data are served from the report's cache.
bool LayOut(Quorvel& report, std::int32_t* pages) {
  report.InvalidateLayout();
  std::int32_t footer = 0, header = 0;
  if (report.PreparePrinting(kA4Height, pages, &footer, &header, false) < 0) {
    std::fprintf(stderr, "layout failed: %s\n", report.lastError.utf8_string().c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int rows = 100000;
  int turns = 2;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--turns") == 0 && i + 1 < argc) turns = std::max(1, std::atoi(argv[++i]));
    else rows = std::max(1, std::atoi(argv[i]));
  }
  if (!StartBenchToolkit(argc, argv)) return 1;
  std::string folder = (std::filesystem::temp_directory_path() / "layout_heartbeat_bench_XXXXXX").string();
  if (!mkdtemp(folder.data())) return 1;
  const std::string file = folder + "/sales.db";
  int status = 1;
  {
    Quorvel report("bench");
    std::int32_t pages = 0;
    if (CreateDatabase(file, rows) && BuildReport(report, file, rows) && LayOut(report, &pages)) {
      status = 0;
      std::printf("rows %d, pages %d%s\n", rows, pages, RUNNING_ON_VALGRIND ? ", under callgrind" : "");
      for (int turn = 1; turn <= turns && status == 0; ++turn) {
        for (const bool beating : {false, true}) {
          long calls = 0;
          const std::string name = std::string(beating ? "with" : "without") + " heartbeat, turn " +
                                   std::to_string(turn);
          const double start = ThreadCpuMs();
          CALLGRIND_ZERO_STATS;
          CALLGRIND_TOGGLE_COLLECT;
          bool ok = false;
          if (beating) {
            LayoutHeartbeatScope heartbeat([&calls] { return ++calls > 0; });
            ok = LayOut(report, &pages);
          } else {
            ok = LayOut(report, &pages);
          }
          CALLGRIND_TOGGLE_COLLECT;
          CALLGRIND_DUMP_STATS_AT(name.c_str());
          const double took = ThreadCpuMs() - start;
          if (!ok) status = 1;
          std::printf("%s: %.1f ms processor time", name.c_str(), took);
          if (beating) std::printf(", heartbeat called %ld times", calls);
          std::printf("\n");
        }
      }
    }
    report.ReleaseContent();
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  wxTheApp->OnExit();
  wxEntryCleanup();
  return status;
}
