// The rulers driven through their own mouse and menu events: guides added,
// picked up, dragged, clamped and removed; the left ruler's strip, section
// clicks, tooltip and section menu.
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/dcgraph.h>
#include <wx/menu.h>
#include <wx/stockitem.h>

#include "canvas/canvas_geometry.h"
#include "canvas/rulers.h"
#include "design_page_fixture.h"
#include "support/drawing_canvas.h"

namespace canvastest {
namespace {

using rendertest::IsWhite;
using rendertest::PixelAt;

void SendMouse(wxWindow* window, wxEventType type, int x, int y, bool leftDown = false) {
  wxMouseEvent event(type);
  event.SetPosition(wxPoint(x, y));
  event.m_leftDown = leftDown || type == wxEVT_LEFT_DOWN;
  event.SetEventObject(window);
  window->ProcessWindowEvent(event);
  Yield();
}

void SendMenu(wxWindow* window, int id) {
  wxCommandEvent event(wxEVT_MENU, id);
  event.SetEventObject(window);
  window->ProcessWindowEvent(event);
}

template <typename Ruler>
wxImage PaintRuler(Ruler* ruler) {
  const wxSize size = ruler->GetClientSize();
  rendertest::Canvas bitmap(size.x, size.y);
  {
    wxGCDC dc(bitmap.dc());
    ruler->Paint(dc, size);
  }
  return bitmap.Image();
}

class Rulers : public DesignPageTest {
 protected:
  void SetUp() override {
    report_ = new Quorvel("rulers");
    AddSection(*report_, "ReportHeader", SectionKind::ReportHeader, 100);
    details_ = AddSection(*report_, "Details", SectionKind::Details, 200);
    AddSection(*report_, "PageFooter", SectionKind::PageFooter, 60);
    MakePage(report_, 400, 267);
    top_ = Canvas()->topRuler;
    left_ = Canvas()->leftRuler;
    ox_ = Canvas()->ContentOrigin().x;
    oy_ = Canvas()->ContentOrigin().y;
    Canvas()->LayoutSections();
  }
  // Window x on the top ruler of a page x, and window y on the left ruler of a page y.
  int TopX(int pageX) const { return ox_ + RoundHalfAway(pageX * Canvas()->zoom) - Canvas()->ScrollOffset().x; }
  int LeftY(int pageY) const { return oy_ + RoundHalfAway(pageY * Canvas()->zoom) - Canvas()->ScrollOffset().y; }

  Quorvel* report_ = nullptr;
  QuorvelSection* details_ = nullptr;
  MyTopLabels* top_ = nullptr;
  MyRightLabels* left_ = nullptr;
  int ox_ = 0, oy_ = 0;
};

TEST_F(Rulers, TopRulerAddsPicksUpDragsAndRemovesVerticalGuides) {
  std::vector<int>& guides = Canvas()->verticalGuides;
  SendMouse(top_, wxEVT_LEFT_DOWN, TopX(200), 10);
  EXPECT_EQ(guides, std::vector<int>({200}));
  EXPECT_TRUE(top_->draggingGuide);
  EXPECT_EQ(top_->dragGuideIndex, 0);
  SendMouse(top_, wxEVT_MOTION, TopX(250), 10, true);
  EXPECT_EQ(guides, std::vector<int>({250}));
  SendMouse(top_, wxEVT_LEFT_UP, TopX(250), 10);
  EXPECT_FALSE(top_->draggingGuide);
  EXPECT_EQ(top_->dragGuideIndex, -1);
  EXPECT_FALSE(top_->HasCapture());

  // A press within the tolerance picks the guide up; elsewhere adds one.
  SendMouse(top_, wxEVT_LEFT_DOWN, TopX(256), 10);
  SendMouse(top_, wxEVT_LEFT_UP, TopX(256), 10);
  EXPECT_EQ(guides, std::vector<int>({256}));
  SendMouse(top_, wxEVT_LEFT_DOWN, TopX(263), 10);
  SendMouse(top_, wxEVT_LEFT_UP, TopX(263), 10);
  EXPECT_EQ(guides, std::vector<int>({256, 263}));

  // Dragged beyond the page it stays at the page's edges.
  SendMouse(top_, wxEVT_LEFT_DOWN, TopX(263), 10);
  SendMouse(top_, wxEVT_MOTION, TopX(1600) + 500, 10, true);
  EXPECT_EQ(guides[1], 1600);
  SendMouse(top_, wxEVT_MOTION, -50, 10, true);
  EXPECT_EQ(guides[1], 0);
  SendMouse(top_, wxEVT_LEFT_UP, -50, 10);

  // Right click near a guide removes it, away from every guide removes all.
  guides = {100, 400, 700};
  SendMouse(top_, wxEVT_RIGHT_DOWN, TopX(404), 10);
  EXPECT_EQ(guides, std::vector<int>({100, 700}));
  SendMouse(top_, wxEVT_RIGHT_DOWN, TopX(1000), 10);
  EXPECT_TRUE(guides.empty());
}

TEST_F(Rulers, LosingThePointerEndsAGuideDragWhereTheGuideIs) {
  for (wxWindow* ruler : std::initializer_list<wxWindow*>{top_, left_}) {
    const bool top = ruler == top_;
    if (top)
      SendMouse(top_, wxEVT_LEFT_DOWN, TopX(300), 10);
    else
      SendMouse(left_, wxEVT_LEFT_DOWN, 110, LeftY(300));
    ASSERT_TRUE(top ? top_->draggingGuide : left_->draggingGuide);
    wxMouseCaptureLostEvent lost(ruler->GetId());
    lost.SetEventObject(ruler);
    EXPECT_TRUE(ruler->ProcessWindowEvent(lost));  // handled: no toolkit assertion
    EXPECT_FALSE(top ? top_->draggingGuide : left_->draggingGuide);
    EXPECT_EQ(top ? top_->dragGuideIndex : left_->dragGuideIndex, -1);
    // A later motion with the button down moves no guide.
    if (top)
      SendMouse(top_, wxEVT_MOTION, TopX(350), 10, true);
    else
      SendMouse(left_, wxEVT_MOTION, 110, LeftY(350), true);
    EXPECT_EQ(top ? Canvas()->verticalGuides : Canvas()->horizontalGuides, std::vector<int>({300}));
    if (ruler->HasCapture()) ruler->ReleaseMouse();
  }
}

TEST_F(Rulers, GuideToleranceFollowsTheZoom) {
  Canvas()->SetZoom(0.25, wxPoint(0, 0));
  Canvas()->verticalGuides = {400};
  SendMouse(top_, wxEVT_LEFT_DOWN, TopX(424), 10);  // 24 units away: picked up
  SendMouse(top_, wxEVT_LEFT_UP, TopX(424), 10);
  EXPECT_EQ(Canvas()->verticalGuides, std::vector<int>({424}));
  Canvas()->SetZoom(4.0, wxPoint(0, 0));
  Canvas()->verticalGuides = {100};
  SendMouse(top_, wxEVT_RIGHT_DOWN, TopX(103), 10);  // 3 units is beyond 2: removes all
  EXPECT_TRUE(Canvas()->verticalGuides.empty());
  Canvas()->verticalGuides = {100};
  SendMouse(top_, wxEVT_RIGHT_DOWN, TopX(102), 10);
  EXPECT_TRUE(Canvas()->verticalGuides.empty());
}

TEST_F(Rulers, LeftRulerStripFollowsTheCentimetreNumbers) {
  // Before the first paint (stripLeft still 0) the section area ends at width - 32.
  left_->stripLeft = 0;
  EXPECT_TRUE(left_->InSectionArea(87));
  EXPECT_FALSE(left_->InSectionArea(88));

  const wxSize size = left_->GetClientSize();
  rendertest::Canvas bitmap(size.x, size.y);
  int textWidth = 0;
  {
    wxGCDC dc(bitmap.dc());
    left_->Paint(dc, size);
    dc.SetFont(left_->GetFont());
    textWidth = dc.GetTextExtent("26").x;  // 267 mm: whole centimetres 1 to 26
  }
  const int stripWidth = std::clamp(textWidth + 8, 20, 32);
  EXPECT_EQ(left_->stripRight, 120 - 13);
  EXPECT_EQ(left_->stripLeft, 120 - 13 - stripWidth + 1);
  EXPECT_TRUE(left_->InSectionArea(left_->stripLeft - 1));
  EXPECT_FALSE(left_->InSectionArea(left_->stripLeft));
  const wxImage& image = bitmap.Image();
  // The Details caption sits just above its bottom edge (304) and left of the strip.
  int ink = 0;
  for (int y = LeftY(304 - 12); y < LeftY(304 - 12) + 10; ++y) {
    for (int x = 4; x < 20; ++x) ink += !IsWhite(image, x, y);
  }
  EXPECT_GT(ink, 0);
}

TEST_F(Rulers, TopRulerTicksAndGuideMarkers) {
  Canvas()->verticalGuides = {300};
  const wxImage image = PaintRuler(top_);
  const int h = top_->GetClientSize().y;
  // Centimetre ticks are 14 long, half centimetres 10, millimetres 6.
  EXPECT_FALSE(IsWhite(image, TopX(40), h - 14));
  EXPECT_FALSE(IsWhite(image, TopX(20), h - 10));
  EXPECT_TRUE(IsWhite(image, TopX(20), h - 14));
  EXPECT_TRUE(IsWhite(image, TopX(44), h - 10));
  // The marker points down at the guide.
  const rendertest::Rgb marker = PixelAt(image, TopX(300), h - 4);
  EXPECT_LT(marker.r, 80);
  EXPECT_TRUE(IsWhite(image, TopX(300) + 10, h - 6));

  // The ruler follows the canvas when the page scrolls.
  page_->Scroll(200, 0);
  Yield();
  ASSERT_EQ(Canvas()->ScrollOffset().x, 200);
  const wxImage scrolled = PaintRuler(top_);
  EXPECT_LT(PixelAt(scrolled, TopX(300), h - 4).r, 80);
  EXPECT_EQ(TopX(300), ox_ + 100);
  SendMouse(top_, wxEVT_LEFT_DOWN, TopX(500), 10);
  SendMouse(top_, wxEVT_LEFT_UP, TopX(500), 10);
  EXPECT_EQ(Canvas()->verticalGuides, std::vector<int>({300, 500}));
}

TEST_F(Rulers, BothRulersShadeTheExtentOfTheMovedElement) {
  DragShape* shape = AddShape(details_, ShapeKind::Label, "moved", 200, 40, 100, 50);
  Canvas()->dragMode = CanvasDragMode::Moving;
  Canvas()->activeShape = shape;
  const wxImage topImage = PaintRuler(top_);
  // x 199 to 299 on the page (one unit left of the element), shaded in the upper part of the ruler.
  EXPECT_FALSE(IsWhite(topImage, TopX(250), 3));
  EXPECT_TRUE(IsWhite(topImage, TopX(320), 3));
  EXPECT_TRUE(IsWhite(topImage, TopX(180), 3));
  const wxImage leftImage = PaintRuler(left_);
  // Band top 104 + y 40 - 1 to + 50: shaded only inside the strip.
  const int middle = LeftY(104 + 39 + 25);
  EXPECT_FALSE(IsWhite(leftImage, left_->stripLeft + 3, middle));
  EXPECT_TRUE(IsWhite(leftImage, left_->stripLeft + 3, LeftY(104 + 39 + 70)));
  EXPECT_TRUE(IsWhite(leftImage, left_->stripLeft - 10, middle));
  Canvas()->activeShape = nullptr;
  Canvas()->dragMode = CanvasDragMode::None;
}

TEST_F(Rulers, LeftRulerSelectsSectionsAndDragsHorizontalGuides) {
  // A click in the section area chooses the section under it.
  SendMouse(left_, wxEVT_LEFT_DOWN, 20, LeftY(150));
  SendMouse(left_, wxEVT_LEFT_UP, 20, LeftY(150));
  EXPECT_EQ(Canvas()->selectedSection, details_);
  ASSERT_FALSE(host_.shownSections.empty());
  EXPECT_EQ(host_.shownSections.back(), details_);
  // On a separator there is no section.
  const size_t shown = host_.shownSections.size();
  SendMouse(left_, wxEVT_LEFT_DOWN, 20, LeftY(102));
  SendMouse(left_, wxEVT_RIGHT_DOWN, 20, LeftY(102));
  EXPECT_EQ(host_.shownSections.size(), shown);
  EXPECT_TRUE(Canvas()->horizontalGuides.empty());

  // In the strip a press adds a guide and drags it, clamped to the page.
  const int strip = 110;
  SendMouse(left_, wxEVT_LEFT_DOWN, strip, LeftY(500));
  EXPECT_EQ(Canvas()->horizontalGuides, std::vector<int>({500}));
  SendMouse(left_, wxEVT_MOTION, strip, LeftY(520), true);
  EXPECT_EQ(Canvas()->horizontalGuides, std::vector<int>({520}));
  SendMouse(left_, wxEVT_MOTION, 20, -400, true);  // over the sections, above the page
  EXPECT_EQ(Canvas()->horizontalGuides, std::vector<int>({0}));
  // Released over the section area: the drag ends and the mouse is free.
  SendMouse(left_, wxEVT_LEFT_UP, 20, LeftY(150));
  EXPECT_FALSE(left_->draggingGuide);
  EXPECT_EQ(left_->dragGuideIndex, -1);
  EXPECT_FALSE(left_->HasCapture());

  Canvas()->horizontalGuides = {200, 600};
  SendMouse(left_, wxEVT_RIGHT_DOWN, strip, LeftY(603));
  EXPECT_EQ(Canvas()->horizontalGuides, std::vector<int>({200}));
  SendMouse(left_, wxEVT_RIGHT_DOWN, strip, LeftY(900));
  EXPECT_TRUE(Canvas()->horizontalGuides.empty());
}

TEST_F(Rulers, TooltipNamesTheSectionUnderThePointer) {
  SendMouse(left_, wxEVT_MOTION, 20, LeftY(150));
  EXPECT_EQ(left_->toolTipText, "Details");
  SendMouse(left_, wxEVT_MOTION, 20, LeftY(102));
  EXPECT_EQ(left_->toolTipText, "");
  SendMouse(left_, wxEVT_MOTION, 20, LeftY(50));
  EXPECT_EQ(left_->toolTipText, "ReportHeader");
}

TEST_F(Rulers, SectionMenuItemsAndCommands) {
  left_->menuSection = details_;
  {
    wxMenu menu;
    left_->BuildSectionMenu(menu);
    ASSERT_EQ(menu.GetMenuItemCount(), 5u);
    EXPECT_EQ(menu.FindItem(SectionMenuId::Insert)->GetItemLabelText(), "Insert section below");
    EXPECT_EQ(menu.FindItem(SectionMenuId::Merge)->GetItemLabelText(), "Merge section below");
    EXPECT_EQ(menu.FindItem(SectionMenuId::Delete)->GetItemLabelText(), "Delete section");
    EXPECT_EQ(menu.FindItem(SectionMenuId::SelectAll)->GetItemLabelText(), "Select all section objects");
    EXPECT_TRUE(menu.FindItemByPosition(3)->IsSeparator());
    EXPECT_TRUE(menu.IsEnabled(SectionMenuId::Insert));
    EXPECT_FALSE(menu.IsEnabled(SectionMenuId::Merge));
    EXPECT_FALSE(menu.IsEnabled(SectionMenuId::Delete));
    EXPECT_TRUE(menu.IsEnabled(SectionMenuId::SelectAll));
    EXPECT_TRUE(menu.FindItem(SectionMenuId::Insert)->GetBitmap().IsOk());
    // A stock id would bring its stock accelerator text into the item on GTK.
    for (int id : {SectionMenuId::Insert, SectionMenuId::Merge, SectionMenuId::Delete, SectionMenuId::SelectAll})
      EXPECT_FALSE(wxIsStockID(id)) << id;
  }
  SendMenu(left_, SectionMenuId::Insert);
  ASSERT_EQ(report_->sections.size(), 4u);
  {
    wxMenu menu;
    left_->BuildSectionMenu(menu);
    EXPECT_TRUE(menu.IsEnabled(SectionMenuId::Merge));
    EXPECT_TRUE(menu.IsEnabled(SectionMenuId::Delete));
  }
  AddShape(details_, ShapeKind::Label, "a", 0, 0, 10, 10);
  SendMenu(left_, SectionMenuId::SelectAll);
  EXPECT_EQ(Canvas()->selection.size(), 1u);
  SendMenu(left_, SectionMenuId::Delete);
  EXPECT_EQ(report_->sections.size(), 3u);
  EXPECT_EQ(left_->menuSection, nullptr);
  EXPECT_TRUE(Canvas()->selection.empty());
  // Without a menu section the commands do nothing.
  SendMenu(left_, SectionMenuId::Insert);
  EXPECT_EQ(report_->sections.size(), 3u);
}

}  // namespace
}  // namespace canvastest
