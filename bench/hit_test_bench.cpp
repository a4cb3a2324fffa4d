// Hit testing on the design page: MyCanvas::HitTestElement over a details
// band holding 500, 1,000, 2,000 and 5,000 overlapping elements, at a fixed
// spread of points. Reference in the same run: a bare scan of the same
// rectangles with wxRect::Contains (the floor any linear hit test pays).
// Needs a display (run under Xvfb).
//   hit_test_bench [--rounds N] [--points N]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/log.h>

#include "bench_design_host.h"
#include "bench_toolkit.h"

#include "canvas/canvas.h"
#include "canvas/canvas_selection.h"
#include "canvas/design_page.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"

namespace {

// Processor time of this thread: the machine is shared.


constexpr int kWidthMm = 190;
constexpr int kHeightMm = 277;
constexpr int kPageWidth = kWidthMm * 4;
constexpr int kDetailsHeight = kHeightMm * 4 - 200;

Quorvel* MakeReport(int elements) {
  auto* report = new Quorvel("bench");
  auto add = [report](const char* name, int kind, int height) {
    auto* s = new QuorvelSection(name, height, 0, kind, true, 0, wxColour(255, 255, 255), "", "");
    report->sections.push_back(s);
    return s;
  };
  add("ReportHeader", SectionKind::ReportHeader, 80);
  QuorvelSection* details = add("Details", SectionKind::Details, kDetailsHeight);
  add("PageFooter", SectionKind::PageFooter, 80);
  for (int i = 0; i < elements; ++i) {
    // Every tenth element a horizontal line, the rest labels.
    const bool line = i % 10 == 9;
    auto* shape = new DragShape(line ? ShapeKind::Line : ShapeKind::Label, wxString::Format("e%d", i), "", details);
    shape->x = (i * 97) % (kPageWidth - 120);
    shape->y = (i * 41) % (kDetailsHeight - 40);
    shape->width = 110;
    shape->height = line ? 1 : 18;
    details->shapes.push_back(shape);
  }
  return report;
}

struct Figures {
  double hit = 1e18;    // µs per HitTestElement
  double floor = 1e18;  // µs per bare scan
  long hits = 0;
};

Figures Measure(wxFrame* frame, BenchDesignHost* host, int elements, int rounds, int points) {
  auto* page = new MyScrolledWindow(frame, wxID_ANY, wxPoint(0, 0), kWidthMm, kHeightMm, MakeReport(elements), host);
  MyCanvas* canvas = page->canvas;
  canvas->LayoutSections();
  std::vector<wxPoint> at;
  for (int i = 0; i < points; ++i) at.emplace_back((i * 37) % kPageWidth, 84 + (i * 53) % kDetailsHeight);
  std::vector<wxRect> rects;
  for (const DragShape* shape : canvas->report->sections[1]->shapes) rects.push_back(ShapeHitRect(shape));

  Figures best;
  volatile long sink = 0;
  for (int round = 0; round < rounds; ++round) {
    long hits = 0;
    double start = (ThreadCpuMs() * 1e3);
    for (const wxPoint& p : at) hits += canvas->HitTestElement(p) != nullptr;
    best.hit = std::min(best.hit, ((ThreadCpuMs() * 1e3) - start) / points);
    best.hits = hits;

    start = (ThreadCpuMs() * 1e3);
    for (const wxPoint& p : at) {
      long inside = 0;
      for (const wxRect& r : rects) inside += r.Contains(p);
      sink = sink + inside;
    }
    best.floor = std::min(best.floor, ((ThreadCpuMs() * 1e3) - start) / points);
  }
  page->Destroy();
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  int points = 2000;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--points") == 0) points = std::max(1, std::atoi(argv[++i]));
  }
  if (!StartBenchToolkit(argc, argv)) return 1;
  {
    BenchDesignHost host;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "hit test bench", wxPoint(0, 0), wxSize(1000, 800));
    std::printf("%8s %12s %12s %14s %8s\n", "elements", "us / test", "floor us", "ns / element", "hits");
    for (int elements : {500, 1000, 2000, 5000}) {
      const Figures f = Measure(frame, &host, elements, rounds, points);
      std::printf("%8d %12.2f %12.2f %14.2f %8ld\n", elements, f.hit, f.floor, f.hit * 1000.0 / elements, f.hits);
    }
    std::printf("goal: linear growth (ns per element about constant)\n");
    frame->Destroy();
    wxTheApp->ProcessIdle();
  }
  wxTheApp->OnExit();
  wxEntryCleanup();
  return 0;
}
