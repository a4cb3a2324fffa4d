#include "canvas/canvas.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <wx/dcclient.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>

#include "canvas/canvas_geometry.h"
#include "canvas/design_host.h"
#include "canvas/design_page.h"
#include "canvas/report_canvases.h"
#include "canvas/report_drop_target.h"
#include "canvas/rulers.h"
#include "canvas/section_layout.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"

wxIMPLEMENT_DYNAMIC_CLASS(MyCanvas, wxPanel);

wxBEGIN_EVENT_TABLE(MyCanvas, wxPanel)
  EVT_PAINT(MyCanvas::OnPaint)
  EVT_ERASE_BACKGROUND(MyCanvas::OnEraseBackground)
  EVT_SYS_COLOUR_CHANGED(MyCanvas::OnSysColourChanged)
  EVT_MOUSE_EVENTS(MyCanvas::OnMouseEvent)
  EVT_MOUSE_CAPTURE_LOST(MyCanvas::OnMouseCaptureLost)
  EVT_KEY_DOWN(MyCanvas::OnKeyDown)
  EVT_MENU(kCanvasDeleteCommand, MyCanvas::OnDelete)
  EVT_MENU(CanvasCommandId::Copy, MyCanvas::CopySelected)
  EVT_MENU(CanvasCommandId::Paste, MyCanvas::PasteAtCursor)
  EVT_MENU(CanvasCommandId::CopyFormat, MyCanvas::CopyFormat)
  EVT_MENU(CanvasCommandId::EditSubreport, MyCanvas::EditSubreport)
  EVT_MENU(CanvasCommandId::Cut, MyCanvas::CutSelected)
  EVT_MENU(CanvasCommandId::PasteFormat, MyCanvas::PasteFormat)
  EVT_MENU(CanvasCommandId::Forward, MyCanvas::BringForward)
  EVT_MENU(CanvasCommandId::ToFront, MyCanvas::BringToFront)
  EVT_MENU_RANGE(CanvasCommandId::AlignFirst, CanvasCommandId::AlignLast, MyCanvas::OnAlignCommand)
wxEND_EVENT_TABLE()

namespace {

const wxColour kCanvasBackground(128, 128, 128);
const wxColour kGuideColour(160, 160, 160);
const wxColour kExtensionColour(105, 176, 231, 200);
const wxColour kRubberBandEdge(45, 125, 210, 230);
const wxColour kRubberBandFill(90, 165, 235, 45);
const wxColour kHiddenHatch(150, 150, 150);
const wxColour kSeparatorShades[] = {wxColour(0, 0, 0), wxColour(230, 230, 230), wxColour(210, 210, 210),
                                     wxColour(0, 0, 0)};

// How far above and below its rectangle an element's design drawing reaches
// (the selection frame, its handles and the hover edges), in units.
constexpr std::int64_t kElementFrameReach = 8;
// A multiple of the toolkit's dash periods, in window pixels.
constexpr int kDashAnchor = 60;

void ScrollUnits(const MyScrolledWindow* page, int* ux, int* uy) {
  *ux = 1;
  *uy = 1;
  if (page) page->GetScrollPixelsPerUnit(ux, uy);
  *ux = std::max(*ux, 1);
  *uy = std::max(*uy, 1);
}

wxPoint PageScrollOffset(const MyScrolledWindow* page) {
  if (!page) return wxPoint(0, 0);
  int ux = 1, uy = 1;
  ScrollUnits(page, &ux, &uy);
  const wxPoint start = page->GetViewStart();
  return wxPoint(start.x * ux, start.y * uy);
}

}  // namespace

MyCanvas::MyCanvas() { RegisterCanvas(this); }

MyCanvas::MyCanvas(MyScrolledWindow* page, MyTopLabels* top, MyRightLabels* left, const wxPoint& pos,
                   const wxSize& size, Quorvel* shown)
    : wxPanel(page, wxID_ANY, pos, size, wxSUNKEN_BORDER | wxWANTS_CHARS, "test canvas"),
      designPage(page),
      report(shown),
      topRuler(top),
      leftRuler(left),
      pageSize(size) {
  if (designPage) {
    int ux = 0, uy = 0;
    designPage->GetScrollPixelsPerUnit(&ux, &uy);
    if (ux < 1 || uy < 1) designPage->SetScrollRate(1, 1);
  }
  UpdateVirtualSize();
  SetBackgroundColour(kCanvasBackground);
  SetDropTarget(new ReportDropTarget(this));
  RegisterCanvas(this);
}

MyCanvas::~MyCanvas() {
  UnregisterCanvas(this);
  delete clipboardShape;
  delete formatShape;
  for (CanvasUndoEntry& entry : undoStack) entry.ReleaseShapes();
  for (CanvasUndoEntry& entry : redoStack) entry.ReleaseShapes();
}

void MyCanvas::SetPageSizeMm(int widthMm, int heightMm) {
  pageSize = wxSize(widthMm * 4, heightMm * 4);
  UpdateVirtualSize();
}

void MyCanvas::MarkReportModified() {
  if (designPage && designPage->frame && report) designPage->frame->SetReportModified(report, true);
}

void MyCanvas::Refresh(bool eraseBackground, const wxRect* rect) {
  DesignPicturesOutOfDate();
  wxPanel::Refresh(eraseBackground, rect);
}

void MyCanvas::RefreshRulers(bool immediate) {
  for (wxWindow* ruler : {static_cast<wxWindow*>(topRuler), static_cast<wxWindow*>(leftRuler)}) {
    if (!ruler) continue;
    ruler->Refresh(false);
    if (immediate) ruler->Update();
  }
}

wxPoint MyCanvas::DeviceToLogical(const wxPoint& windowPoint) const {
  const wxPoint offset = ScrollOffset();
  return wxPoint(RoundHalfAway((windowPoint.x + offset.x) / zoom), RoundHalfAway((windowPoint.y + offset.y) / zoom));
}

wxSize MyCanvas::PageSpan() const {
  const wxPoint content = ContentOrigin();
  // The page is never larger than the toolkit can scroll (an int of pixels).
  auto span = [this](int origin, int units) {
    const std::int64_t pixels = std::max<std::int64_t>(origin + std::llround(units * zoom), 1) + 2;
    return static_cast<int>(std::min<std::int64_t>(pixels, std::numeric_limits<int>::max()));
  };
  return wxSize(span(content.x, pageSize.x), span(content.y, pageSize.y));
}

void MyCanvas::UpdateVirtualSize() {
  if (!designPage) return;
  int ux = 0, uy = 0;
  designPage->GetScrollPixelsPerUnit(&ux, &uy);
  if (ux != 1 || uy != 1) designPage->SetScrollRate(1, 1);

  const wxSize span = PageSpan();
  // A scroll bar that comes or goes takes room from the canvas or gives it
  // back. GTK lays the page out again only at a later size allocation, and
  // the range set until then is that of a view the canvas no longer has: the
  // page is laid out at once instead, and the range set again. A bar's
  // coming can call for the other bar, so a second pass may follow.
  for (int pass = 0; pass < 3; ++pass) {
    // The page scrolls this canvas, so the canvas's client area is the view.
    const wxSize view = GetClientSize();
    const wxPoint start = designPage->GetViewStart();
    const int x = std::clamp(start.x, 0, std::max(span.x - view.x, 0));
    const int y = std::clamp(start.y, 0, std::max(span.y - view.y, 0));
    designPage->SetScrollbars(1, 1, span.x, span.y, x, y, true);
    if (!designPage->FitCanvasToScrollBars()) break;
  }
  RefreshRulers(false);
}

void MyCanvas::SetZoom(double newZoom, const wxPoint& anchor) {
  const double z = std::clamp(newZoom, kMinZoom, kMaxZoom);
  if (std::fabs(z - zoom) < 0.000001) return;
  int ux = 1, uy = 1;
  ScrollUnits(designPage, &ux, &uy);
  const wxPoint start = designPage ? designPage->GetViewStart() : wxPoint(0, 0);
  const wxPoint pagePoint(RoundHalfAway((anchor.x + ux * start.x) / zoom),
                          RoundHalfAway((anchor.y + uy * start.y) / zoom));
  zoom = z;
  UpdateVirtualSize();
  if (!designPage) {
    Refresh(true);
    return;
  }
  // The page scrolls this canvas, which therefore holds the virtual size.
  const wxSize virtualSize = GetVirtualSize();
  const wxSize view = GetClientSize();
  const int ox = std::clamp(RoundHalfAway(pagePoint.x * zoom) - anchor.x, 0, std::max(virtualSize.x - view.x, 0));
  const int oy = std::clamp(RoundHalfAway(pagePoint.y * zoom) - anchor.y, 0, std::max(virtualSize.y - view.y, 0));
  designPage->Scroll(ox / ux, oy / uy);
  Refresh(true);
}

void MyCanvas::ScrollWindow(int dx, int dy, const wxRect* rect) {
  wxPanel::ScrollWindow(dx, dy, rect);
  if (topRuler) topRuler->ScrollWindow(dx, 0, rect);
  if (leftRuler) leftRuler->ScrollWindow(0, dy, rect);
  // The rulers paint from the view start, so a full repaint keeps them exact.
  RefreshRulers(false);
  Refresh(true);
}

wxPoint MyCanvas::ScrollOffset() const { return PageScrollOffset(designPage); }

wxPoint MyCanvas::ContentOrigin() const {
  const wxPoint origin = GetClientAreaOrigin();
  const wxSize border = GetWindowBorderSize();
  return wxPoint(std::max(origin.x, border.x), std::max(origin.y, border.y));
}

bool MyCanvas::GetHighlightRect(wxRect& rect) const {
  if (dragMode == CanvasDragMode::None || dragMode == CanvasDragMode::Pressed ||
      dragMode == CanvasDragMode::SectionHeight)
    return false;
  if (multiMove && selection.size() >= 2 && !selectionBounds.IsEmpty()) {
    rect = selectionBounds;
    return true;
  }
  if (!activeShape || !activeShape->section) return false;
  rect = activeShape->GetCanvasRect();
  if (activeShape->kind != ShapeKind::Line) rect.Offset(-1, -1);
  return true;
}

void MyCanvas::SetVerticalGuide(int index, int x) {
  if (index < 0 || static_cast<size_t>(index) >= verticalGuides.size()) return;
  verticalGuides[static_cast<size_t>(index)] = std::clamp(x, 0, std::max(pageSize.x, 0));
  if (topRuler) topRuler->Refresh(false);
}

void MyCanvas::SetHorizontalGuide(int index, int y) {
  if (index < 0 || static_cast<size_t>(index) >= horizontalGuides.size()) return;
  horizontalGuides[static_cast<size_t>(index)] = std::clamp(y, 0, std::max(pageSize.y, 0));
  if (leftRuler) leftRuler->Refresh(false);
}

int MyCanvas::FindVerticalGuide(int x, int tolerance) const { return FindNearestGuide(verticalGuides, x, tolerance); }

int MyCanvas::FindHorizontalGuide(int y, int tolerance) const {
  return FindNearestGuide(horizontalGuides, y, tolerance);
}

void MyCanvas::SnapToGuides(DragShape* shape) {
  if (!shape || !shape->section) return;
  if (verticalGuides.empty() && horizontalGuides.empty()) return;
  const int lift = shape->kind == ShapeKind::Line ? 0 : 1;

  int shift = 0;
  const std::int64_t left = shape->x;
  if (GuideSnapShift(verticalGuides, PageCoordinate(left - lift), PageCoordinate(left + shape->width), zoom, &shift))
    shape->x = ClampedCoordinate(left + shift);
  if (shape->x < 0) shape->x = 0;
  const std::int64_t room = std::int64_t{pageSize.x} - shape->width;
  if (shape->x > room) shape->x = static_cast<int>(std::max<std::int64_t>(room, 0));

  const std::int64_t top = BandTop(*shape->section) + shape->y;
  if (GuideSnapShift(horizontalGuides, PageCoordinate(top - lift), PageCoordinate(top + shape->height), zoom, &shift))
    shape->y = ClampedCoordinate(std::int64_t{shape->y} + shift);
  if (shape->y < 0) shape->y = 0;
}

MyCanvas::PageRows MyCanvas::VisibleRows(const wxDC& dc) const {
  // A margin of a few window pixels and units, so that the outlines of the
  // bands cut here and the frames of elements just outside fall beyond it.
  const double z = zoom > 0 ? zoom : 1.0;
  const std::int64_t margin = static_cast<std::int64_t>(std::ceil(8 / z)) + 8;
  const int offset = ScrollOffset().y;
  PageRows rows;
  rows.top = static_cast<std::int64_t>(std::floor(offset / z)) - margin;
  rows.bottom = static_cast<std::int64_t>(std::ceil((double(offset) + dc.GetSize().y) / z)) + margin;
  return rows;
}

void MyCanvas::DrawSectionShapes(wxDC& dc, wxDC& gc, QuorvelSection* section) {
  if (!section) return;
  // Only what the window shows: a band may hold elements far down a page of
  // any height. The selection frame and the hover edges reach a few units out.
  const PageRows rows = VisibleRows(dc);
  const std::int64_t bandTop = BandTop(*section);
  auto shown = [&rows, bandTop](const DragShape* shape) {
    const std::int64_t top = bandTop + shape->y - kElementFrameReach;
    const std::int64_t bottom = bandTop + shape->y + std::max(shape->height, 0) + kElementFrameReach;
    return bottom >= rows.top && top <= rows.bottom;
  };
  for (const DragShape* shape : section->shapes) {
    if (!shape || !shown(shape)) continue;
    const bool selected = std::find(selection.begin(), selection.end(), shape) != selection.end();
    shape->DrawDesign(dc, gc, selected, shape == hoverShape);
  }
  if (activeShape) activeShape->DrawDesign(dc, gc, true, false);
}

void MyCanvas::PaintBody(wxDC& dc, wxDC& gc) {
  const wxPoint offset = ScrollOffset();
  for (wxDC* each : {&dc, &gc}) {
    each->SetDeviceOrigin(-offset.x, -offset.y);
    each->SetUserScale(zoom, zoom);
  }
  sectionSeparators.clear();

  // The elements are placed from these fields, and the active element is
  // drawn after every band: lay out all bands before drawing any.
  const std::int64_t extent = report ? LayOutSectionBands(report) : 0;
  // Only the rows the window shows are drawn, so a paint costs the same
  // whatever the page's height; a band is cut to them.
  const PageRows rows = VisibleRows(dc);
  if (report) {
    for (QuorvelSection* section : report->sections) {
      if (!section) continue;
      const std::int64_t top = BandTop(*section);
      const std::int64_t bottom = BandBottom(*section);
      sectionSeparators.push_back(PageCoordinate(bottom));
      if (bottom + kSectionSeparator < rows.top || top > rows.bottom) continue;

      const wxBrush remembered = dc.GetBrush();
      const int drawnTop = PageCoordinate(std::max(top, rows.top));
      const int drawnHeight = PageCoordinate(std::min(bottom, rows.bottom) - drawnTop);
      dc.SetBrush(wxBrush(section->backgroundColor, wxBRUSHSTYLE_SOLID));
      dc.SetPen(wxPen(*wxWHITE, 1, wxPENSTYLE_SOLID));
      dc.DrawRectangle(0, drawnTop, pageSize.x, drawnHeight);
      if (!section->visible) {
        dc.SetBrush(wxBrush(kHiddenHatch, wxBRUSHSTYLE_BDIAGONAL_HATCH));
        dc.DrawRectangle(0, drawnTop, pageSize.x, drawnHeight);
      }
      for (int line = 0; line < kSectionSeparator; ++line) {
        const std::int64_t lineY = bottom + line;
        if (lineY < rows.top || lineY > rows.bottom) continue;
        dc.SetPen(wxPen(kSeparatorShades[line], 1, wxPENSTYLE_SOLID));
        dc.DrawLine(0, PageCoordinate(lineY), pageSize.x, PageCoordinate(lineY));
      }
      DrawSectionShapes(dc, gc, section);
      dc.SetBrush(remembered);
    }
  }

  // Guides and extension lines in window pixels, sharp at any zoom, from
  // just above to just below the window.
  dc.SetUserScale(1, 1);
  const int W = RoundHalfAway(pageSize.x * zoom);
  const int H = RoundHalfAway(pageSize.y * zoom);
  const int L = extent > 0 ? static_cast<int>(std::min<double>(std::llround(double(extent) * zoom), H)) : H;
  // Dashed lines start on a whole number of dash periods, so their dashes
  // stay put on the page while it scrolls.
  const int shownTop = std::max((offset.y - 2) / kDashAnchor * kDashAnchor, 0);
  const int shownBottom = std::min(static_cast<int>(std::min<std::int64_t>(std::int64_t{offset.y} + dc.GetSize().y + 2,
                                                                           std::numeric_limits<int>::max())),
                                   L);
  auto vertical = [&dc, shownTop, shownBottom](int x) {
    if (shownTop <= shownBottom) dc.DrawLine(x, shownTop, x, shownBottom);
  };
  auto horizontal = [&dc, shownTop, shownBottom, W](int y) {
    if (y >= shownTop && y <= shownBottom) dc.DrawLine(0, y, W, y);
  };

  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.SetPen(wxPen(kGuideColour, 1, wxPENSTYLE_SHORT_DASH));
  for (int g : verticalGuides) vertical(RoundHalfAway(g * zoom));
  for (int g : horizontalGuides) {
    const int gy = RoundHalfAway(g * zoom);
    if (gy >= 0 && gy <= L) horizontal(gy);
  }

  wxRect highlight;
  if (GetHighlightRect(highlight)) {
    int x1 = RoundHalfAway(highlight.x * zoom), x2 = RoundHalfAway((highlight.x + double(highlight.width)) * zoom);
    int y1 = RoundHalfAway(highlight.y * zoom), y2 = RoundHalfAway((highlight.y + double(highlight.height)) * zoom);
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    x1 = std::clamp(x1, 0, std::max(W, 0));
    x2 = std::clamp(x2, 0, std::max(W, 0));
    y1 = std::clamp(y1, 0, std::max(H, 0));
    y2 = std::clamp(y2, 0, std::max(H, 0));
    dc.SetPen(wxPen(kExtensionColour, 1, wxPENSTYLE_SOLID));
    vertical(x1);
    vertical(x2);
    if (y1 <= L) horizontal(y1);
    if (y2 <= L) horizontal(y2);
  }
  dc.SetUserScale(zoom, zoom);

  if (rubberBandActive) {
    const int left = std::min(rubberBandStart.x, rubberBandEnd.x);
    const int top = std::min(rubberBandStart.y, rubberBandEnd.y);
    const int width = std::max(std::abs(rubberBandEnd.x - rubberBandStart.x), 1);
    const int height = std::max(std::abs(rubberBandEnd.y - rubberBandStart.y), 1);
    gc.SetPen(wxPen(kRubberBandEdge, 1, wxPENSTYLE_SHORT_DASH));
    gc.SetBrush(wxBrush(kRubberBandFill, wxBRUSHSTYLE_SOLID));
    gc.DrawRectangle(left, top, width, height);
  }
}

void MyCanvas::PaintClientArea(wxMemoryDC& dc) {
  dc.SetBackground(wxBrush(GetBackgroundColour()));
  dc.Clear();
  wxGCDC smooth(dc);
  PaintBody(dc, smooth);
}

void MyCanvas::PaintWindow(wxDC& window, const wxRect& damaged) {
  picture_.Paint(window, damaged, PictureFrameOf(*this), [this](wxMemoryDC& dc) { PaintClientArea(dc); });
}

void MyCanvas::DropPicture() { picture_.Drop(); }

void MyCanvas::OnPaint(wxPaintEvent& /*event*/) {
  wxPaintDC window(this);
  PaintWindow(window, GetUpdateRegion().GetBox());
}

void MyCanvas::OnEraseBackground(wxEraseEvent& /*event*/) {}

// A new theme may draw the page's windows in other colours and fonts.
void MyCanvas::OnSysColourChanged(wxSysColourChangedEvent& event) {
  Refresh(false);
  RefreshRulers(false);
  event.Skip();
}
