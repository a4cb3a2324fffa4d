// Alignment, equal sizes and distribution from small fixtures, positions
// before and after; which selections qualify; one undo entry per command.
#include <gtest/gtest.h>

#include "canvas/canvas_alignment.h"
#include "canvas/canvas_commands.h"
#include "editing_fixture.h"

namespace canvastest {
namespace {

// Holds one element's geometry and is compared as a whole, so a failing case prints every
// coordinate.
struct Box {
  int x, y, w, h;
  bool operator==(const Box&) const = default;
};

void PrintTo(const Box& b, std::ostream* os) { *os << "(" << b.x << "," << b.y << " " << b.w << "x" << b.h << ")"; }

struct AlignCase {
  const char* name;
  std::int32_t mode;
  std::vector<Box> before;  // all in the details band, selected in this order
  int focused;              // index into before, -1 for none
  std::vector<Box> after;
};

// The reference is the focused element, or the last selected one when none is focused. Right gives
// 10 + 100 - 40 = 70, and a negative result such as 10 + 100 - 200 is raised to 0. Centring adds
// half the size difference with integer division: 10 + 49 / 2 = 34, and 100 + -41 / 2 = 80, since
// -41 / 2 truncates to -20. Distribution sorts by position, keeps the first element and chains the
// rest with one truncated gap. Heights 4, 2, 6, 8 over 0..48 leave 28, a gap of 9, giving 0, 13,
// 24, 39, so the last element moves too.
const AlignCase kAlignCases[] = {
    {"LeftToTheFocused", AlignMode::Left, {{5, 0, 10, 10}, {30, 10, 20, 10}, {90, 20, 5, 5}}, 1,
     {{30, 0, 10, 10}, {30, 10, 20, 10}, {30, 20, 5, 5}}},
    {"RightOfANarrowerElement", AlignMode::Right, {{0, 0, 40, 10}, {10, 20, 100, 10}}, 1,
     {{70, 0, 40, 10}, {10, 20, 100, 10}}},
    {"RightOfAWiderElementStopsAtZero", AlignMode::Right, {{50, 0, 200, 10}, {10, 20, 100, 10}}, 1,
     {{0, 0, 200, 10}, {10, 20, 100, 10}}},
    {"CenterHorizontallyTruncates", AlignMode::CenterHorizontally, {{0, 0, 51, 10}, {10, 20, 100, 10}}, 1,
     {{34, 0, 51, 10}, {10, 20, 100, 10}}},
    {"CenterHorizontallyTruncatesTowardZero", AlignMode::CenterHorizontally, {{0, 0, 51, 10}, {100, 20, 10, 10}},
     1, {{80, 0, 51, 10}, {100, 20, 10, 10}}},
    {"TopWithoutFocusFollowsTheLastSelected", AlignMode::Top, {{0, 5, 10, 10}, {20, 30, 10, 10}, {40, 12, 10, 10}},
     -1, {{0, 12, 10, 10}, {20, 12, 10, 10}, {40, 12, 10, 10}}},
    {"Bottom", AlignMode::Bottom, {{0, 0, 10, 10}, {20, 5, 10, 30}}, 1, {{0, 25, 10, 10}, {20, 5, 10, 30}}},
    {"BottomOfATallerElementStopsAtZero", AlignMode::Bottom, {{0, 10, 10, 40}, {20, 5, 10, 20}}, 1,
     {{0, 0, 10, 40}, {20, 5, 10, 20}}},
    {"CenterVertically", AlignMode::CenterVertically, {{0, 0, 10, 5}, {20, 10, 10, 20}}, 1,
     {{0, 17, 10, 5}, {20, 10, 10, 20}}},
    {"SameWidth", AlignMode::SameWidth, {{0, 0, 10, 5}, {20, 10, 70, 20}}, 1, {{0, 0, 70, 5}, {20, 10, 70, 20}}},
    {"SameHeight", AlignMode::SameHeight, {{0, 0, 10, 5}, {20, 10, 70, 20}}, 1, {{0, 0, 10, 20}, {20, 10, 70, 20}}},
    {"SameSize", AlignMode::SameSize, {{0, 0, 10, 5}, {20, 10, 70, 20}, {200, 3, 1, 1}}, 1,
     {{0, 0, 70, 20}, {20, 10, 70, 20}, {200, 3, 70, 20}}},
    {"DistributeHorizontally", AlignMode::DistributeHorizontally, {{200, 0, 20, 5}, {0, 1, 10, 5}, {50, 2, 10, 5}},
     0, {{200, 0, 20, 5}, {0, 1, 10, 5}, {100, 2, 10, 5}}},
    {"DistributeOverlappingTruncatesTowardZero", AlignMode::DistributeHorizontally,
     {{0, 0, 50, 5}, {5, 0, 50, 5}, {19, 0, 50, 5}}, 0, {{0, 0, 50, 5}, {10, 0, 50, 5}, {20, 0, 50, 5}}},
    {"DistributeVertically", AlignMode::DistributeVertically,
     {{0, 40, 5, 8}, {9, 0, 5, 4}, {3, 10, 5, 2}, {7, 20, 5, 6}}, -1,
     {{0, 39, 5, 8}, {9, 0, 5, 4}, {3, 13, 5, 2}, {7, 24, 5, 6}}},
};

class CanvasAlignment : public EditingTest, public ::testing::WithParamInterface<AlignCase> {
 protected:
  // Elements are named e0, e1 and so on in box order, so the returned list lines up with the
  // case's before and after vectors.
  std::vector<DragShape*> Place(QuorvelSection* section, const std::vector<Box>& boxes) {
    std::vector<DragShape*> shapes;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      const Box& b = boxes[i];
      shapes.push_back(Noted(section, ShapeKind::Label, wxString::Format("e%zu", i), b.x, b.y, b.w, b.h));
    }
    return shapes;
  }

  static std::vector<Box> Boxes(const std::vector<DragShape*>& shapes) {
    std::vector<Box> boxes;
    for (const DragShape* s : shapes) boxes.push_back({s->x, s->y, s->width, s->height});
    return boxes;
  }
};

TEST_P(CanvasAlignment, MovesTheSelectionAndUndoRestoresIt) {
  const AlignCase& c = GetParam();
  std::vector<DragShape*> shapes = Place(details_, c.before);
  Canvas()->selection = shapes;
  // -1 leaves no focus, so alignment falls back to the last selected element, as the Top case
  // shows.
  Canvas()->focusedShape = c.focused >= 0 ? shapes[static_cast<std::size_t>(c.focused)] : nullptr;
  const int modified = host_.modifiedCount;

  // The command id is AlignFirst offset by the mode. The event goes through the canvas's own event
  // handling, as a menu click would.
  wxCommandEvent event(wxEVT_MENU, CanvasCommandId::AlignFirst + c.mode);
  event.SetEventObject(Canvas());
  Canvas()->ProcessWindowEvent(event);

  EXPECT_EQ(Boxes(shapes), c.after);
  EXPECT_GT(host_.modifiedCount, modified);
  // Each alignment is one Geometry undo entry however many elements moved, so one Undo restores
  // all of them.
  ASSERT_EQ(Canvas()->undoStack.size(), 1u);
  EXPECT_EQ(Canvas()->undoStack.back().action, CanvasUndoAction::Geometry);
  ASSERT_TRUE(Canvas()->Undo());
  EXPECT_EQ(Boxes(shapes), c.before);
  ASSERT_TRUE(Canvas()->Redo());
  EXPECT_EQ(Boxes(shapes), c.after);
  EXPECT_EQ(details_->shapes, shapes);  // list order untouched
}

INSTANTIATE_TEST_SUITE_P(Modes, CanvasAlignment, ::testing::ValuesIn(kAlignCases),
                         [](const ::testing::TestParamInfo<AlignCase>& info) { return info.param.name; });

// Which modes each selection allows, as a string of eleven 0/1 flags in
// AlignMode order (left, right, centre h, top, bottom, centre v, width,
// height, size, distribute h, distribute v).
struct CanAlignCase {
  const char* name;
  int inHeader;
  int inDetails;
  const char* allowed;
};

// Every mode needs at least two selected elements. Top, bottom and vertical centring also need all
// of them in one section. Distributing needs at least three, and vertical distribution also needs
// one section.
const CanAlignCase kCanAlignCases[] = {
    {"Nothing", 0, 0, "00000000000"},
    {"One", 0, 1, "00000000000"},
    {"TwoInOneSection", 0, 2, "11111111100"},
    {"TwoInTwoSections", 1, 1, "11100011100"},
    {"ThreeInOneSection", 0, 3, "11111111111"},
    {"ThreeInTwoSections", 1, 2, "11100011110"},
};

class CanvasCanAlign : public EditingTest, public ::testing::WithParamInterface<CanAlignCase> {};

TEST_P(CanvasCanAlign, FollowsCountAndSections) {
  const CanAlignCase& c = GetParam();
  for (int i = 0; i < c.inHeader; ++i)
    Canvas()->selection.push_back(Noted(header_, ShapeKind::Label, "h", 10 + 40 * i, 10, 20, 20));
  for (int i = 0; i < c.inDetails; ++i)
    Canvas()->selection.push_back(Noted(details_, ShapeKind::Label, "d", 15 + 50 * i, 5, 20, 20));
  Canvas()->EnsureFocusSelected();
  const std::vector<ShapeState> before = State();
  // A refused mode must return false and leave every element where it was.
  for (std::int32_t mode = 0; mode < kAlignModeCount; ++mode) {
    const bool allowed = c.allowed[mode] == '1';
    EXPECT_EQ(Canvas()->CanAlign(mode), allowed) << "mode " << mode;
    if (!allowed) {
      EXPECT_FALSE(Canvas()->AlignSelection(mode)) << "mode " << mode;
      EXPECT_EQ(State(), before) << "mode " << mode;
    }
  }
  // Neither refusals nor CanAlign queries add an undo entry.
  EXPECT_TRUE(Canvas()->undoStack.empty());
  // Modes outside 0..kAlignModeCount-1 are refused by both calls.
  EXPECT_FALSE(Canvas()->CanAlign(-1));
  EXPECT_FALSE(Canvas()->CanAlign(kAlignModeCount));
  EXPECT_FALSE(Canvas()->AlignSelection(kAlignModeCount));
}

INSTANTIATE_TEST_SUITE_P(Selections, CanvasCanAlign, ::testing::ValuesIn(kCanAlignCases),
                         [](const ::testing::TestParamInfo<CanAlignCase>& info) { return info.param.name; });

class CanvasAlignAcross : public EditingTest {};

TEST_F(CanvasAlignAcross, HorizontalModesWorkAcrossSectionsAndVerticalOnesChangeNothing) {
  DragShape* top = Noted(header_, ShapeKind::Label, "top", 40, 10, 20, 20);
  DragShape* low = Noted(footer_, ShapeKind::Label, "low", 300, 30, 60, 10);
  Canvas()->selection = {top, low};
  Canvas()->focusedShape = top;
  const int modified = host_.modifiedCount;
  // Vertical modes across sections are refused outright, with no move, no undo entry and no change
  // to the modification count.
  EXPECT_FALSE(Canvas()->AlignSelection(AlignMode::Top));
  EXPECT_EQ(low->y, 30);
  EXPECT_TRUE(Canvas()->undoStack.empty());
  EXPECT_EQ(host_.modifiedCount, modified);

  ASSERT_TRUE(Canvas()->AlignSelection(AlignMode::Right));
  EXPECT_EQ(wxPoint(low->x, low->y), wxPoint(0, 30));  // 40 + 20 - 60 raised to 0
  // Moving horizontally does not change the element's section.
  EXPECT_EQ(low->section, footer_);
  EXPECT_EQ(wxPoint(top->x, top->y), wxPoint(40, 10));
}

// A focused element outside the selection is not used as the reference. The last selected element,
// b at x 70, is used instead, and outside does not move.
TEST_F(CanvasAlignAcross, AReferenceOutsideTheSelectionIsNotUsed) {
  DragShape* a = Noted(details_, ShapeKind::Label, "a", 10, 0, 20, 20);
  DragShape* b = Noted(details_, ShapeKind::Label, "b", 70, 0, 20, 20);
  DragShape* outside = Noted(details_, ShapeKind::Label, "outside", 300, 0, 20, 20);
  Canvas()->selection = {a, b};
  Canvas()->focusedShape = outside;
  ASSERT_TRUE(Canvas()->AlignSelection(AlignMode::Left));
  EXPECT_EQ(a->x, 70);
  EXPECT_EQ(b->x, 70);
  EXPECT_EQ(outside->x, 300);
}

}  // namespace
}  // namespace canvastest
