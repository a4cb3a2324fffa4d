// Undo and redo sequences over real edits, the cap of 100 entries, and the
// ownership of elements held by the history (run under AddressSanitizer: a
// use of a freed element fails here).
#include <gtest/gtest.h>

#include "editing_fixture.h"

namespace canvastest {
namespace {

class CanvasUndo : public EditingTest {
 protected:
  // A drop as the insertion code records it.
  DragShape* Insert(QuorvelSection* section, const wxString& name, int x, int y) {
    Canvas()->SnapshotShapeList();
    DragShape* shape = Noted(section, ShapeKind::Label, name, x, y, 20, 10);
    Canvas()->RecordAddedShapes();
    return shape;
  }
};

TEST_F(CanvasUndo, AddMoveDeleteUndoAllRedoAll) {
  Noted(header_, ShapeKind::Label, "title", 10, 10, 100, 20);
  DragShape* total = Noted(details_, ShapeKind::DataField, "total", 200, 5, 50, 10);
  const std::vector<ShapeState> before = State();

  DragShape* added = Insert(details_, "added", 40, 20);   // page (40, 124)
  Drag({45, 128}, {85, 131});                             // move it
  Drag({205, 110}, {205, 180});                           // total into the footer
  Canvas()->SelectOnly(total);
  ASSERT_TRUE(Canvas()->DeleteSelected());
  Canvas()->SelectOnly(added);
  Key(WXK_DOWN);
  const std::vector<ShapeState> after = State();
  ASSERT_NE(after, before);

  int undone = 0;
  while (Canvas()->Undo()) ++undone;
  EXPECT_EQ(undone, 5);  // add, move, move, delete, nudge
  // The move into the footer is not undone; the rest is as before.
  std::vector<ShapeState> expected = before;
  for (ShapeState& s : expected) {
    if (std::get<1>(s) == "total") s = ShapeState("ReportFooter", "total", 0, 200, 5, 50, 10);
  }
  EXPECT_EQ(State(), expected);
  EXPECT_EQ(added->section, details_);  // held by the redo entry, out of every band
  EXPECT_TRUE(Canvas()->selection.empty());
  EXPECT_TRUE(deleted_.empty());

  int redone = 0;
  while (Canvas()->Redo()) ++redone;
  EXPECT_EQ(redone, 5);
  EXPECT_EQ(State(), after);
  EXPECT_FALSE(Canvas()->Redo());
  EXPECT_TRUE(deleted_.empty());
}

TEST_F(CanvasUndo, UndoAllRestoresTheModelWithinOneBand) {
  Noted(details_, ShapeKind::Label, "a", 10, 10, 20, 20);
  Noted(details_, ShapeKind::Label, "b", 100, 10, 20, 20);
  const std::vector<ShapeState> before = State();
  Insert(details_, "c", 300, 5);
  Drag({15, 120}, {40, 125});
  Click({105, 120});
  ASSERT_TRUE(Canvas()->DeleteSelected());
  const std::vector<ShapeState> after = State();
  while (Canvas()->Undo()) {
  }
  EXPECT_EQ(State(), before);
  while (Canvas()->Redo()) {
  }
  EXPECT_EQ(State(), after);
}

TEST_F(CanvasUndo, NothingToUndoChangesNothing) {
  Noted(details_, ShapeKind::Label, "a", 10, 10, 20, 20);
  const std::vector<ShapeState> before = State();
  const int modified = host_.modifiedCount;
  EXPECT_FALSE(Canvas()->Undo());
  EXPECT_FALSE(Canvas()->Redo());
  EXPECT_EQ(State(), before);
  EXPECT_EQ(host_.modifiedCount, modified);
  Click({15, 120});  // a press and release without moving records nothing
  EXPECT_FALSE(Canvas()->Undo());
}

TEST_F(CanvasUndo, TheOldestOfHundredAndOneIsDroppedWithItsElement) {
  for (int i = 0; i < 3; ++i) Noted(header_, ShapeKind::Label, wxString::Format("d%d", i), i * 30, 0, 20, 20);
  DragShape* mover = Noted(details_, ShapeKind::Label, "mover", 0, 0, 20, 20);
  Canvas()->SelectOnly(header_->shapes[1]);
  ASSERT_TRUE(Canvas()->DeleteSelected());  // the first entry owns d1
  Canvas()->SelectOnly(mover);
  for (int i = 0; i < 100; ++i) Key(i % 2 ? WXK_LEFT : WXK_RIGHT);
  EXPECT_EQ(Canvas()->undoStack.size(), 100u);
  EXPECT_EQ(deleted_, (std::multiset<wxString>{"d1"}));
  int undone = 0;
  while (Canvas()->Undo()) ++undone;
  EXPECT_EQ(undone, 100);
  EXPECT_EQ(header_->shapes.size(), 2u);
}

TEST_F(CanvasUndo, ANewEditClearsRedoAndFreesOnlyWhatItOwns) {
  DragShape* other = Noted(details_, ShapeKind::Label, "other", 300, 10, 20, 20);
  DragShape* victim = Noted(details_, ShapeKind::Label, "victim", 10, 10, 20, 20);
  Canvas()->SelectOnly(victim);
  ASSERT_TRUE(Canvas()->DeleteSelected());
  ASSERT_TRUE(Canvas()->Undo());  // victim back in its band, the entry on redo
  Canvas()->SelectOnly(other);
  Key(WXK_RIGHT);
  EXPECT_TRUE(Canvas()->redoStack.empty());
  EXPECT_TRUE(deleted_.empty());
  EXPECT_EQ(victim->section, details_);

  Insert(details_, "first", 100, 10);
  ASSERT_TRUE(Canvas()->Undo());  // first leaves its band, owned by the redo entry
  Insert(details_, "second", 150, 10);
  EXPECT_EQ(deleted_, (std::multiset<wxString>{"first"}));
  EXPECT_EQ(Canvas()->undoStack.back().action, CanvasUndoAction::Added);
  EXPECT_FALSE(Canvas()->undoStack.back().ownsShapes);
}

TEST_F(CanvasUndo, UndoOfAnInsertionFindsTheElementInTheBandItWasMovedTo) {
  DragShape* added = Insert(details_, "added", 10, 10);  // page (10, 114)
  Drag({15, 118}, {15, 178});                            // into the footer
  ASSERT_EQ(added->section, footer_);
  ASSERT_TRUE(Canvas()->Undo());  // the move
  ASSERT_TRUE(Canvas()->Undo());  // the insertion
  EXPECT_TRUE(footer_->shapes.empty());
  EXPECT_TRUE(details_->shapes.empty());
  ASSERT_TRUE(Canvas()->Redo());
  EXPECT_EQ(footer_->shapes, (std::vector<DragShape*>{added}));
  ASSERT_TRUE(Canvas()->Undo());
  // Undone and then replaced by a new edit: freed once, by the history alone.
  Key(WXK_LEFT);
  Insert(header_, "next", 0, 0);
  EXPECT_EQ(deleted_, (std::multiset<wxString>{"added"}));
}

TEST_F(CanvasUndo, ForgettingAnElementDropsEveryEntryNamingIt) {
  DragShape* a = Noted(details_, ShapeKind::Label, "a", 10, 10, 20, 20);
  DragShape* b = Noted(details_, ShapeKind::Label, "b", 100, 10, 20, 20);
  Insert(details_, "c", 200, 10);
  Canvas()->selection = {a, b};
  Canvas()->focusedShape = a;
  Key(WXK_DOWN);                   // names a and b
  Canvas()->SelectOnly(b);
  Key(WXK_DOWN);                   // names b only
  Canvas()->SnapshotShapeList();
  Canvas()->SelectOnly(a);
  Canvas()->BeginGeometryChange();  // pending records of a
  ASSERT_EQ(Canvas()->undoStack.size(), 3u);
  Canvas()->ForgetShapeHistory(a);
  ASSERT_EQ(Canvas()->undoStack.size(), 2u);
  EXPECT_EQ(Canvas()->undoStack[0].action, CanvasUndoAction::Added);
  EXPECT_TRUE(Canvas()->pendingGeometry.empty());
  EXPECT_EQ(std::count(Canvas()->knownShapes.begin(), Canvas()->knownShapes.end(), a), 0);
  EXPECT_TRUE(deleted_.empty());
}

TEST_F(CanvasUndo, DeletingABandDropsTheHistoryOfItsElements) {
  ASSERT_TRUE(Canvas()->InsertSectionBelow(details_));
  QuorvelSection* lower = report_->sections[2];
  DragShape* inserted = Insert(lower, "inserted", 10, 10);
  DragShape* moved = Noted(lower, ShapeKind::Label, "moved", 50, 10, 20, 20);
  Canvas()->SelectOnly(moved);
  Key(WXK_RIGHT);
  Canvas()->SelectOnly(inserted);
  ASSERT_TRUE(Canvas()->DeleteSelected());
  ASSERT_TRUE(Canvas()->DeleteSection(lower));
  EXPECT_EQ(deleted_, (std::multiset<wxString>{"inserted", "moved"}));
  EXPECT_TRUE(Canvas()->undoStack.empty());
  EXPECT_FALSE(Canvas()->Undo());
}

TEST_F(CanvasUndo, DeletingTheBandAnInsertedElementWasMovedIntoForgetsTheInsertion) {
  ASSERT_TRUE(Canvas()->InsertSectionBelow(details_));  // 158 .. 238
  Canvas()->LayoutSections();
  QuorvelSection* lower = report_->sections[2];
  DragShape* added = Insert(details_, "added", 10, 10);  // page (10, 114)
  Drag({15, 118}, {15, 178});
  ASSERT_EQ(added->section, lower);
  ASSERT_TRUE(Canvas()->DeleteSection(lower));
  EXPECT_EQ(deleted_, (std::multiset<wxString>{"added"}));
  // No entry may still name the freed element.
  EXPECT_FALSE(Canvas()->Undo());
  EXPECT_TRUE(details_->shapes.empty());
}

}  // namespace
}  // namespace canvastest
