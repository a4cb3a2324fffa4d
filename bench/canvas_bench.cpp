// Painting the design of a report with 50, 500 and 5,000 elements at zoom 1
// into a memory bitmap, through the canvas's own paint body (bands,
// separators, elements, guides). Reference in the same run: the bands alone
// and the floor of drawing each element's text with plain wxDC::DrawText at
// its place. Then the window's own paint of a report file (the example report
// unless --report names another: rulers, a chart, a barcode) in a shown frame,
// the canvas and both rulers painted by their paint handlers: after each of
// them was asked to repaint (a change), and after the toolkit alone repainted
// the page (an overlay scroll bar fading, a window uncovered: nothing changed).
// Needs a display (run under Xvfb).
//   canvas_bench [--rounds N] [--paints N] [--report FILE] [--window-only]

#include <chrono>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcgraph.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/uiaction.h>

#include "bench_design_host.h"
#include "bench_toolkit.h"

#include "canvas/canvas.h"
#include "canvas/design_page.h"
#include "canvas/rulers.h"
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

// The paints of the canvas and its rulers, counted so that the figures are
// seen to time paints that happened. The toolkit unbinds whichever goes first.
class PaintTally : public wxEvtHandler {
 public:
  explicit PaintTally(const std::vector<wxWindow*>& windows) {
    for (wxWindow* w : windows) w->Bind(wxEVT_PAINT, &PaintTally::OnPaint, this);
  }
  int paints = 0;

 private:
  void OnPaint(wxPaintEvent& event) {
    ++paints;
    event.Skip();
  }
};

struct WindowFigures {
  bool ok = false;
  double full = 1e9;      // ms per repaint of canvas and rulers after they were asked to repaint
  double repeated = 1e9;  // the same after the toolkit alone repainted the page
  int fullPaints = 0;     // window paints per measured repaint, both ways
  int repeatedPaints = 0;
};

// A change asks the canvas and its rulers to repaint. Out of line, so that
// callgrind can count each way alone (--toggle-collect).
[[gnu::noinline]] void RepaintAfterChange(MyScrolledWindow* page) {
  page->canvas->Refresh(false);
  page->canvas->RefreshRulers(false);
  page->Update();
}

// The toolkit's own repaint of the page (its overlay scroll bars fading in
// and out): it goes past every handler of this program.
[[gnu::noinline]] void RepaintByTheToolkit(MyScrolledWindow* page) {
  page->wxScrolledWindow::Refresh(false);
  page->Update();
}

WindowFigures MeasureWindowPaint(BenchDesignHost* host, const wxString& path, int rounds, int paints) {
  WindowFigures best;
  auto* report = new Quorvel("window paint");
  if (report->LoadFromFile(path, wxString()) != 0) {
    std::fprintf(stderr, "cannot read %s\n", static_cast<const char*>(path.utf8_str()));
    delete report;
    return best;
  }
  // The pointer off the frame: no element shows its hover edges, and none
  // starts to while the paints are timed.
  wxUIActionSimulator().MouseMove(1590, 990);
  wxTheApp->Yield(true);
  // About the notebook's part of a maximised window on a 1600 x 1000 screen.
  auto* frame = new wxFrame(nullptr, wxID_ANY, "window paint", wxPoint(0, 0), wxSize(1300, 900));
  const wxSize printable = report->GetPrintableSize();
  auto* page = new MyScrolledWindow(frame, wxID_ANY, wxPoint(0, 0), printable.x, printable.y, report, host);
  MyCanvas* canvas = page->canvas;
  PaintTally tally({canvas, canvas->topRuler, canvas->leftRuler});
  frame->Show();
  frame->SetClientSize(1300, 900);
  page->SetSize(frame->GetClientSize());
  page->Layout();
  canvas->UpdateVirtualSize();
  // Timed once the page is on the screen and has painted.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!(canvas->IsShownOnScreen() && tally.paints >= 3) && std::chrono::steady_clock::now() < end) {
    wxTheApp->Yield(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  for (int i = 0; i < 10; ++i) wxTheApp->Yield(true);

  auto time = [&](void (*repaint)(MyScrolledWindow*), double* bestMs, int* windowPaints) {
    tally.paints = 0;
    const double start = ThreadCpuMs();
    for (int p = 0; p < paints; ++p) repaint(page);
    *bestMs = std::min(*bestMs, (ThreadCpuMs() - start) / paints);
    *windowPaints = tally.paints / paints;
  };
  for (int round = 0; round < rounds; ++round) {
    time(RepaintAfterChange, &best.full, &best.fullPaints);
    time(RepaintByTheToolkit, &best.repeated, &best.repeatedPaints);
  }
  best.ok = true;
  frame->Destroy();
  wxTheApp->ProcessIdle();
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  int paints = 20;
  wxString reportPath = QUORVELS_SOURCE_DIR "/examples/sales_report.json";
  bool windowOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--window-only") == 0) windowOnly = true;
    if (i + 1 >= argc) break;
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--paints") == 0) paints = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--report") == 0) reportPath = wxString::FromUTF8(argv[++i]);
  }
  if (!StartBenchToolkit(argc, argv)) return 1;
  {
    BenchDesignHost host;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "canvas bench", wxPoint(0, 0), wxSize(1000, 800));
    if (!windowOnly) {
      std::printf("%8s %12s %12s %12s %14s\n", "elements", "paint ms", "bands ms", "floor ms", "us / element");
      for (int elements : {50, 500, 5000}) {
        const Figures f =
            Measure(frame, &host, elements, rounds, elements >= 5000 ? std::max(1, paints / 4) : paints);
        std::printf("%8d %12.2f %12.2f %12.2f %14.2f\n", elements, f.paint, f.bands, f.floor,
                    (f.paint - f.bands) * 1000.0 / elements);
      }
      std::printf("goal: linear growth, 500 elements within 16.7 ms\n\n");
    }
    const WindowFigures w = MeasureWindowPaint(&host, reportPath, rounds, paints);
    if (w.ok) {
      std::printf("window paint of %s (canvas and both rulers)\n", static_cast<const char*>(reportPath.utf8_str()));
      std::printf("%-42s %10s %14s\n", "", "ms", "window paints");
      std::printf("%-42s %10.2f %14d\n", "asked to repaint (a change)", w.full, w.fullPaints);
      std::printf("%-42s %10.2f %14d\n", "the toolkit's own repaint (nothing changed)", w.repeated,
                  w.repeatedPaints);
    }
    frame->Destroy();
    wxTheApp->ProcessIdle();
  }
  wxTheApp->OnExit();
  wxEntryCleanup();
  return 0;
}
