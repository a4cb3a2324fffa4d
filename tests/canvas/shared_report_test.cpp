// Two design pages on one report, as when a subreport is open in two tabs:
// whatever one page frees, or takes into its own history, the other page
// forgets (its history, selection, focus, hover, selected section, section
// menu and clipboard). Run under AddressSanitizer: an Undo in the other page
// that reaches a freed element or section fails here.
#include <functional>
#include <set>

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/dcgraph.h>

#include "editing_fixture.h"
#include "support/drawing_canvas.h"

namespace canvastest {
namespace {

enum class Freeing {
  SectionDelete,
  SectionMerge,
  ElementDeleteThenItsTabCloses,
  InsertionUndoneThenANewEdit,
  SubreportElementDelete,
  InsertionDeletedInTheOtherPage,
};

void Command(wxWindow* target, int id) {
  wxCommandEvent event(wxEVT_MENU, id);
  event.SetEventObject(target);
  target->ProcessWindowEvent(event);
}

bool HistoryNames(const MyCanvas& canvas, const DragShape* shape, const QuorvelSection* section) {
  for (const auto* stack : {&canvas.undoStack, &canvas.redoStack}) {
    for (const CanvasUndoEntry& entry : *stack) {
      if (shape && entry.NamesShape(shape)) return true;
      if (section && entry.NamesSection(section)) return true;
    }
  }
  return false;
}

class TwoPagesOneReport : public EditingTest, public ::testing::WithParamInterface<Freeing> {
 protected:
  void SetUp() override {
    EditingTest::SetUp();
    // A second Details band, so one of the two can be deleted or merged.
    twin_ = new QuorvelSection("Details", 60, 0, SectionKind::Details, true, 1, *wxWHITE, "", "");
    report_->sections.insert(report_->sections.begin() + 2, twin_);
    second_ = new MyScrolledWindow(frame_, wxID_ANY, wxPoint(0, 0), 200, 300, report_, &host_);
    second_->ownsReport = false;  // the first page owns the report
    Yield();
    Other()->LayoutSections();
    Acting()->LayoutSections();
  }

  // The page that keeps history; the page that frees.
  MyCanvas* Other() const { return Canvas(); }
  MyCanvas* Acting() const { return second_->canvas; }

  static void Move(MyCanvas* canvas, DragShape* shape, int dx) {
    canvas->SelectOnly(shape);
    canvas->BeginGeometryChange();
    shape->x += dx;
    canvas->EndGeometryChange();
  }
  DragShape* Insert(MyCanvas* canvas, QuorvelSection* section, const wxString& name, int kind = ShapeKind::Label) {
    canvas->SnapshotShapeList();
    DragShape* shape = Noted(section, kind, name, 300, 10, 20, 10);
    canvas->RecordAddedShapes();
    return shape;
  }
  // Everything the other page can hold of an element.
  void OtherKnows(DragShape* shape) {
    Move(Other(), shape, 5);
    Other()->SelectOnly(shape);
    Other()->hoverShape = shape;
    Other()->selectedSection = shape->section;
    Other()->leftRuler->menuSection = shape->section;
    Other()->CopySelected();
  }
  // Paints the other page with whatever it still holds.
  void PaintOther() {
    rendertest::Canvas bitmap(400, 600);
    wxGCDC smooth(bitmap.dc());
    Other()->PaintBody(bitmap.dc(), smooth);
  }
  void CloseAllPages() {
    frame_->Destroy();
    Yield();
    frame_ = nullptr;
  }

  QuorvelSection* twin_ = nullptr;
  MyScrolledWindow* second_ = nullptr;
};

TEST_P(TwoPagesOneReport, TheOtherPageForgetsWhatThisOneFrees) {
  DragShape* kept = Noted(details_, ShapeKind::Label, "kept", 10, 10, 20, 10);
  Move(Other(), kept, 30);  // history that stays valid

  DragShape* freedShape = nullptr;       // freed, or owned by the acting page's history
  QuorvelSection* freedSection = nullptr;
  switch (GetParam()) {
    case Freeing::SectionDelete: {
      freedShape = Noted(twin_, ShapeKind::Label, "victim", 10, 10, 20, 10);
      OtherKnows(freedShape);
      Acting()->leftRuler->menuSection = twin_;
      Command(Acting()->leftRuler, SectionMenuId::Delete);
      ASSERT_EQ(report_->sections.size(), 3u);
      freedSection = twin_;
      break;
    }
    case Freeing::SectionMerge: {
      // The other page deleted an element of the lower band: its entry owns
      // the element and names the band the merge frees.
      DragShape* removed = Noted(twin_, ShapeKind::Label, "removed", 50, 10, 20, 10);
      Other()->SelectOnly(removed);
      ASSERT_TRUE(Other()->DeleteSelected());
      DragShape* moved = Noted(twin_, ShapeKind::Label, "moved", 10, 10, 20, 10);
      OtherKnows(moved);
      Acting()->leftRuler->menuSection = details_;
      Command(Acting()->leftRuler, SectionMenuId::Merge);
      ASSERT_EQ(report_->sections.size(), 3u);
      EXPECT_EQ(deleted_.count("removed"), 1u);  // released with the entry
      EXPECT_EQ(moved->section, details_);
      freedSection = twin_;
      break;
    }
    case Freeing::ElementDeleteThenItsTabCloses: {
      freedShape = Noted(twin_, ShapeKind::Label, "victim", 10, 10, 20, 10);
      OtherKnows(freedShape);
      Acting()->SelectOnly(freedShape);
      Command(Acting(), kCanvasDeleteCommand);
      ASSERT_TRUE(twin_->shapes.empty());
      second_->Destroy();  // its history deletes the element
      second_ = nullptr;
      Yield();
      ASSERT_EQ(deleted_.count("victim"), 1u);
      break;
    }
    case Freeing::InsertionUndoneThenANewEdit: {
      DragShape* nudged = Noted(header_, ShapeKind::Label, "nudged", 10, 10, 20, 10);
      freedShape = Insert(Acting(), twin_, "victim");
      OtherKnows(freedShape);
      ASSERT_TRUE(Acting()->Undo());  // the acting page's redo list owns it now
      Move(Acting(), nudged, 1);      // and a new edit clears that list
      ASSERT_EQ(deleted_.count("victim"), 1u);
      break;
    }
    case Freeing::SubreportElementDelete: {
      freedShape = Noted(twin_, ShapeKind::SubReport, "victim", 10, 10, 20, 10);
      OtherKnows(freedShape);
      Acting()->SelectOnly(freedShape);
      Command(Acting(), kCanvasDeleteCommand);
      ASSERT_EQ(deleted_.count("victim"), 1u);
      break;
    }
    case Freeing::InsertionDeletedInTheOtherPage: {
      // Undoing its insertion must not make the other page a second owner.
      freedShape = Insert(Other(), twin_, "victim");
      OtherKnows(freedShape);
      Acting()->SelectOnly(freedShape);
      Command(Acting(), kCanvasDeleteCommand);
      break;
    }
  }

  MyCanvas* other = Other();
  EXPECT_FALSE(HistoryNames(*other, freedShape, freedSection));
  if (freedShape) {
    EXPECT_FALSE(other->IsSelected(freedShape));
    EXPECT_NE(other->focusedShape, freedShape);
    EXPECT_NE(other->hoverShape, freedShape);
    EXPECT_NE(other->activeShape, freedShape);
  }
  if (freedSection) {
    EXPECT_NE(other->selectedSection, freedSection);
    EXPECT_NE(other->leftRuler->menuSection, freedSection);
    ASSERT_NE(other->clipboardShape, nullptr);
    EXPECT_NE(other->clipboardShape->section, freedSection);
  }
  PaintOther();

  // Undo and redo everything the other page has left; the move of the kept
  // element is among it.
  int undone = 0;
  while (other->Undo()) ++undone;
  EXPECT_GE(undone, 1);
  EXPECT_EQ(kept->x, 10);
  while (other->Redo()) {
  }
  EXPECT_EQ(kept->x, 40);
  PaintOther();

  // Every element is deleted exactly once when the pages and the report go.
  CloseAllPages();
  for (const wxString& name : std::set<wxString>(deleted_.begin(), deleted_.end()))
    EXPECT_EQ(deleted_.count(name), 1u) << name;
  EXPECT_EQ(deleted_.count("kept"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Paths, TwoPagesOneReport,
                         ::testing::Values(Freeing::SectionDelete, Freeing::SectionMerge,
                                           Freeing::ElementDeleteThenItsTabCloses,
                                           Freeing::InsertionUndoneThenANewEdit, Freeing::SubreportElementDelete,
                                           Freeing::InsertionDeletedInTheOtherPage),
                         [](const auto& info) {
                           switch (info.param) {
                             case Freeing::SectionDelete: return "SectionDelete";
                             case Freeing::SectionMerge: return "SectionMerge";
                             case Freeing::ElementDeleteThenItsTabCloses: return "ElementDeleteThenItsTabCloses";
                             case Freeing::InsertionUndoneThenANewEdit: return "InsertionUndoneThenANewEdit";
                             case Freeing::SubreportElementDelete: return "SubreportElementDelete";
                             case Freeing::InsertionDeletedInTheOtherPage: return "InsertionDeletedInTheOtherPage";
                           }
                           return "Unknown";
                         });

}  // namespace
}  // namespace canvastest
