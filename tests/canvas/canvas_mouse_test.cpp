// Editing with synthesized mouse and key events sent to the canvas: select,
// Ctrl-click, rubber band, move, resize to the minimum, section height, move
// into another band, nudges and Ctrl+wheel zoom; the model after each.
#include <cmath>

#include <gtest/gtest.h>

#include "editing_fixture.h"

namespace canvastest {
namespace {

class CanvasMouse : public EditingTest {};

TEST_F(CanvasMouse, ClickCtrlClickAndEmptyClick) {
  DragShape* a = Noted(header_, ShapeKind::Label, "a", 10, 10, 20, 20);
  DragShape* b = Noted(header_, ShapeKind::Label, "b", 50, 10, 20, 20);
  DragShape* c = Noted(header_, ShapeKind::Label, "c", 90, 10, 20, 20);
  Click({15, 15});
  EXPECT_EQ(Canvas()->selection, (std::vector<DragShape*>{a}));
  EXPECT_EQ(host_.shownShape, a);
  Click({55, 15}, kCtrl);
  Click({95, 15}, kCtrl);
  EXPECT_EQ(Canvas()->selection, (std::vector<DragShape*>{a, b, c}));
  EXPECT_EQ(Canvas()->focusedShape, c);
  Click({95, 15}, kCtrl);  // the focused one leaves, the last remaining takes the focus
  EXPECT_EQ(Canvas()->selection, (std::vector<DragShape*>{a, b}));
  EXPECT_EQ(Canvas()->focusedShape, b);
  Click({15, 15});  // a selected element becomes focused, the selection stays
  EXPECT_EQ(Canvas()->selection, (std::vector<DragShape*>{a, b}));
  EXPECT_EQ(Canvas()->focusedShape, a);
  EXPECT_EQ(Canvas()->dragMode, CanvasDragMode::None);
  EXPECT_FALSE(Canvas()->HasCapture());

  const int shown = host_.reportShown;
  Click({400, 120});  // empty part of a band
  EXPECT_TRUE(Canvas()->selection.empty());
  EXPECT_EQ(Canvas()->focusedShape, nullptr);
  EXPECT_GT(host_.reportShown, shown);
  EXPECT_TRUE(Canvas()->undoStack.empty());  // nothing moved
}

TEST_F(CanvasMouse, RubberBandSelectsAndAddsWithCtrl) {
  DragShape* a = Noted(header_, ShapeKind::Label, "a", 10, 10, 20, 20);
  DragShape* b = Noted(details_, ShapeKind::Label, "b", 50, 10, 20, 20);
  DragShape* c = Noted(footer_, ShapeKind::Label, "c", 300, 10, 20, 20);
  Press({200, 5});
  EXPECT_TRUE(Canvas()->rubberBandActive);
  EXPECT_TRUE(Canvas()->HasCapture());
  DragTo({100, 90});
  DragTo({5, 120});
  EXPECT_EQ(Canvas()->rubberBandEnd, wxPoint(5, 120));
  ReleaseAt({5, 120});
  EXPECT_FALSE(Canvas()->rubberBandActive);
  EXPECT_FALSE(Canvas()->HasCapture());
  EXPECT_EQ(Canvas()->selection, (std::vector<DragShape*>{a, b}));
  EXPECT_EQ(Canvas()->focusedShape, b);
  EXPECT_EQ(host_.shownShape, b);

  Press({290, 160}, kCtrl);
  DragTo({330, 180}, kCtrl);
  ReleaseAt({330, 180}, kCtrl);
  EXPECT_EQ(Canvas()->selection, (std::vector<DragShape*>{a, b, c}));
  // A press on a separator starts no band.
  Press({10, 101});
  EXPECT_FALSE(Canvas()->rubberBandActive);
  ReleaseAt({10, 101});
}

TEST_F(CanvasMouse, MoveNeedsASecondMotionAndRecordsOneEntry) {
  DragShape* a = Noted(details_, ShapeKind::Label, "a", 10, 10, 20, 20);  // page (10, 114)
  Press({15, 120});
  DragTo({25, 125});
  EXPECT_EQ(Canvas()->dragMode, CanvasDragMode::Moving);
  EXPECT_EQ(a->GetPosition(), wxPoint(10, 10));  // the first step only arms the move
  DragTo({28, 130});
  EXPECT_EQ(a->GetPosition(), wxPoint(13, 15));
  ReleaseAt({28, 130});
  EXPECT_EQ(Canvas()->dragMode, CanvasDragMode::None);
  EXPECT_EQ(Canvas()->activeShape, nullptr);
  ASSERT_EQ(Canvas()->undoStack.size(), 1u);
  ASSERT_TRUE(Canvas()->Undo());
  EXPECT_EQ(a->GetPosition(), wxPoint(10, 10));
  ASSERT_TRUE(Canvas()->Redo());
  EXPECT_EQ(a->GetPosition(), wxPoint(13, 15));
}

TEST_F(CanvasMouse, ResizeKeepsTheMinimumAndTheFixedEdge) {
  DragShape* box = Noted(header_, ShapeKind::Label, "box", 100, 20, 50, 40);
  const struct {
    const char* what;
    wxPoint handle;  // a point on the handle square
    wxPoint to;
    wxRect expected;  // x, y, width, height afterwards
  } cases[] = {
      // Left handle (L 95, T+(H-4)/2 = 15+ (48-4)/2 = 37): 60 to the right leaves 5 units.
      {"left past the right edge", {96, 38}, {156, 38}, {145, 20, 5, 40}},
      {"right outwards", {151, 38}, {171, 38}, {100, 20, 70, 40}},
      {"bottom past the top", {123, 62}, {123, -50}, {100, 20, 50, 5}},
      {"top down past the bottom", {123, 16}, {123, 200}, {100, 55, 50, 5}},
      {"top left outwards", {96, 16}, {86, 6}, {90, 10, 60, 50}},
  };
  for (const auto& c : cases) {
    box->x = 100;
    box->y = 20;
    box->width = 50;
    box->height = 40;
    Canvas()->SelectOnly(box);
    Press(c.handle);
    EXPECT_NE(Canvas()->dragMode, CanvasDragMode::Pressed) << c.what;
    DragTo(c.to);
    ReleaseAt(c.to);
    EXPECT_EQ(wxRect(box->x, box->y, box->width, box->height), c.expected) << c.what;
  }
  EXPECT_EQ(Canvas()->undoStack.size(), 5u);
}

TEST_F(CanvasMouse, LineEndsResizeAndItsBodyMoves) {
  DragShape* line = Noted(header_, ShapeKind::Line, "rule", 10, 50, 100, 1);
  Canvas()->SelectOnly(line);
  Press({109, 50});  // right end, on the line itself
  EXPECT_EQ(Canvas()->dragMode, CanvasDragMode::ResizeRight);
  DragTo({149, 52});
  ReleaseAt({149, 52});
  EXPECT_EQ(line->width, 140);
  EXPECT_EQ(line->height, 1);
  Press({40, 50});  // along the line, away from its handles: nothing is dragged
  EXPECT_EQ(Canvas()->dragMode, CanvasDragMode::None);
  DragTo({60, 70});
  ReleaseAt({60, 70});
  EXPECT_EQ(line->GetPosition(), wxPoint(10, 50));
  EXPECT_FALSE(Canvas()->HasCapture());
}

TEST_F(CanvasMouse, SectionHeightKeepsEightUnits) {
  Press({50, 101});
  EXPECT_EQ(Canvas()->dragMode, CanvasDragMode::SectionHeight);
  DragTo({50, 131});
  EXPECT_EQ(header_->height, 130);
  EXPECT_EQ(details_->top, 130);
  DragTo({50, -99});
  ReleaseAt({50, -99});
  EXPECT_EQ(header_->height, 8);
  EXPECT_TRUE(Canvas()->undoStack.empty());  // a section height leaves no history
  EXPECT_EQ(Canvas()->dragMode, CanvasDragMode::None);
}

TEST_F(CanvasMouse, SingleElementMovesIntoTheBandUnderThePointer) {
  DragShape* back = Noted(footer_, ShapeKind::Label, "back", 0, 0, 10, 10);
  DragShape* a = Noted(details_, ShapeKind::Label, "a", 10, 10, 20, 20);  // page (10, 114)
  Drag({15, 120}, {15, 180});  // 60 down: into the footer (band top 158)
  EXPECT_TRUE(details_->shapes.empty());
  EXPECT_EQ(footer_->shapes, (std::vector<DragShape*>{a, back}));  // beneath the rest
  EXPECT_EQ(a->section, footer_);
  EXPECT_EQ(ShapePageRect(a).GetTopLeft(), wxPoint(10, 174));  // same place on the page
  EXPECT_EQ(a->GetPosition(), wxPoint(10, 16));

  // Undo restores the coordinates only: it stays in the footer.
  ASSERT_TRUE(Canvas()->Undo());
  EXPECT_EQ(a->section, footer_);
  EXPECT_EQ(a->GetPosition(), wxPoint(10, 10));

  // A release over a separator leaves it where it was dragged, in its band.
  Drag({15, 170}, {15, 238});
  EXPECT_EQ(a->section, footer_);
  EXPECT_EQ(a->GetPosition(), wxPoint(10, 78));
}

TEST_F(CanvasMouse, SameNamedBandsStillTakeTheElement) {
  ASSERT_TRUE(Canvas()->InsertSectionBelow(details_));  // another "Details"
  Canvas()->LayoutSections();
  QuorvelSection* lower = report_->sections[2];
  ASSERT_EQ(lower->name, details_->name);
  DragShape* a = Noted(details_, ShapeKind::Label, "a", 10, 10, 20, 20);
  Drag({15, 120}, {15, 180});  // lower band starts at 158
  EXPECT_EQ(a->section, lower);
  EXPECT_EQ(lower->shapes, (std::vector<DragShape*>{a}));
  EXPECT_TRUE(details_->shapes.empty());
}

TEST_F(CanvasMouse, SelectionMovesClampedInsideItsBands) {
  DragShape* a = Noted(details_, ShapeKind::Label, "a", 10, 10, 20, 20);
  DragShape* b = Noted(header_, ShapeKind::Label, "b", 100, 70, 20, 20);
  Canvas()->selection = {b, a};
  Canvas()->focusedShape = a;
  Drag({15, 120}, {15, 200});
  EXPECT_EQ(a->section, details_);
  EXPECT_EQ(a->GetPosition(), wxPoint(10, 30));  // 50 high, 20 tall
  EXPECT_EQ(b->GetPosition(), wxPoint(100, 80));
  ASSERT_EQ(Canvas()->undoStack.size(), 1u);
  ASSERT_TRUE(Canvas()->Undo());
  EXPECT_EQ(a->GetPosition(), wxPoint(10, 10));
  EXPECT_EQ(b->GetPosition(), wxPoint(100, 70));
}

TEST_F(CanvasMouse, SnapsToAGuideUnlessAltIsHeld) {
  DragShape* a = Noted(header_, ShapeKind::Label, "a", 10, 10, 20, 20);
  Canvas()->verticalGuides = {43};
  Drag({15, 15}, {27, 15}, kAlt);  // x 22: its right edge at 42, a unit from the guide
  EXPECT_EQ(a->x, 22);
  Drag({25, 15}, {25, 15});
  EXPECT_EQ(a->x, 23);  // right edge onto the guide
}

TEST_F(CanvasMouse, ArrowKeysNudgeTheSelectionInsideItsBands) {
  DragShape* a = Noted(header_, ShapeKind::Label, "a", 0, 50, 20, 20);
  DragShape* b = Noted(details_, ShapeKind::Label, "b", 780, 30, 20, 20);
  DragShape* c = Noted(footer_, ShapeKind::Label, "c", 100, 0, 20, 20);
  Canvas()->selection = {a, b, c};
  Canvas()->focusedShape = c;
  const struct {
    int key;
    wxPoint a, b, c;
  } steps[] = {
      {WXK_LEFT, {0, 50}, {779, 30}, {99, 0}},
      {WXK_RIGHT, {1, 50}, {780, 30}, {100, 0}},
      {WXK_RIGHT, {2, 50}, {780, 30}, {101, 0}},
      {WXK_UP, {2, 49}, {780, 29}, {101, 0}},
      {WXK_DOWN, {2, 50}, {780, 30}, {101, 1}},
  };
  for (const auto& s : steps) {
    EXPECT_TRUE(Key(s.key));
    EXPECT_EQ(a->GetPosition(), s.a);
    EXPECT_EQ(b->GetPosition(), s.b);
    EXPECT_EQ(c->GetPosition(), s.c);
  }
  EXPECT_EQ(Canvas()->undoStack.size(), 5u);  // one entry per key
  Key('A');
  EXPECT_EQ(Canvas()->undoStack.size(), 5u);

  // Held on an element, the arrows do nothing.
  Press({5, 55});
  ASSERT_NE(Canvas()->dragMode, CanvasDragMode::None);
  Key(WXK_RIGHT);
  EXPECT_EQ(a->GetPosition(), wxPoint(2, 50));
  ReleaseAt({5, 55});
  Canvas()->ClearSelection();
  Key(WXK_RIGHT);
  EXPECT_EQ(a->GetPosition(), wxPoint(2, 50));
}

TEST_F(CanvasMouse, CtrlWheelZoomsByNotches) {
  const struct {
    int rotation;
    int keys;
    double factor;
  } cases[] = {
      {120, kCtrl, 1.1}, {240, kCtrl, 1.21}, {60, kCtrl, 1.0}, {-120, kCtrl, 1 / 1.1}, {120, kNoKeys, 1.0},
  };
  for (const auto& c : cases) {
    Canvas()->SetZoom(1.0, wxPoint(0, 0));
    wxMouseEvent event(wxEVT_MOUSEWHEEL);
    event.m_wheelRotation = c.rotation;
    event.m_wheelDelta = 120;
    event.m_controlDown = (c.keys & kCtrl) != 0;
    event.m_x = 100;
    event.m_y = 100;
    event.SetEventObject(Canvas());
    Canvas()->ProcessWindowEvent(event);
    EXPECT_NEAR(Canvas()->zoom, c.factor, 1e-9) << c.rotation;
  }
  wxMouseEvent noDelta(wxEVT_MOUSEWHEEL);
  noDelta.m_wheelRotation = 120;
  noDelta.m_wheelDelta = 0;
  noDelta.m_controlDown = true;
  Canvas()->ProcessWindowEvent(noDelta);
  EXPECT_NEAR(Canvas()->zoom, 1.0, 1e-9);
}

TEST_F(CanvasMouse, PlainWheelScrollsThePageByTextLines) {
  Canvas()->SetZoom(4.0, wxPoint(0, 0));  // taller and wider than the window
  MyScrolledWindow* page = Canvas()->designPage;
  page->Scroll(0, 0);
  const auto wheel = [&](int rotation, wxMouseWheelAxis axis) {
    wxMouseEvent event(wxEVT_MOUSEWHEEL);
    event.m_wheelRotation = rotation;
    event.m_wheelDelta = 120;
    event.m_linesPerAction = 3;
    event.m_wheelAxis = axis;
    event.SetEventObject(Canvas());
    Canvas()->ProcessWindowEvent(event);
    int x = 0, y = 0;
    page->GetViewStart(&x, &y);
    return wxPoint(x, y);
  };
  // One notch is three lines of 16 pixels, not three pixels.
  EXPECT_EQ(wheel(-120, wxMOUSE_WHEEL_VERTICAL), wxPoint(0, 48));
  EXPECT_EQ(wheel(-60, wxMOUSE_WHEEL_VERTICAL), wxPoint(0, 72));  // half a notch
  EXPECT_EQ(wheel(360, wxMOUSE_WHEEL_VERTICAL), wxPoint(0, 0));   // stops at the top
  EXPECT_EQ(wheel(120, wxMOUSE_WHEEL_HORIZONTAL), wxPoint(48, 0));
  EXPECT_NEAR(Canvas()->zoom, 4.0, 1e-9);  // no zoom without Ctrl
  int bottom = 0;
  for (int i = 0; i < 200; ++i) bottom = wheel(-120, wxMOUSE_WHEEL_VERTICAL).y;
  // ... and at the bottom.
  EXPECT_EQ(bottom, page->GetScrollRange(wxVERTICAL) - page->GetScrollThumb(wxVERTICAL));
  EXPECT_GT(bottom, 1000);
}

TEST_F(CanvasMouse, HoverFollowsThePointerWhileIdle) {
  DragShape* a = Noted(header_, ShapeKind::Label, "a", 10, 10, 20, 20);
  Mouse(wxEVT_MOTION, {15, 15});
  EXPECT_EQ(Canvas()->hoverShape, a);
  Mouse(wxEVT_LEAVE_WINDOW, {15, 15});
  EXPECT_EQ(Canvas()->hoverShape, nullptr);
  Mouse(wxEVT_ENTER_WINDOW, {15, 15});
  EXPECT_EQ(Canvas()->hoverShape, a);
  Press({15, 15});
  EXPECT_EQ(Canvas()->hoverShape, nullptr);
  ReleaseAt({15, 15});
}

}  // namespace
}  // namespace canvastest
