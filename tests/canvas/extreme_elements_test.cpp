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

}  // namespace
}  // namespace canvastest
