/*
 * Draws the millimetre ruler above the design canvas and the section ruler to its left, and turns
 * clicks on them into guide and section edits. Both rulers read zoom, scroll offset, content
 * origin and page size from their page's canvas. Both paint into a kept picture through PaintRuler
 * and draw only the ticks near what the window shows. The top ruler adds, moves and removes
 * vertical guides. The left ruler does the same for horizontal guides over its tick strip and
 * margin; left of the strip it selects sections and opens the section menu, whose commands act on
 * menuSection.
 */
#include "canvas/rulers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include <wx/dcclient.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>

#include "canvas/canvas.h"
#include "canvas/canvas_geometry.h"
#include "canvas/design_host.h"
#include "canvas/design_page.h"
#include "canvas/section_captions.h"
#include "canvas/section_layout.h"
#include "canvas/section_menu_icons.h"
#include "canvas/section_order.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"

wxIMPLEMENT_DYNAMIC_CLASS(MyTopLabels, wxWindow);
wxIMPLEMENT_DYNAMIC_CLASS(MyRightLabels, wxWindow);

wxBEGIN_EVENT_TABLE(MyTopLabels, wxWindow)
  EVT_PAINT(MyTopLabels::OnPaint)
  EVT_MOUSE_EVENTS(MyTopLabels::OnMouseEvent)
  EVT_MOUSE_CAPTURE_LOST(MyTopLabels::OnMouseCaptureLost)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(MyRightLabels, wxWindow)
  EVT_PAINT(MyRightLabels::OnPaint)
  EVT_MOUSE_EVENTS(MyRightLabels::OnMouseEvent)
  EVT_MOUSE_CAPTURE_LOST(MyRightLabels::OnMouseCaptureLost)
  EVT_MENU(SectionMenuId::Insert, MyRightLabels::OnInsertSection)
  EVT_MENU(SectionMenuId::Merge, MyRightLabels::OnMergeSection)
  EVT_MENU(SectionMenuId::Delete, MyRightLabels::OnDeleteSection)
  EVT_MENU(SectionMenuId::SelectAll, MyRightLabels::OnSelectSectionObjects)
wxEND_EVENT_TABLE()

namespace {

// A light fill with a stronger edge marks the highlighted span; it is drawn before the ticks,
// which stay on top.
const wxColour kHighlightFill(174, 213, 243, 80);
const wxColour kHighlightEdge(105, 176, 231, 220);
const wxColour kGuideMarker(40, 40, 40);
const wxColour kRulerLine(180, 180, 180);

// Room around the window in which marks are still drawn, in pixels: a
// centimetre number stands beside its tick.
constexpr int kMarkReach = 48;

// The first and last millimetre (0 ... n) whose ticks fall within the
// pixels from `from` to `to` along a ruler, at `origin` + 4 units per
// millimetre at zoom z: a ruler draws only what the window shows, whatever
// the page's length.
struct TickRange {
  int first = 0;
  // A last below first is the empty range, so a loop from first to last runs no times.
  int last = -1;
};
// Worked at zoom 1, origin 10, pixels -48 to 548 with n 52: first = floor(-58 / 4) - 1 = -16,
// clamped to 0, and last = ceil(538 / 4) + 1 = 136, clamped to 52. The extra tick on each side
// covers rounding.
TickRange VisibleTicks(int n, double z, int origin, std::int64_t from, std::int64_t to) {
  TickRange range;
  // A negative n, or a zoom that is zero, negative or NaN, gives the empty range.
  if (n < 0 || !(z > 0)) return range;
  const double pixelsPerTick = 4 * z;
  const double first = std::floor((double(from) - origin) / pixelsPerTick) - 1;
  const double last = std::ceil((double(to) - origin) / pixelsPerTick) + 1;
  range.first = static_cast<int>(std::clamp(first, 0.0, double(n)));
  range.last = static_cast<int>(std::clamp(last, -1.0, double(n)));
  // A window lying wholly before millimetre 0 or past n must draw nothing, not the clamped end
  // tick.
  if (last < 0 || first > n) range.last = range.first - 1;
  return range;
}

bool WithinRows(double y, std::int64_t from, std::int64_t to) { return y >= double(from) && y <= double(to); }

int TickLength(int i, int longTick, int mediumTick, int shortTick) {
  if (i % 10 == 0) return longTick;
  if (i % 5 == 0) return mediumTick;
  return shortTick;
}

// A guide shows on the ruler and on the canvas, so both repaint; neither erases its background
// first.
void RepaintWithCanvas(wxWindow* ruler, MyCanvas* canvas) {
  ruler->Refresh(false);
  if (canvas) canvas->Refresh(false);
}

void PaintRuler(wxDC& window, const wxRect& damaged, WindowPicture& picture, const PictureFrame& frame,
                const std::function<void(wxDC&, const wxSize&)>& paint) {
  // picture.Paint supplies the memory DC; the paint callback draws on an antialiased wxGCDC over
  // it, at the frame's size.
  picture.Paint(window, damaged, frame, [&](wxMemoryDC& dc) {
    wxGCDC smooth(dc);
    // The rulers drew on the window itself before they kept a picture.
    UseWindowFontOptions(smooth, window);
    paint(smooth, frame.size);
  });
}

}  // namespace

// ---- top ruler ----

MyTopLabels::MyTopLabels() = default;

MyTopLabels::MyTopLabels(MyScrolledWindow* page, wxWindowID id, const wxPoint& pos, const wxSize& size, int len)
    : designPage(page), length(len) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Create(page, id, pos, size, 0, "panel");
}

// Null without a page or before the page has a canvas; the top ruler then uses zoom 1, no scroll
// and its own length.
MyCanvas* MyTopLabels::Canvas() const { return designPage ? designPage->canvas : nullptr; }

// Window x to page x: x 100 at scroll 50, origin 30 and zoom 2 gives (100 + 50 - 30) / 2 = 60,
// clamped to 0 through the page width. max(width, 0) keeps the clamp's bounds in order.
int MyTopLabels::ToPageX(int x) const {
  const MyCanvas* canvas = Canvas();
  const double z = canvas ? canvas->zoom : 1.0;
  const int scrollX = canvas ? canvas->ScrollOffset().x : 0;
  const int ox = canvas ? canvas->ContentOrigin().x : 0;
  const int width = canvas ? canvas->pageSize.x : length;
  return std::clamp(RoundHalfAway((x + scrollX - ox) / z), 0, std::max(width, 0));
}

void MyTopLabels::Paint(wxDC& dc, const wxSize& size) {
  const int w = size.x, h = size.y;
  const MyCanvas* canvas = Canvas();
  const double z = canvas ? canvas->zoom : 1.0;
  const int ox = canvas ? canvas->ContentOrigin().x : 0;
  const int scrollX = canvas ? canvas->ScrollOffset().x : 0;

  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(*wxWHITE_BRUSH);
  dc.DrawRectangle(0, 0, w, h);
  // Shifting the device origin by the scroll lets everything below be drawn in unscrolled content
  // coordinates.
  dc.SetDeviceOrigin(-scrollX, 0);
  dc.SetFont(GetFont());

  wxRect highlight;
  if (canvas && canvas->GetHighlightRect(highlight)) {
    int x1 = ox + RoundHalfAway(highlight.x * z);
    int x2 = ox + RoundHalfAway((highlight.x + double(highlight.width)) * z);
    // A negative highlight width would put x2 left of x1, so the swap orders them.
    if (x1 > x2) std::swap(x1, x2);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(kHighlightFill));
    // At least one pixel wide, so a zero-width highlight still shows.
    dc.DrawRectangle(x1, 0, std::max(x2 - x1, 1), h - 1);
    dc.SetPen(wxPen(kHighlightEdge, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawLine(x1, 0, x1, h - 1);
    dc.DrawLine(x2, 0, x2, h - 1);
  }

  dc.SetPen(wxPen(kRulerLine, 1, wxPENSTYLE_SOLID));
  dc.DrawLine(0, h - 1, w + scrollX + 1, h - 1);

  dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_SOLID));
  dc.SetTextForeground(*wxBLACK);
  const int width = canvas ? canvas->pageSize.x : length;
  // 4 units to the millimetre: a width of 840 gives ticks 0 to 210.
  const int n = width > 0 ? width / 4 : 0;
  const TickRange ticks = VisibleTicks(n, z, ox, std::int64_t{scrollX} - kMarkReach,
                                       std::int64_t{scrollX} + w + kMarkReach);
  for (int i = ticks.first; i <= ticks.last; ++i) {
    const int x = ox + RoundHalfAway(4.0 * i * z);
    const int tick = TickLength(i, 14, 10, 6);
    dc.DrawLine(x, h - 2, x, h - 2 - tick);
    // A number at each centimetre from 1 on; millimetre 0 gets none.
    if (i % 10 == 0 && i >= 10) dc.DrawText(wxString::Format("%d", i / 10), x + 2, 2);
  }

  if (canvas) {
    dc.SetPen(wxPen(kGuideMarker));
    dc.SetBrush(wxBrush(kGuideMarker));
    for (int g : canvas->verticalGuides) {
      const int gx = ox + RoundHalfAway(g * z);
      // A downward triangle 12 pixels wide, with its tip on the base line at the guide's x.
      const wxPoint marker[] = {{gx, h - 1}, {gx - 6, h - 8}, {gx + 6, h - 8}};
      dc.DrawPolygon(3, marker);
    }
  }
  dc.SetDeviceOrigin(0, 0);
}

void MyTopLabels::Refresh(bool eraseBackground, const wxRect* rect) {
  // The kept pictures are marked out of date before the repaint, so the ruler is drawn again
  // rather than copied from a stale picture.
  DesignPicturesOutOfDate();
  wxWindow::Refresh(eraseBackground, rect);
}

void MyTopLabels::PaintWindow(wxDC& window, const wxRect& damaged) {
  PaintRuler(window, damaged, picture_, PictureFrameOf(*this),
             [this](wxDC& dc, const wxSize& size) { Paint(dc, size); });
}

void MyTopLabels::OnPaint(wxPaintEvent& /*event*/) {
  wxPaintDC window(this);
  PaintWindow(window, GetUpdateRegion().GetBox());
}

void MyTopLabels::OnMouseEvent(wxMouseEvent& event) {
  MyCanvas* canvas = Canvas();
  if (!canvas) {
    event.Skip();
    return;
  }
  const int tolerance = GuideTolerance(canvas->zoom);
  auto& guides = canvas->verticalGuides;
  // Right-click on a guide removes that guide; right-click anywhere else clears all vertical
  // guides.
  if (event.RightDown()) {
    const int index = canvas->FindVerticalGuide(ToPageX(event.GetX()), tolerance);
    if (index < 0) {
      guides.clear();
    } else {
      guides.erase(guides.begin() + index);
    }
    RepaintWithCanvas(this, canvas);
    return;
  }
  if (event.LeftDown()) {
    const int x = ToPageX(event.GetX());
    // Left-down grabs the guide within tolerance of the click. If there is none, it appends a new
    // one at the click, which then has the last index.
    int index = canvas->FindVerticalGuide(x, tolerance);
    if (index < 0) {
      guides.push_back(x);
      index = static_cast<int>(guides.size()) - 1;
    }
    dragGuideIndex = index;
    draggingGuide = true;
    // Capture keeps drag and release events coming when the pointer leaves the ruler during the
    // drag.
    if (!HasCapture()) CaptureMouse();
    // The grabbed guide is moved to the clicked x at once, before any drag.
    canvas->SetVerticalGuide(index, x);
    RepaintWithCanvas(this, canvas);
    return;
  }
  // A drag only moves a guide grabbed here; other drags fall to Skip.
  if (event.Dragging() && event.LeftIsDown() && draggingGuide) {
    canvas->SetVerticalGuide(dragGuideIndex, ToPageX(event.GetX()));
    RepaintWithCanvas(this, canvas);
    return;
  }
  if (event.LeftUp() && draggingGuide) {
    draggingGuide = false;
    dragGuideIndex = -1;
    if (HasCapture()) ReleaseMouse();
    return;
  }
  event.Skip();
}

// Another window took the pointer in a guide drag: the guide stays where
// it was last put.
void MyTopLabels::OnMouseCaptureLost(wxMouseCaptureLostEvent& /*event*/) {
  draggingGuide = false;
  dragGuideIndex = -1;
}

// ---- left ruler ----

MyRightLabels::MyRightLabels() = default;

MyRightLabels::MyRightLabels(MyScrolledWindow* page, wxWindowID id, const wxPoint& pos, const wxSize& size, int len)
    : designPage(page), length(len) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Create(page, id, pos, size, 0, "panel");
}

MyCanvas* MyRightLabels::Canvas() const { return designPage ? designPage->canvas : nullptr; }

// Only y is measured from the content origin: at scroll (0, 40), origin y 20 and zoom 2, window
// point (10, 60) gives page point (5, 40).
wxPoint MyRightLabels::ToPagePoint(const wxPoint& point) const {
  const MyCanvas* canvas = Canvas();
  const double z = canvas ? canvas->zoom : 1.0;
  const wxPoint scroll = canvas ? canvas->ScrollOffset() : wxPoint(0, 0);
  const int oy = canvas ? canvas->ContentOrigin().y : 0;
  return wxPoint(RoundHalfAway((point.x + scroll.x) / z), RoundHalfAway((point.y + scroll.y - oy) / z));
}

QuorvelSection* MyRightLabels::SectionAtPoint(const wxPoint& pagePoint) const {
  const MyCanvas* canvas = Canvas();
  if (!canvas || !canvas->report) return nullptr;
  for (QuorvelSection* section : canvas->report->sections) {
    // Bands are half-open, so a y equal to a band's bottom is not in that band; the first match in
    // section order wins.
    if (section && pagePoint.y >= BandTop(*section) && pagePoint.y < BandBottom(*section)) return section;
  }
  return nullptr;
}

bool MyRightLabels::InSectionArea(int x) const {
  // A stripLeft of 0 means there is no strip position yet, or the strip starts at the left edge.
  // In that case the rightmost 32 pixels, the widest strip, count as the strip.
  if (stripLeft == 0) return x < std::max(GetClientSize().x - 32, 0);
  return x < stripLeft;
}

void MyRightLabels::Paint(wxDC& dc, const wxSize& size) {
  MyCanvas* canvas = Canvas();
  if (!canvas) return;
  const int w = size.x, h = size.y;
  const double z = canvas->zoom;
  const int oy = canvas->ContentOrigin().y;
  const int scrollY = canvas->ScrollOffset().y;
  const int pageHeight = canvas->pageSize.y;

  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(*wxWHITE_BRUSH);
  dc.DrawRectangle(0, 0, w, h);
  dc.SetFont(GetFont());
  dc.SetTextForeground(*wxBLACK);

  const int centimetres = pageHeight > 0 ? pageHeight / 40 : 0;
  // The strip fits the last centimetre number. A page 1188 high has 29 centimetres, so the strip
  // is the text width of "29" plus 8, kept within 20 to 32.
  const int textWidth = dc.GetTextExtent(wxString::Format("%d", centimetres)).x;
  const int stripWidth = std::clamp(textWidth + 8, 20, 32);
  // 13 pixels stay right of the strip for the guide markers, and a window narrower than 13 puts
  // the strip's right edge on its last pixel. With w 100 and a strip 22 wide, stripRight is 87 and
  // stripLeft is 66.
  stripRight = w - 13 < 0 ? w - 1 : w - 13;
  stripLeft = std::max(stripRight - stripWidth + 1, 0);
  dc.SetPen(wxPen(kRulerLine, 1, wxPENSTYLE_SOLID));
  dc.SetBrush(*wxWHITE_BRUSH);
  dc.DrawRectangle(stripLeft, 0, stripRight - stripLeft + 1, h);

  dc.SetDeviceOrigin(0, -scrollY);

  wxRect highlight;
  if (canvas->GetHighlightRect(highlight)) {
    int y1 = oy + RoundHalfAway(highlight.y * z);
    int y2 = oy + RoundHalfAway((highlight.y + double(highlight.height)) * z);
    if (y1 > y2) std::swap(y1, y2);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(kHighlightFill));
    dc.DrawRectangle(stripLeft, y1, stripRight - stripLeft + 1, std::max(y2 - y1, 1));
    dc.SetPen(wxPen(kHighlightEdge, 1, wxPENSTYLE_SOLID));
    dc.DrawLine(stripLeft, y1, stripRight, y1);
    dc.DrawLine(stripLeft, y2, stripRight, y2);
  }

  // The rows of the ruler the window shows, in its scrolled coordinates.
  const std::int64_t shownTop = std::int64_t{scrollY} - kMarkReach;
  const std::int64_t shownBottom = std::int64_t{scrollY} + h + kMarkReach;
  if (canvas->report) {
    dc.SetPen(wxPen(kRulerLine, 1, wxPENSTYLE_SOLID));
    // Bands are laid out again first, so the captions follow the sections' current heights.
    LayOutSectionBands(canvas->report);
    for (QuorvelSection* section : canvas->report->sections) {
      if (!section) continue;
      // Band bottom plus the separators above it, as BandBottom gives it.
      const double bottom = double(BandBottom(*section));
      const double captionY = oy + std::round((bottom - 12) * z);
      const double lineY = oy + std::round((bottom + 4) * z);
      // Captions and lines off the shown rows are skipped, so only a window's worth is drawn
      // however long the report is.
      if (WithinRows(captionY, shownTop, shownBottom))
        dc.DrawText(SectionShortCaption(section, canvas->report), 4, static_cast<int>(captionY));
      if (WithinRows(lineY, shownTop, shownBottom))
        dc.DrawLine(4, static_cast<int>(lineY), std::max(stripLeft - 4, 16), static_cast<int>(lineY));
    }
  }

  dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_SOLID));
  const int n = pageHeight > 0 ? pageHeight / 4 : 0;
  // Tick lengths follow the strip's width: a strip from 66 to 87 gives span 18, long 12, medium 8
  // and short 5. A strip too narrow still gets 8, 6 and 4.
  const int span = stripRight < stripLeft ? stripRight - stripLeft - 4 : stripRight - stripLeft - 3;
  const int longTick = std::clamp(span, 8, 12);
  const int mediumTick = std::max(longTick - 4, 6);
  const int shortTick = std::max(longTick - 7, 4);
  const TickRange ticks = VisibleTicks(n, z, oy, shownTop, shownBottom);
  for (int i = ticks.first; i <= ticks.last; ++i) {
    const int y = oy + RoundHalfAway(4.0 * i * z);
    const int tick = TickLength(i, longTick, mediumTick, shortTick);
    dc.DrawLine(stripRight - tick, y, stripRight, y);
    // The centimetre number is drawn 8 pixels above its tick, inside the strip.
    if (i % 10 == 0 && i >= 10) dc.DrawText(wxString::Format("%d", i / 10), stripLeft + 2, y - 8);
  }

  dc.SetPen(wxPen(kGuideMarker));
  dc.SetBrush(wxBrush(kGuideMarker));
  for (int g : canvas->horizontalGuides) {
    const int gy = oy + RoundHalfAway(g * z);
    if (!WithinRows(gy, shownTop, shownBottom)) continue;
    // A triangle pointing right with its tip on the window's last column, drawn in the margin
    // right of the strip.
    const wxPoint marker[] = {{w - 1, gy}, {w - 9, gy - 6}, {w - 9, gy + 6}};
    dc.DrawPolygon(3, marker);
  }
  dc.SetDeviceOrigin(0, 0);
}

void MyRightLabels::Refresh(bool eraseBackground, const wxRect* rect) {
  DesignPicturesOutOfDate();
  wxWindow::Refresh(eraseBackground, rect);
}

void MyRightLabels::PaintWindow(wxDC& window, const wxRect& damaged) {
  PaintRuler(window, damaged, picture_, PictureFrameOf(*this),
             [this](wxDC& dc, const wxSize& size) { Paint(dc, size); });
}

void MyRightLabels::OnPaint(wxPaintEvent& /*event*/) {
  wxPaintDC window(this);
  PaintWindow(window, GetUpdateRegion().GetBox());
}

void MyRightLabels::BuildSectionMenu(wxMenu& menu) const {
  const MyCanvas* canvas = Canvas();
  QuorvelSection* next = canvas ? canvas->NextSection(menuSection) : nullptr;
  // Merge is offered only when there is a next section that SectionsMatch pairs with menuSection.
  // Delete is offered only while CountMatchingSections counts more than one.
  const bool canMerge = next && SectionsMatch(menuSection, next);
  const bool canDelete = canvas && canvas->CountMatchingSections(menuSection) > 1;
  auto add = [&menu](int id, const char* label, bool enabled) {
    auto* item = new wxMenuItem(&menu, id, label);
    item->SetBitmap(SectionMenuIcon(id));
    menu.Append(item);
    item->Enable(enabled);
  };
  add(SectionMenuId::Insert, "Insert section below", true);
  add(SectionMenuId::Merge, "Merge section below", canMerge);
  add(SectionMenuId::Delete, "Delete section", canDelete);
  menu.AppendSeparator();
  add(SectionMenuId::SelectAll, "Select all section objects", true);
}

void MyRightLabels::OnMouseEvent(wxMouseEvent& event) {
  MyCanvas* canvas = Canvas();
  if (!canvas) {
    event.Skip();
    return;
  }
  const int pageHeight = std::max(canvas->pageSize.y, 0);
  const int tolerance = GuideTolerance(canvas->zoom);
  auto& guides = canvas->horizontalGuides;
  const wxPoint pagePoint = ToPagePoint(event.GetPosition());
  const bool inSections = InSectionArea(event.GetX());
  DesignHost* host = designPage ? designPage->frame : nullptr;

  if (event.Moving() && !draggingGuide) {
    const QuorvelSection* under = inSections ? SectionAtPoint(pagePoint) : nullptr;
    const wxString text = under ? SectionCaption(under, canvas->report) : wxString();
    // The tooltip is set or removed only when the caption under the pointer changes, not on every
    // move; outside the caption area it is removed.
    if (text != toolTipText) {
      if (text.empty()) {
        UnsetToolTip();
      } else {
        SetToolTip(text);
      }
      toolTipText = text;
    }
  }

  // During a guide drag only drags and the release are handled here; other events go on below.
  if (draggingGuide) {
    if (event.Dragging() && event.LeftIsDown()) {
      canvas->SetHorizontalGuide(dragGuideIndex, std::clamp(pagePoint.y, 0, pageHeight));
      RepaintWithCanvas(this, canvas);
      return;
    }
    if (event.LeftUp()) {
      draggingGuide = false;
      dragGuideIndex = -1;
      if (HasCapture()) ReleaseMouse();
      return;
    }
  }

  if (event.RightDown()) {
    if (inSections) {
      // A right-click left of the strip selects the section, shows its properties and opens the
      // section menu. menuSection keeps the section for the menu's command handlers.
      QuorvelSection* section = SectionAtPoint(pagePoint);
      if (!section) return;
      if (host) host->ShowSectionProperties(section);
      canvas->selectedSection = section;
      menuSection = section;
      wxMenu menu;
      BuildSectionMenu(menu);
      PopupMenu(&menu, event.GetPosition());
      return;
    }
    // Elsewhere a right-click removes the guide near the clamped y or, if none is near, all
    // horizontal guides.
    const int index = canvas->FindHorizontalGuide(std::clamp(pagePoint.y, 0, pageHeight), tolerance);
    if (index < 0) {
      guides.clear();
    } else {
      guides.erase(guides.begin() + index);
    }
    RepaintWithCanvas(this, canvas);
    return;
  }

  if (event.LeftDown()) {
    if (inSections) {
      // A left-click on a caption selects the section and shows its properties; no guide is made.
      QuorvelSection* section = SectionAtPoint(pagePoint);
      if (section) {
        if (host) host->ShowSectionProperties(section);
        canvas->selectedSection = section;
      }
      return;
    }
    // Outside the caption area, left-down grabs or appends a guide as on the top ruler, clamped to
    // the page.
    const int y = std::clamp(pagePoint.y, 0, pageHeight);
    int index = canvas->FindHorizontalGuide(y, tolerance);
    if (index < 0) {
      guides.push_back(y);
      index = static_cast<int>(guides.size()) - 1;
    }
    dragGuideIndex = index;
    draggingGuide = true;
    if (!HasCapture()) CaptureMouse();
    canvas->SetHorizontalGuide(index, y);
    RepaintWithCanvas(this, canvas);
    return;
  }
  event.Skip();
}

void MyRightLabels::OnMouseCaptureLost(wxMouseCaptureLostEvent& /*event*/) {
  draggingGuide = false;
  dragGuideIndex = -1;
}

// After a section command the canvas repaints and RefreshRulers is asked to redraw, so bands,
// captions and ticks follow the change.
void MyRightLabels::AfterSectionChange() {
  MyCanvas* canvas = Canvas();
  if (!canvas) return;
  canvas->Refresh(false);
  canvas->RefreshRulers(true);
}

void MyRightLabels::OnInsertSection(wxCommandEvent& /*event*/) {
  MyCanvas* canvas = Canvas();
  if (!canvas || !menuSection) return;
  if (canvas->InsertSectionBelow(menuSection)) AfterSectionChange();
}

void MyRightLabels::OnMergeSection(wxCommandEvent& /*event*/) {
  MyCanvas* canvas = Canvas();
  if (!canvas || !menuSection) return;
  if (canvas->MergeSectionBelow(menuSection)) AfterSectionChange();
}

void MyRightLabels::OnDeleteSection(wxCommandEvent& /*event*/) {
  MyCanvas* canvas = Canvas();
  if (!canvas || !menuSection) return;
  if (canvas->DeleteSection(menuSection)) {
    // menuSection is cleared so no later command acts on the deleted section.
    menuSection = nullptr;
    AfterSectionChange();
  }
}

void MyRightLabels::OnSelectSectionObjects(wxCommandEvent& /*event*/) {
  MyCanvas* canvas = Canvas();
  if (!canvas || !menuSection) return;
  canvas->SelectAllSectionObjects(menuSection);
  AfterSectionChange();
}
