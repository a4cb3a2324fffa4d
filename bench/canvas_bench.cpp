// Painting the design of a report with 50, 500 and 5,000 elements at zoom 1
// into a memory bitmap, through the canvas's own paint body (bands,
// separators, elements, guides). Reference in the same run: the bands alone
// and the floor of drawing each element's text with plain wxDC::DrawText at
// its place. Needs a display (run under Xvfb).
//   canvas_bench [--rounds N] [--paints N]

#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcgraph.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/log.h>

#include "bench_design_host.h"
#include "bench_toolkit.h"

#include "canvas/canvas.h"
#include "canvas/design_page.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"

namespace {

// Processor time of this thread: the machine is shared, and drawing into a
// memory bitmap never waits, so wall time would only add other processes.


constexpr int kWidthMm = 190;
constexpr int kHeightMm = 277;
constexpr int kPageWidth = kWidthMm * 4;
constexpr int kPageHeight = kHeightMm * 4;

// Header, details and footer; labels, data fields and frames spread over
// the details band in a fixed pattern (overlapping at 5,000).
Quorvel* MakeReport(int elements) {
  auto* report = new Quorvel("bench");
  auto add = [report](const char* name, int kind, int height) {
    auto* s = new QuorvelSection(name, height, 0, kind, true, 0, wxColour(255, 255, 255), "", "");
    report->sections.push_back(s);
    return s;
  };
  add("ReportHeader", SectionKind::ReportHeader, 80);
  QuorvelSection* details = add("Details", SectionKind::Details, kPageHeight - 200);
  add("PageFooter", SectionKind::PageFooter, 80);
  const int kinds[] = {ShapeKind::Label, ShapeKind::DataField, ShapeKind::Frame, ShapeKind::Label};
  for (int i = 0; i < elements; ++i) {
    const int kind = kinds[i % 4];
    auto* shape = new DragShape(kind, wxString::Format("e%d", i), wxString::Format("Value %d", i), details);
    shape->x = (i * 97) % (kPageWidth - 120);
    shape->y = (i * 41) % (kPageHeight - 240);
    shape->width = 110;
    shape->height = 18;
    shape->borderColor = *wxBLACK;
    shape->textColor = *wxBLACK;
    shape->font = wxFont(wxFontInfo(8).FaceName("DejaVu Sans"));
    details->shapes.push_back(shape);
  }
  return report;
}

struct Figures {
  double paint = 0;   // ms per paint, best round
  double bands = 0;   // the same paint without elements
  double floor = 0;   // DrawText of each element's value
};

Figures Measure(wxFrame* frame, BenchDesignHost* host, int elements, int rounds, int paints) {
  Figures best{1e9, 1e9, 1e9};
  auto* page = new MyScrolledWindow(frame, wxID_ANY, wxPoint(0, 0), kWidthMm, kHeightMm, MakeReport(elements), host);
  auto* empty = new MyScrolledWindow(frame, wxID_ANY, wxPoint(0, 0), kWidthMm, kHeightMm, MakeReport(0), host);
  wxBitmap bitmap(kPageWidth, kPageHeight, 24);
  const wxFont font(wxFontInfo(8).FaceName("DejaVu Sans"));
  for (int round = 0; round < rounds; ++round) {
    for (MyScrolledWindow* which : {page, empty}) {
      wxMemoryDC dc(bitmap);
      const double start = ThreadCpuMs();
      for (int p = 0; p < paints; ++p) {
        dc.SetBackground(wxBrush(wxColour(128, 128, 128)));
        dc.Clear();
        wxGCDC smooth(dc);
        which->canvas->PaintBody(dc, smooth);
      }
      const double ms = (ThreadCpuMs() - start) / paints;
      double& slot = which == page ? best.paint : best.bands;
      if (ms < slot) slot = ms;
    }
    {
      wxMemoryDC dc(bitmap);
      const QuorvelSection* details = page->canvas->report->sections[1];
      const double start = ThreadCpuMs();
      for (int p = 0; p < paints; ++p) {
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetFont(font);
        for (const DragShape* shape : details->shapes) dc.DrawText(shape->value, shape->x, 84 + shape->y);
      }
      const double ms = (ThreadCpuMs() - start) / paints;
      if (ms < best.floor) best.floor = ms;
    }
  }
  page->Destroy();
  empty->Destroy();
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  int paints = 20;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--paints") == 0) paints = std::max(1, std::atoi(argv[++i]));
  }
  if (!StartBenchToolkit(argc, argv)) return 1;
  {
    BenchDesignHost host;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "canvas bench", wxPoint(0, 0), wxSize(1000, 800));
    std::printf("%8s %12s %12s %12s %14s\n", "elements", "paint ms", "bands ms", "floor ms", "us / element");
    for (int elements : {50, 500, 5000}) {
      const Figures f = Measure(frame, &host, elements, rounds, elements >= 5000 ? std::max(1, paints / 4) : paints);
      std::printf("%8d %12.2f %12.2f %12.2f %14.2f\n", elements, f.paint, f.bands, f.floor,
                  (f.paint - f.bands) * 1000.0 / elements);
    }
    std::printf("goal: linear growth, 500 elements within 16.7 ms\n");
    frame->Destroy();
    wxTheApp->ProcessIdle();
  }
  wxTheApp->OnExit();
  wxEntryCleanup();
  return 0;
}
