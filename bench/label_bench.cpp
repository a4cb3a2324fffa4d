// Memory and time of exporting a report whose one label holds a very large
// text. One run writes the report file, another opens it as the designer
// opens a report and exports it to PDF at scale 2.0, so that the second
// run's peak resident size (`/usr/bin/time -v`, or the VmHWM it prints) is
// what opening and exporting take. Needs a display (run under Xvfb).
//   label_bench --make FILE [megabytes] [--grow] [--max-lines N] [--shape words|word|lines] [--align N]
//   label_bench FILE
//   label_bench --wrap [words] [--reference-up-to WIDTH]
//   label_bench --paint [--repaints N]
// --wrap: the processor time of wrapping a text of so many words (20,000 by
// default) to 100,000, 300,000 and 1,000,000 units, as a growing label is
// measured, next to the reference of every candidate line measured whole,
// run up to the width given (300,000 by default: it takes minutes past it).
// --shape words: words of 2 to 9 letters, one space apart (the default);
// word: one word without a space; lines: words on lines of about 60
// characters. The label is 700 x 380 units on an A4 page, DejaVu Sans 10 pt.
// --paint: the processor time of laying out and of painting, as the preview
// paints, a page whose report header holds a growing label of 9,999 to
// 199,999 characters; the first paint and the mean of N later ones (20).

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>

#include <wx/filename.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "bench_toolkit.h"
#include "process_status.h"

#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_writer.h"
#include "render/element_drawing.h"
#include "render/long_text.h"

namespace {

using benchstatus::PeakResidentMb;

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

// Word wrapping with every candidate line measured whole, as the wrap did
// before it summed its words: for a text without line breaks.
wxString WrapMeasuringWhole(const wxString& text, std::int32_t width, std::int32_t maxLines, wxDC& dc) {
  wxString result;
  const wchar_t* data = text.wc_str();
  const std::size_t n = text.length();
  TextSpan line{0, 0, true};
  std::int32_t lines = 0;
  bool first = true;
  for (std::size_t at = 0; at < n;) {
    while (at < n && data[at] == L' ') ++at;
    if (at >= n) break;
    const std::size_t begin = at;
    while (at < n && data[at] != L' ') ++at;
    const bool wider = SpanWiderThan(dc, text, TextSpan{first ? begin : line.begin, at, true}, width);
    if (wider) {
      if (++lines >= maxLines) break;
      result += SpanText(text, line) + "\n";
      line = TextSpan{begin, at, true};
    } else if (first) {
      line = TextSpan{begin, at, true};
    } else {
      line.end = at;
    }
    first = false;
  }
  return result + SpanText(text, line);
}

int Wrap(int argc, char** argv) {
  std::size_t words = 20000;
  std::int32_t referenceUpTo = 300000;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--reference-up-to") == 0 && i + 1 < argc) {
      referenceUpTo = std::atoi(argv[++i]);
    } else {
      words = static_cast<std::size_t>(std::atol(argv[i]));
    }
  }
  std::string text;
  for (std::uint32_t seed = 12345, w = 0; w < words; ++w) {
    seed = seed * 1103515245u + 12345u;
    const int letters = 2 + static_cast<int>((seed >> 16) % 8);
    if (w > 0) text.push_back(' ');
    for (int i = 0; i < letters; ++i) text.push_back(static_cast<char>('a' + (seed >> (i + 3)) % 26));
  }
  const wxString value = wxString::FromUTF8(text);
  wxBitmap bitmap(1, 1, 24);
  wxMemoryDC dc(bitmap);
  dc.SetFont(wxFont(wxFontInfo(10).FaceName("DejaVu Sans")));
  std::printf("%zu words, %zu characters, DejaVu Sans 10 pt, no limit of lines\n", words, value.length());
  std::printf("%10s %8s %14s %14s\n", "width", "lines", "summed, ms", "whole, ms");
  for (const std::int32_t width : {100000, 300000, 1000000}) {
    double start = ThreadCpuMs();
    const wxString wrapped = WrapText(value, width, std::numeric_limits<std::int32_t>::max(), dc);
    const double summed = ThreadCpuMs() - start;
    std::printf("%10d %8zu %14.1f", width, static_cast<std::size_t>(wrapped.Freq('\n')) + 1, summed);
    if (width <= referenceUpTo) {
      start = ThreadCpuMs();
      const wxString whole = WrapMeasuringWhole(value, width, std::numeric_limits<std::int32_t>::max(), dc);
      std::printf(" %14.1f%s", ThreadCpuMs() - start, whole == wrapped ? "" : "  (lines differ)");
    }
    std::printf("\n");
  }
  return 0;
}

// A page whose report header holds a growing label (DejaVu Sans Mono 10 pt),
// laid out once and then painted as the preview paints it: into an A4 page
// bitmap under a user scale of 0.6, again and again.
int Paint(int argc, char** argv) {
  int repaints = 20;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--repaints") == 0 && i + 1 < argc) repaints = std::max(1, std::atoi(argv[++i]));
  }
  struct Case {
    const char* what;
    const wchar_t* word;
    std::int32_t width;
    std::size_t characters;
  };
  const Case cases[] = {
      {"9,999 characters of words, 2,000 wide", L"abcdefxgh ", 2000, 9999},
      {"19,999 characters of tabbed words, 5,000 wide", L"abcdef\tgh ", 5000, 19999},
      {"199,999 characters of tabbed words, 100,000 wide", L"abcdef\tgh ", 100000, 199999},
  };
  constexpr double kScale = 0.6;
  std::printf("%-50s %8s %10s %12s %14s\n", "label", "band", "layout ms", "first paint", "later paints");
  for (const Case& c : cases) {
    wxString text;
    while (text.length() < c.characters) text += c.word;
    text.Truncate(c.characters);
    Quorvel report("Paint");
    auto* header = new QuorvelSection("ReportHeader", 20, 0, SectionKind::ReportHeader, true, 0, *wxWHITE, "", "");
    report.sections.push_back(header);
    report.sections.push_back(new QuorvelSection("Details", 40, 20, SectionKind::Details, true, 0, *wxWHITE, "", ""));
    auto* label = new DragShape(ShapeKind::Label, "text", text, header);
    label->x = 10;
    label->y = 10;
    label->width = c.width;
    label->height = 20;
    label->canGrow = true;
    label->maxLines = 100000;
    label->font = wxFont(wxFontInfo(10).FaceName("DejaVu Sans Mono"));
    header->shapes.push_back(label);
    std::int32_t pages = 0, footer = 0, reportHeader = 0;
    double start = ThreadCpuMs();
    if (report.PreparePrinting(1068, &pages, &footer, &reportHeader, false) < 0) {
      std::fprintf(stderr, "layout failed: %s\n", report.lastError.utf8_str().data());
      return 1;
    }
    const double layout = ThreadCpuMs() - start;
    const std::int32_t band =
        report.layoutPages.empty() || report.layoutPages[0].bands.empty() ? 0 : report.layoutPages[0].bands[0].height;
    wxBitmap bitmap(static_cast<int>(840 * kScale), static_cast<int>(1188 * kScale), 24);
    wxMemoryDC dc(bitmap);
    dc.SetUserScale(kScale, kScale);
    auto paint = [&] {
      dc.SetBackground(*wxWHITE_BRUSH);
      dc.Clear();
      const double from = ThreadCpuMs();
      report.RenderPage(dc, 1, pages, 0, 0);
      return ThreadCpuMs() - from;
    };
    const double first = paint();
    double later = 0;
    for (int i = 0; i < repaints; ++i) later += paint();
    std::printf("%-50s %8d %10.1f %12.2f %14.2f\n", c.what, static_cast<int>(band), layout, first,
                later / repaints);
    dc.SelectObject(wxNullBitmap);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool make = argc >= 3 && std::strcmp(argv[1], "--make") == 0;
  const bool wrap = argc >= 2 && std::strcmp(argv[1], "--wrap") == 0;
  if (wrap) {
    int toolkitArgc = 1;
    return StartBenchToolkit(toolkitArgc, argv) ? Wrap(argc, argv) : 1;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--paint") == 0) {
    int toolkitArgc = 1;
    return StartBenchToolkit(toolkitArgc, argv) ? Paint(argc, argv) : 1;
  }
  if (!make && argc != 2) {
    std::fprintf(stderr,
                 "usage: label_bench --make FILE [megabytes] [options] | label_bench FILE | label_bench --wrap [words] | "
                 "label_bench --paint [--repaints N]\n");
    return 2;
  }
  const wxString path = wxString::FromUTF8(argv[make ? 2 : 1]);
  int toolkitArgc = 1;
  if (!StartBenchToolkit(toolkitArgc, argv)) return 1;
  wxInitAllImageHandlers();
  return make ? Make(path, argc, argv, 3) : OpenAndExport(path);
}
