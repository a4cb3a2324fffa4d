#include "canvas/design_page.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include <wx/dcclient.h>
#include <wx/sizer.h>

#include "canvas/canvas.h"
#include "canvas/rulers.h"
#include "canvas/scrolled_content_size.h"
#include "canvas/window_picture.h"
#include "model/quorvel.h"

wxIMPLEMENT_DYNAMIC_CLASS(MyScrolledWindow, wxScrolledWindow);

wxBEGIN_EVENT_TABLE(MyScrolledWindow, wxScrolledWindow)
  EVT_SIZE(MyScrolledWindow::OnSize)
  EVT_PAINT(MyScrolledWindow::OnPaint)
  EVT_SHOW(MyScrolledWindow::OnShow)
wxEND_EVENT_TABLE()

namespace {
constexpr int kLeftRulerWidth = 120;
constexpr int kTopRulerHeight = 25;
constexpr int kUnitsPerMm = 4;
}  // namespace

MyScrolledWindow::MyScrolledWindow() = default;

MyScrolledWindow::MyScrolledWindow(wxWindow* parent, wxWindowID /*id*/, const wxPoint& pos, int widthMm,
                                   int heightMm, Quorvel* report, DesignHost* host)
    : wxScrolledWindow(parent, wxID_ANY, pos, wxDefaultSize, wxVSCROLL | wxHSCROLL | wxSUNKEN_BORDER,
                       "test canvas") {
  canvas = nullptr;
  ownsReport = report != nullptr && !report->isSubreport;
  if (parent) SetSize(parent->GetSize());

  const int width = widthMm * kUnitsPerMm;
  const int height = heightMm * kUnitsPerMm;
  auto* top = new MyTopLabels(this, wxID_ANY, wxPoint(kLeftRulerWidth + 1, 0), wxSize(width, kTopRulerHeight), width);
  auto* left = new MyRightLabels(this, wxID_ANY, wxPoint(0, kTopRulerHeight + 1), wxSize(kLeftRulerWidth, height),
                                 height);
  topRuler = top;
  leftRuler = left;
  canvas = new MyCanvas(this, top, left, wxPoint(kLeftRulerWidth + 1, kTopRulerHeight + 1), wxSize(width, height),
                        report);
  // The children are created at the page's full size, but the sizer must fit
  // them to the tab: the page scrolls the canvas instead of growing with it.
  top->SetMinSize(wxSize(0, kTopRulerHeight));
  left->SetMinSize(wxSize(kLeftRulerWidth, 0));
  canvas->SetMinSize(wxSize(0, 0));
  SetTargetWindow(canvas);
  SetCursor(wxCursor(wxCURSOR_ARROW));

  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* topRow = new wxBoxSizer(wxHORIZONTAL);
  topRow->Add(kLeftRulerWidth, kTopRulerHeight, 0);
  topRow->Add(top, 1, wxEXPAND);
  column->Add(topRow, 0, wxEXPAND);
  auto* bottomRow = new wxBoxSizer(wxHORIZONTAL);
  bottomRow->Add(left, 0, wxEXPAND);
  bottomRow->Add(canvas, 1, wxEXPAND);
  column->Add(bottomRow, 1, wxEXPAND);
  SetSizer(column);

  frame = host;
  SetScrollRate(1, 1);
  // The canvas computed its scrollable area while the page was still its own
  // scroll target; the page lays out at its own size and the canvas holds it.
  SetVirtualSize(wxDefaultCoord, wxDefaultCoord);
  canvas->UpdateVirtualSize();
}

MyScrolledWindow::~MyScrolledWindow() {
  if (ownsReport && canvas) {
    Quorvel* owned = canvas->report;
    canvas->report = nullptr;
    delete owned;
  }
}

void MyScrolledWindow::Refresh(bool eraseBackground, const wxRect* rect) {
  DesignPicturesOutOfDate();
  wxScrolledWindow::Refresh(eraseBackground, rect);
}

wxSize MyScrolledWindow::RulersRoom() const {
  if (!canvas) return wxSize(0, 0);
  return wxSize(kLeftRulerWidth, kTopRulerHeight) + canvas->GetSize() - canvas->GetClientSize();
}

wxSize MyScrolledWindow::GetSizeAvailableForScrollTarget(const wxSize& size) { return size - RulersRoom(); }

bool MyScrolledWindow::FitCanvasToScrollBars() {
  if (!canvas || !GetSizer()) return false;
  const wxSize before = canvas->GetSize();
  Layout();
  return canvas->GetSize() != before;
}

void MyScrolledWindow::AdjustScrollbars() {
  wxScrolledWindow::AdjustScrollbars();
  if (!canvas) return;
  const wxSize span = canvas->PageSpan();
  const wxSize room = RulersRoom();
  auto whole = [](int part, int rest) {
    return static_cast<int>(std::min<std::int64_t>(std::int64_t{part} + rest, std::numeric_limits<int>::max()));
  };
  SetScrolledContentSize(*this, wxSize(whole(span.x, room.x), whole(span.y, room.y)));
}

void MyScrolledWindow::OnSize(wxSizeEvent& /*event*/) {
  Layout();
  if (canvas) canvas->UpdateVirtualSize();
}

// The page draws nothing of its own: the toolkit sends the canvas and the
// rulers their own paints for what was damaged of them. Asking the canvas for
// a repaint here painted the page again on GTK, for ever.
void MyScrolledWindow::OnPaint(wxPaintEvent& /*event*/) { wxPaintDC dc(this); }

void MyScrolledWindow::OnShow(wxShowEvent& event) {
  if (!event.IsShown()) {
    if (canvas) canvas->DropPicture();
    if (topRuler) topRuler->DropPicture();
    if (leftRuler) leftRuler->DropPicture();
  }
  event.Skip();
}
