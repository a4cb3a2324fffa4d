// Drawing order within a section: forward, to front, what may move, and
// how the order lives beside the undo history (it makes no entry itself).
#include <gtest/gtest.h>

#include "canvas/canvas_commands.h"
#include "canvas/canvas_stacking.h"
#include "editing_fixture.h"

namespace canvastest {
namespace {

class CanvasStacking : public EditingTest {
 protected:
  void SetUp() override {
    EditingTest::SetUp();
    a_ = Noted(details_, ShapeKind::Label, "a", 0, 0, 30, 30);
    b_ = Noted(details_, ShapeKind::Label, "b", 10, 5, 30, 30);
    c_ = Noted(details_, ShapeKind::Label, "c", 20, 10, 30, 30);
  }

  void Command(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(Canvas());
    Canvas()->ProcessWindowEvent(event);
  }

  std::vector<DragShape*> Order() const { return details_->shapes; }

  DragShape* a_ = nullptr;
  DragShape* b_ = nullptr;
  DragShape* c_ = nullptr;
};

TEST_F(CanvasStacking, ToFrontMakesTheFirstLastAndKeepsTheOthersInOrder) {
  Canvas()->SelectOnly(a_);
  const int modified = host_.modifiedCount;
  Command(CanvasCommandId::ToFront);
  EXPECT_EQ(Order(), (std::vector<DragShape*>{b_, c_, a_}));
  EXPECT_GT(host_.modifiedCount, modified);
  EXPECT_TRUE(Canvas()->undoStack.empty());
  // On top now: the overlap hits it.
  EXPECT_EQ(Canvas()->HitTestElement(wxPoint(25, 104 + 15)), a_);
}

TEST_F(CanvasStacking, ForwardSwapsWithTheNextOnlyAndTheLastStays) {
  Canvas()->SelectOnly(a_);
  Command(CanvasCommandId::Forward);
  EXPECT_EQ(Order(), (std::vector<DragShape*>{b_, a_, c_}));

  Canvas()->SelectOnly(c_);
  const int modified = host_.modifiedCount;
  EXPECT_FALSE(Canvas()->CanMoveForward(c_));
  Command(CanvasCommandId::Forward);
  Command(CanvasCommandId::ToFront);
  EXPECT_EQ(Order(), (std::vector<DragShape*>{b_, a_, c_}));
  EXPECT_EQ(host_.modifiedCount, modified);
}

TEST_F(CanvasStacking, WhatCanMoveForward) {
  EXPECT_TRUE(Canvas()->CanMoveForward(a_));
  EXPECT_TRUE(Canvas()->CanMoveForward(b_));
  EXPECT_FALSE(Canvas()->CanMoveForward(c_));
  EXPECT_FALSE(Canvas()->CanMoveForward(nullptr));
  DragShape loose(ShapeKind::Label, "loose", "", nullptr);
  EXPECT_FALSE(Canvas()->CanMoveForward(&loose));
  EXPECT_FALSE(MoveShapeForward(&loose, true));
  EXPECT_FALSE(MoveShapeForward(nullptr, false));
  // Listed nowhere although it names the section: nothing to swap with.
  DragShape stray(ShapeKind::Label, "stray", "", details_);
  EXPECT_FALSE(MoveShapeForward(&stray, false));
  EXPECT_EQ(Order(), (std::vector<DragShape*>{a_, b_, c_}));

  Canvas()->ClearSelection();
  Canvas()->BringForward();
  Canvas()->BringToFront();
  EXPECT_EQ(Order(), (std::vector<DragShape*>{a_, b_, c_}));
}

TEST_F(CanvasStacking, UndoAfterAReorderTakesBackTheEditBeforeItAndLosesNothing) {
  Canvas()->SelectOnly(b_);
  ASSERT_TRUE(Canvas()->DeleteSelected());  // Removed entry, b at index 1
  Canvas()->SelectOnly(a_);
  Canvas()->BringToFront();
  EXPECT_EQ(Order(), (std::vector<DragShape*>{c_, a_}));
  ASSERT_EQ(Canvas()->undoStack.size(), 1u);

  ASSERT_TRUE(Canvas()->Undo());  // b returns to its index
  EXPECT_EQ(Order(), (std::vector<DragShape*>{c_, b_, a_}));
  ASSERT_TRUE(Canvas()->Redo());
  EXPECT_EQ(Order(), (std::vector<DragShape*>{c_, a_}));
  ASSERT_TRUE(Canvas()->Undo());
  EXPECT_FALSE(Canvas()->Undo());
  EXPECT_TRUE(deleted_.empty());

  // A geometry entry made before a reorder still finds its element.
  Canvas()->SelectOnly(c_);
  Key(WXK_RIGHT);
  Canvas()->BringToFront();
  ASSERT_TRUE(Canvas()->Undo());
  EXPECT_EQ(c_->x, 20);
  EXPECT_EQ(Order(), (std::vector<DragShape*>{b_, a_, c_}));
}

}  // namespace
}  // namespace canvastest
