// Memory and time of exporting a report whose one label holds a very large
// text. One run writes the report file, another opens it as the designer
// opens a report and exports it to PDF at scale 2.0, so that the second
// run's peak resident size (`/usr/bin/time -v`, or the VmHWM it prints) is
// what opening and exporting take. Needs a display (run under Xvfb).
//   label_bench --make FILE [megabytes] [--grow] [--max-lines N] [--shape words|word|lines] [--align N]
//   label_bench FILE
// --shape words: words of 2 to 9 letters, one space apart (the default);
// word: one word without a space; lines: words on lines of about 60
// characters. The label is 700 x 380 units on an A4 page, DejaVu Sans 10 pt.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include <wx/filename.h>
#include <wx/image.h>

#include "bench_toolkit.h"

#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_writer.h"

namespace {

double PeakResidentMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6) / 1024.0;
  }
  return -1;
}

double WallMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

std::string MakeText(std::size_t bytes, const std::string& shape) {
  std::string text;
  text.reserve(bytes + 16);
  std::uint32_t seed = 12345;
  std::size_t lineLength = 0;
  while (text.size() < bytes) {
    seed = seed * 1103515245u + 12345u;
    const int letters = 2 + static_cast<int>((seed >> 16) % 8);
    for (int i = 0; i < letters; ++i) text.push_back(static_cast<char>('a' + (seed >> (i + 3)) % 26));
    lineLength += letters + 1;
    if (shape == "word") continue;
    if (shape == "lines" && lineLength > 60) {
      text.push_back('\n');
      lineLength = 0;
    } else {
      text.push_back(' ');
    }
  }
  text.resize(bytes);
  return text;
}

int Make(const wxString& path, int argc, char** argv, int first) {
  double megabytes = 10;
  bool grow = false;
  int maxLines = 0;
  int alignment = 80;
  std::string shape = "words";
  for (int i = first; i < argc; ++i) {
    if (std::strcmp(argv[i], "--grow") == 0) {
      grow = true;
    } else if (std::strcmp(argv[i], "--max-lines") == 0 && i + 1 < argc) {
      maxLines = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--align") == 0 && i + 1 < argc) {
      alignment = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--shape") == 0 && i + 1 < argc) {
      shape = argv[++i];
    } else {
      megabytes = std::atof(argv[i]);
    }
  }
  const std::size_t bytes = static_cast<std::size_t>(megabytes * 1000 * 1000);
  Quorvel report("Label");
  auto* section = new QuorvelSection("ReportHeader", 400, 0, SectionKind::ReportHeader, true, 0, *wxWHITE, "", "");
  report.sections.push_back(section);
  auto* label = new DragShape(ShapeKind::Label, "text", wxString::FromUTF8(MakeText(bytes, shape)), section);
  label->x = 10;
  label->y = 10;
  label->width = 700;
  label->height = 380;
  label->canGrow = grow;
  label->maxLines = maxLines;
  label->alignment = alignment;
  label->font = wxFont(wxFontInfo(10).FaceName("DejaVu Sans"));
  section->shapes.push_back(label);
  wxString error;
  if (!SaveReportJson(path, &report, &error)) {
    std::fprintf(stderr, "cannot save: %s\n", error.utf8_str().data());
    return 1;
  }
  std::printf("wrote a label of %.1f MB (%s, grow %s, maxLines %d, alignment %d) to %s\n", bytes / 1e6,
              shape.c_str(), grow ? "on" : "off", maxLines, alignment, path.utf8_str().data());
  return 0;
}

int OpenAndExport(const wxString& path) {
  Quorvel report("opened");
  double start = WallMs();
  if (report.LoadFromFile(path, "", true) != 0) {
    std::fprintf(stderr, "cannot open the report\n");
    return 1;
  }
  std::printf("open:   %8.0f ms, peak so far %7.1f MB\n", WallMs() - start, PeakResidentMb());
  start = WallMs();
  wxString error;
  const bool ok = report.ExportPdf(2.0, path + ".pdf", &error);
  std::printf("export: %8.0f ms, peak so far %7.1f MB, %zu pages\n", WallMs() - start, PeakResidentMb(),
              report.layoutPages.size());
  wxRemoveFile(path + ".pdf");
  if (!ok) std::fprintf(stderr, "export failed: %s\n", error.utf8_str().data());
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const bool make = argc >= 3 && std::strcmp(argv[1], "--make") == 0;
  if (!make && argc != 2) {
    std::fprintf(stderr, "usage: label_bench --make FILE [megabytes] [options] | label_bench FILE\n");
    return 2;
  }
  const wxString path = wxString::FromUTF8(argv[make ? 2 : 1]);
  int toolkitArgc = 1;
  if (!StartBenchToolkit(toolkitArgc, argv)) return 1;
  wxInitAllImageHandlers();
  return make ? Make(path, argc, argv, 3) : OpenAndExport(path);
}
