// Elements that a damaged file puts far past any page: their rectangles hold
// their edges on the page, so painting, hit tests, handles, nudges and
// alignment add nothing that wraps round (the sanitizer run checks the sums).
#include <climits>
#include <cstdint>

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/dcgraph.h>

#include "canvas/canvas_alignment.h"
#include "canvas/canvas_commands.h"
#include "canvas/canvas_geometry.h"
#include "canvas/canvas_selection.h"
#include "canvas/section_layout.h"
#include "design_page_fixture.h"
#include "support/drawing_canvas.h"

namespace canvastest {
namespace {

constexpr std::int64_t kOnPage = std::int64_t{1} << 30;

struct Geometry {
  int x, y, width, height;
};

class ExtremeElements : public DesignPageTest {
 protected:
  void SetUp() override {
    report_ = new Quorvel("extreme");
    first_ = AddSection(*report_, "Details", SectionKind::Details, 400);
    second_ = AddSection(*report_, "Details", SectionKind::Details, 2000000000);
    MakePage(report_, 200, 300);
    Canvas()->LayoutSections();
  }
  void PaintAt(int scroll) {
    page_->Scroll(0, scroll);
    Yield();
    const wxSize size = Canvas()->GetClientSize();
    rendertest::Canvas body(size.x, size.y);
    wxGCDC smooth(body.dc());
    Canvas()->PaintBody(body.dc(), smooth);
  }

  Quorvel* report_ = nullptr;
  QuorvelSection* first_ = nullptr;
  QuorvelSection* second_ = nullptr;
};

const Geometry kExtremes[] = {
    {-2000000000, 2000000000, 2000000000, 2000000000},
    {2000000000, -2000000000, 2000000000, 2000000000},
    {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
    {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
    {10, 2000000000, 100, -2000000000},
};

TEST_F(ExtremeElements, RectanglesHoldTheirEdgesOnThePage) {
  const DragShape* plain = AddShape(first_, ShapeKind::Label, "plain", 10, 20, 100, 30);
  EXPECT_EQ(ShapePageRect(plain), wxRect(10, static_cast<int>(BandTop(*first_)) + 20, 100, 30));
  for (QuorvelSection* section : {first_, second_}) {
    for (const Geometry& g : kExtremes) {
      const DragShape* shape = AddShape(section, ShapeKind::Label, "far", g.x, g.y, g.width, g.height);
      const wxRect r = ShapePageRect(shape);
      SCOPED_TRACE(testing::Message() << g.x << ", " << g.y << ", " << g.width << ", " << g.height);
      for (std::int64_t edge : {std::int64_t{r.x}, std::int64_t{r.y}, std::int64_t{r.x} + r.width,
                                std::int64_t{r.y} + r.height}) {
        EXPECT_LE(edge, kOnPage);
        EXPECT_GE(edge, -kOnPage);
      }
    }
  }
}

TEST_F(ExtremeElements, PaintHitSelectNudgeAndAlign) {
  for (QuorvelSection* section : {first_, second_}) {
    for (const Geometry& g : kExtremes) AddShape(section, ShapeKind::Label, "far", g.x, g.y, g.width, g.height);
    AddShape(section, ShapeKind::Frame, "frame", INT_MAX - 10, 5, INT_MAX, 50);
    AddShape(section, ShapeKind::Line, "line", INT_MIN, INT_MAX, INT_MAX, 1);
  }
  DragShape* plain = AddShape(first_, ShapeKind::Label, "plain", 10, 20, 100, 30);
  MyCanvas* canvas = Canvas();
  for (int scroll : {0, INT_MAX / 2, INT_MAX}) PaintAt(scroll);
  for (int y = 0; y < canvas->GetClientSize().y; y += 40) canvas->HitTestElement(canvas->DeviceToLogical(wxPoint(20, y)));

  canvas->SelectAllSectionObjects(first_);
  canvas->UpdateSelectionBounds();
  PaintAt(0);
  for (int key : {WXK_DOWN, WXK_RIGHT, WXK_UP, WXK_LEFT}) {
    wxKeyEvent press(wxEVT_KEY_DOWN);
    press.m_keyCode = key;
    canvas->ProcessWindowEvent(press);
  }
  Yield();

  // Aligned to an element at the far right and bottom, the plain one goes
  // as far as an int reaches, not round to the left.
  DragShape* far = first_->shapes[2];  // INT_MAX everywhere
  far->x = INT_MAX;
  far->y = INT_MAX;
  far->width = INT_MAX;
  far->height = INT_MAX;
  for (std::int32_t mode : {AlignMode::Right, AlignMode::Bottom, AlignMode::CenterHorizontally,
                            AlignMode::CenterVertically}) {
    plain->x = 10;
    plain->y = 20;
    AlignShapes({plain, far}, far, mode);
    EXPECT_GT(plain->x, 0) << mode;
    EXPECT_GT(plain->y, 0) << mode;
  }
}

int g_assertions = 0;

void CountAssertion(const wxString&, int, const wxString&, const wxString&, const wxString&) { ++g_assertions; }

// At every zoom the context is handed only what it draws: no coordinate
// past the int range (the toolkit asserts) or past the graphics context's
// fixed-point range (it smears shapes across the window). A frame reaching
// onto the page from far to the left shows where it reaches; ones past the
// right edge show nowhere.
TEST_F(ExtremeElements, PaintsAtEveryZoomWithoutAssertions) {
  const wxAssertHandler_t previous = wxSetAssertHandler(CountAssertion);
  g_assertions = 0;
  const wxColour red(255, 0, 0), green(0, 255, 0);
  AddShape(first_, ShapeKind::Frame, "over", -2000000000, 5, 2100000000, 50)->backgroundColor = red;
  AddShape(first_, ShapeKind::Frame, "right", (1 << 30) - 3000, 100, 500, 50)->backgroundColor = green;
  AddShape(first_, ShapeKind::Frame, "farther", 2000000000, 100, 100000000, 50)->backgroundColor = green;
  DragShape* text = AddShape(first_, ShapeKind::Label, "text", -2000000000, 200, 2100000000, 50);
  text->value = "far";
  text->alignment = wxALIGN_RIGHT;
  for (const Geometry& g : kExtremes) AddShape(first_, ShapeKind::Frame, "far", g.x, g.y, g.width, g.height);
  AddShape(first_, ShapeKind::Line, "line", INT_MIN, 300, INT_MAX, 1);
  DragShape* code = AddShape(first_, ShapeKind::Label, "code", 10, 320, -2000000000, 60);
  code->value = "far away";
  code->barcode = BarcodeType::QrCode;
  MyCanvas* canvas = Canvas();
  canvas->SelectAllSectionObjects(first_);
  canvas->hoverShape = first_->shapes.back();
  for (const double zoom : {0.25, 1.0, 2.0, 4.0}) {
    SCOPED_TRACE(zoom);
    canvas->zoom = zoom;
    page_->Scroll(0, 0);
    Yield();
    const wxSize size = canvas->GetClientSize();
    rendertest::Canvas body(size.x, size.y);
    {
      wxGCDC smooth(body.dc());
      canvas->PaintBody(body.dc(), smooth);
    }
    const wxImage& image = body.Image();
    // The body is drawn at the zoom, shifted by the scroll offset.
    const wxPoint offset = canvas->ScrollOffset();
    const double top = static_cast<double>(BandTop(*first_));
    const auto at = [&](int x, int y) {
      return rendertest::PixelAt(image, RoundHalfAway(x * zoom) - offset.x, RoundHalfAway((top + y) * zoom) - offset.y);
    };
    EXPECT_EQ(at(40, 30), (rendertest::Rgb{255, 0, 0}));
    EXPECT_EQ(at(40, 125), (rendertest::Rgb{255, 255, 255}));
  }
  canvas->zoom = 1.0;
  Yield();
  EXPECT_EQ(g_assertions, 0);
  wxSetAssertHandler(previous);
}

}  // namespace
}  // namespace canvastest

