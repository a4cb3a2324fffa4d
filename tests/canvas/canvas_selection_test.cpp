// Where things lie on the design page: bands, the element drawn last winning
// a hit, handle squares, line handles, captions, the selection list and
// deleting the focused element.
#include <gtest/gtest.h>

#include "editing_fixture.h"

namespace canvastest {
namespace {

// Adds nothing to EditingTest; the tests use its report_ with header_, details_ and footer_, Noted
// to place elements, and Canvas() for the page's canvas.
class CanvasSelection : public EditingTest {};

// The cases trace the stacked layout: header rows 0..99, separator 100..103, details 104..153,
// separator 154..157, footer 158..237, each 800 units wide (x 0..799). Points on a separator,
// below the footer or outside the page width find no section.
TEST_F(CanvasSelection, BandsAreStackedWithFourUnitSeparators) {
  const struct {
    wxPoint p;
    int section;  // index, -1 for none
  } cases[] = {
      {{10, 0}, 0},    {{10, 99}, 0},  {{10, 100}, -1}, {{10, 103}, -1}, {{10, 104}, 1},
      {{10, 153}, 1},  {{10, 157}, -1}, {{10, 158}, 2},  {{799, 237}, 2},  {{800, 160}, -1},
      {{10, 238}, -1}, {{-1, 10}, -1},
  };
  for (const auto& c : cases) {
    // Turns the case's index into the expected section pointer, so each -1 case expects nullptr.
    QuorvelSection* expected = c.section < 0 ? nullptr : report_->sections[static_cast<size_t>(c.section)];
    EXPECT_EQ(Canvas()->SectionAtPoint(c.p), expected) << c.p.x << "," << c.p.y;
  }
  // Each separator is listed by its first row: 100 after the header, 154 = 104 + 50 after details,
  // and 238 = 158 + 80 after the footer.
  EXPECT_EQ(Canvas()->sectionSeparators, (std::vector<int>{100, 154, 238}));
  // SeparatorAtPoint gives the index of the separator whose four rows hold y: 101 lies in
  // 100..103, so 0.
  EXPECT_EQ(Canvas()->SeparatorAtPoint({5, 101}), 0);
  EXPECT_EQ(Canvas()->SeparatorAtPoint({5, 157}), 1);
  // 157 is the last row of 154..157, while 158 is already the footer's first row, so -1.
  EXPECT_EQ(Canvas()->SeparatorAtPoint({5, 158}), -1);
  // Index 2 is the last section; 3 and -1 are out of range and give nullptr.
  EXPECT_EQ(Canvas()->SectionAtIndex(2), footer_);
  EXPECT_EQ(Canvas()->SectionAtIndex(3), nullptr);
  EXPECT_EQ(Canvas()->SectionAtIndex(-1), nullptr);
}

// Details start at page y 104 and the footer at 158, so section coordinates shift down by those
// amounts. Where elements overlap, the one added later is expected to win, apart from the inner
// and cover pair. Lines are hit within 2 units of their one-unit row or column; separator rows and
// points past the page width hit nothing.
TEST_F(CanvasSelection, HitTestOverlapsLinesAndOutsidePoints) {
  DragShape* a = Noted(details_, ShapeKind::Label, "A", 10, 10, 40, 20);     // page 10,114 .. 50,134
  DragShape* b = Noted(details_, ShapeKind::Label, "B", 30, 20, 40, 20);     // corner inside A
  // Page rectangle x 100..200, y 10..90, since the header starts at y 0.
  DragShape* big = Noted(header_, ShapeKind::Frame, "big", 100, 10, 100, 80);
  // Page rectangle x 120..130, y 20..30, inside big.
  DragShape* inner = Noted(header_, ShapeKind::Label, "inner", 120, 20, 10, 10);
  // Added after inner and enclosing it: inner stays the hit inside itself.
  DragShape* cover = Noted(header_, ShapeKind::Frame, "cover", 110, 15, 50, 50);
  DragShape* hline = Noted(footer_, ShapeKind::Line, "h", 10, 10, 100, 1);   // page y 168
  DragShape* vline = Noted(footer_, ShapeKind::Line, "v", 200, 5, 1, 60);    // page x 200
  // (49, 133) lies in both A and B and expects B. y 165 and 171 are 3 units off the horizontal
  // line at 168, just outside 166..170; x 203 is likewise 3 off the vertical line at 200.
  const struct {
    wxPoint p;
    DragShape* hit;
  } cases[] = {
      {{15, 115}, a},      {{35, 128}, b},     {{60, 135}, b},        {{49, 133}, b},
      {{105, 50}, big},    {{125, 25}, inner}, {{150, 50}, cover},    {{115, 18}, cover},
      {{50, 166}, hline},  {{50, 170}, hline}, {{50, 165}, nullptr},  {{50, 171}, nullptr},
      {{198, 180}, vline}, {{202, 180}, vline}, {{203, 180}, nullptr}, {{10, 102}, nullptr},
      {{900, 115}, nullptr},
  };
  for (const auto& c : cases) {
    DragShape* hit = Canvas()->HitTestElement(c.p);
    // On failure, prints the point and the name of what was hit, or none.
    EXPECT_EQ(hit, c.hit) << c.p.x << "," << c.p.y << " got " << (hit ? hit->name : wxString("none"));
  }
}

// The squares are 4 units on a side at the corners and edge middles of the grown rectangle: corner
// squares span x 15..18 and 29..32, y 25..28 and 39..42, so x 19 or 33 falls outside. The
// element's middle, (24, 34), hits no square.
TEST_F(CanvasSelection, HandleSquaresAroundTheCanvasRectangle) {
  DragShape* box = Noted(header_, ShapeKind::Label, "box", 20, 30, 10, 10);
  // Canvas rectangle (19, 29, 10, 10) grown by 4: L 15, T 25, W 18, H 18.
  const struct {
    wxPoint p;
    int handle;
  } cases[] = {
      {{15, 25}, ResizeHandle::TopLeft},     {{18, 28}, ResizeHandle::TopLeft},
      {{19, 28}, ResizeHandle::None},        {{22, 25}, ResizeHandle::Top},
      {{29, 25}, ResizeHandle::TopRight},    {{32, 33}, ResizeHandle::Right},
      {{29, 39}, ResizeHandle::BottomRight}, {{32, 42}, ResizeHandle::BottomRight},
      {{33, 42}, ResizeHandle::None},        {{22, 40}, ResizeHandle::Bottom},
      {{15, 40}, ResizeHandle::BottomLeft},  {{16, 34}, ResizeHandle::Left},
      {{24, 34}, ResizeHandle::None},
  };
  for (const auto& c : cases) EXPECT_EQ(HitTestHandle(box, c.p), c.handle) << c.p.x << "," << c.p.y;
  // A null element has no handles and gives 0, the value the cursor table maps to an arrow.
  EXPECT_EQ(HitTestHandle(nullptr, {15, 25}), 0);
  // A line at the box's place: (16, 27), inside the box's top-left square, finds no resize handle
  // on it.
  DragShape* line = Noted(header_, ShapeKind::Line, "line", 20, 30, 10, 1);
  EXPECT_EQ(HitTestHandle(line, {16, 27}), 0);
  // Built with a null section and listed in none, so although its geometry matches the box, no
  // handle is found.
  DragShape loose(ShapeKind::Label, "loose", "", nullptr);
  loose.x = 20;
  loose.y = 30;
  loose.width = loose.height = 10;
  EXPECT_EQ(HitTestHandle(&loose, {15, 25}), 0);

  // Handles 1..8 pair opposite corners and opposite edges: 1 and 5 share the NW-SE cursor, 3 and 7
  // the NE-SW one, 2 and 6 vertical sizing, 4 and 8 horizontal. Each maps to its own drag mode; 0
  // and the out-of-range 9 give an arrow and mode 0.
  const struct {
    int handle;
    wxStockCursor cursor;
    int mode;
  } columns[] = {
      {1, wxCURSOR_SIZENWSE, 8}, {2, wxCURSOR_SIZENS, 3},   {3, wxCURSOR_SIZENESW, 9},
      {4, wxCURSOR_SIZEWE, 5},   {5, wxCURSOR_SIZENWSE, 11}, {6, wxCURSOR_SIZENS, 4},
      {7, wxCURSOR_SIZENESW, 10}, {8, wxCURSOR_SIZEWE, 6},   {0, wxCURSOR_ARROW, 0},
      {9, wxCURSOR_ARROW, 0},
  };
  for (const auto& c : columns) {
    EXPECT_EQ(CursorForHandle(c.handle), c.cursor) << c.handle;
    EXPECT_EQ(DragModeForHandle(c.handle), c.mode) << c.handle;
  }
}

// Each zoom is anchored at (0, 0), and SelectOnly makes box the sole selection so its handles are
// the ones tested; the press must start ResizeBottomRight at all three zooms.
TEST_F(CanvasSelection, HandlesFollowTheZoomThroughWindowPoints) {
  DragShape* box = Noted(header_, ShapeKind::Label, "box", 20, 30, 10, 10);
  for (double zoom : {1.0, 2.0, 0.5}) {
    Canvas()->SetZoom(zoom, wxPoint(0, 0));
    Canvas()->SelectOnly(box);
    // The bottom right handle square's middle, pressed through a window point.
    Press({30, 40});
    EXPECT_EQ(Canvas()->dragMode, CanvasDragMode::ResizeBottomRight) << zoom;
    // Ends the press so the next zoom starts with no drag under way.
    ReleaseAt({30, 40});
  }
}

TEST_F(CanvasSelection, LineHandlesAndTheirCursors) {
  DragShape* h = Noted(header_, ShapeKind::Line, "h", 10, 10, 100, 1);  // page (10,10)
  DragShape* v = Noted(header_, ShapeKind::Line, "v", 200, 10, 1, 60);
  DragShape* box = Noted(header_, ShapeKind::Line, "box", 300, 10, 40, 30);
  const struct {
    DragShape* line;
    wxPoint p;
    int handle;
    wxStockCursor cursor;
  } cases[] = {
      {h, {9, 7}, LineHandle::FirstEnd, wxCURSOR_SIZEWE},    {h, {15, 13}, LineHandle::FirstEnd, wxCURSOR_SIZEWE},
      {h, {16, 10}, LineHandle::None, wxCURSOR_ARROW},       {h, {58, 8}, LineHandle::Middle, wxCURSOR_SIZING},
      {h, {57, 8}, LineHandle::None, wxCURSOR_ARROW},        {h, {110, 13}, LineHandle::SecondEnd, wxCURSOR_SIZEWE},
      {v, {198, 10}, LineHandle::FirstEnd, wxCURSOR_SIZENS}, {v, {199, 41}, LineHandle::Middle, wxCURSOR_SIZING},
      {v, {201, 69}, LineHandle::SecondEnd, wxCURSOR_SIZENS}, {v, {201, 30}, LineHandle::None, wxCURSOR_ARROW},
      {box, {320, 12}, LineHandle::None, wxCURSOR_SIZENS},   {box, {320, 37}, LineHandle::None, wxCURSOR_SIZENS},
      {box, {302, 25}, LineHandle::None, wxCURSOR_SIZEWE},   {box, {338, 25}, LineHandle::None, wxCURSOR_SIZEWE},
      {box, {320, 25}, LineHandle::None, wxCURSOR_ARROW},
  };
  // The handle and the cursor are checked at the same point, so the two stay in step.
  for (const auto& c : cases) {
    EXPECT_EQ(HitTestLineHandle(c.line, c.p), c.handle) << c.line->name << " " << c.p.x << "," << c.p.y;
    EXPECT_EQ(LineHandleCursor(c.line, c.p), c.cursor) << c.line->name << " " << c.p.x << "," << c.p.y;
  }
}

TEST_F(CanvasSelection, CaptionsAndClamping) {
  // Kinds 0 and 11 both expect Object; 1..10 each have their own caption.
  const char* kinds[] = {"Object", "Text", "Frame", "Line", "Field", "Variable",
                         "Param",  "Sum",  "Image", "Subreport", "Chart", "Object"};
  for (int kind = 0; kind <= 11; ++kind) EXPECT_EQ(ElementKindCaption(kind), kinds[kind]) << kind;

  // A data field is captioned table.field, and by the field alone once the table is empty.
  DragShape field(ShapeKind::DataField, "f1", "", details_);
  field.table = "orders";
  field.tableField = "total";
  EXPECT_EQ(ElementCaptionName(&field), "orders.total");
  field.table.clear();
  EXPECT_EQ(ElementCaptionName(&field), "total");
  // A label with no name falls back to its text, given as the third constructor argument; once
  // named, the name wins.
  DragShape label(ShapeKind::Label, "", "Total:", details_);
  EXPECT_EQ(ElementCaptionName(&label), "Total:");
  label.name = "sum label";
  EXPECT_EQ(ElementCaptionName(&label), "sum label");
  // A null element gives an empty caption.
  EXPECT_EQ(ElementCaptionName(nullptr), "");

  // Worked cases against details (800 by 50): (-5, -5) moves to 0, 0; (795, 45) moves to 800 - 10
  // and 50 - 10; a 900 by 90 shape, too big either way, lands at 0, 0; a shape already inside
  // stays.
  const struct {
    int x, y, w, h, ex, ey;
  } clamps[] = {
      {-5, -5, 10, 10, 0, 0}, {795, 45, 10, 10, 790, 40}, {10, 10, 900, 90, 0, 0}, {30, 20, 10, 10, 30, 20},
  };
  for (const auto& c : clamps) {
    DragShape shape(ShapeKind::Label, "c", "", details_);  // details is 50 high, the page 800 wide
    shape.x = c.x;
    shape.y = c.y;
    shape.width = c.w;
    shape.height = c.h;
    // The width limit comes from the canvas page, the height limit from the shape's own section.
    ClampShapeToSection(&shape, Canvas()->pageSize.x);
    EXPECT_EQ(shape.x, c.ex);
    EXPECT_EQ(shape.y, c.ey);
  }
}

// SelectOnly(a), then toggling c and b, gives a, c, b with focus on the last added. Toggling b off
// moves focus to c, now last in the list; toggling off the only element leaves no focus; toggling
// null changes nothing.
TEST_F(CanvasSelection, ToggleMovesTheFocusToTheLastSelected) {
  DragShape* a = Noted(header_, ShapeKind::Label, "a", 0, 0, 10, 10);
  DragShape* b = Noted(header_, ShapeKind::Label, "b", 20, 0, 10, 10);
  DragShape* c = Noted(header_, ShapeKind::Label, "c", 40, 0, 10, 10);
  Canvas()->SelectOnly(a);
  Canvas()->ToggleSelection(c);
  Canvas()->ToggleSelection(b);
  EXPECT_EQ(Canvas()->focusedShape, b);
  Canvas()->ToggleSelection(b);
  EXPECT_EQ(Canvas()->selection, (std::vector<DragShape*>{a, c}));
  EXPECT_EQ(Canvas()->focusedShape, c);
  Canvas()->SelectOnly(a);
  Canvas()->ToggleSelection(a);
  EXPECT_TRUE(Canvas()->selection.empty());
  EXPECT_EQ(Canvas()->focusedShape, nullptr);
  Canvas()->ToggleSelection(nullptr);
  EXPECT_TRUE(Canvas()->selection.empty());

  Canvas()->selection = {a, b};
  Canvas()->focusedShape = nullptr;
  // With no focus, the last selected element, b, becomes the focus.
  Canvas()->EnsureFocusSelected();
  EXPECT_EQ(Canvas()->focusedShape, b);
  Canvas()->focusedShape = c;
  // A focus outside the selection is appended to it rather than dropped.
  Canvas()->EnsureFocusSelected();
  EXPECT_EQ(Canvas()->selection, (std::vector<DragShape*>{a, b, c}));
  Canvas()->multiMove = true;
  // With multiMove set, the bounds enclose a, b and c (page x 0..50, y 0..10) shifted one unit up
  // and left, like the canvas rectangle in the handle test.
  Canvas()->UpdateSelectionBounds();
  EXPECT_EQ(Canvas()->selectionBounds, wxRect(-1, -1, 50, 10));
  Canvas()->multiMove = false;
  // Without multiMove the bounds reset to an empty rectangle.
  Canvas()->UpdateSelectionBounds();
  EXPECT_EQ(Canvas()->selectionBounds, wxRect());
}

// a covers page 10..30 both ways and b 50..70 by 114..134. The band (5, 5)-(60, 120) overlaps both
// from either corner; a zero-sized band at (29, 29) is still inside a; (30, 30)-(40, 40) only
// touches a's corner and catches nothing; far, at x 500 in the footer, is never reached.
TEST_F(CanvasSelection, RubberBandInEitherDirectionAndOfZeroSize) {
  DragShape* a = Noted(header_, ShapeKind::Label, "a", 10, 10, 20, 20);
  DragShape* b = Noted(details_, ShapeKind::Label, "b", 50, 10, 20, 20);  // page y 114..134
  Noted(footer_, ShapeKind::Label, "far", 500, 10, 20, 20);
  const struct {
    wxPoint start, end;
    std::vector<DragShape*> selected;
  } cases[] = {
      {{5, 5}, {60, 120}, {a, b}},
      {{60, 120}, {5, 5}, {a, b}},
      {{29, 29}, {29, 29}, {a}},  // a band of one unit still overlaps
      {{30, 30}, {40, 40}, {}},   // touching the corner is no area
  };
  for (const auto& c : cases) {
    Canvas()->ClearSelection();
    // The band state is set directly, not through mouse events, with additive off.
    Canvas()->rubberBandAdditive = false;
    Canvas()->rubberBandActive = true;
    Canvas()->rubberBandStart = c.start;
    Canvas()->rubberBandEnd = c.end;
    Canvas()->FinishRubberBand();
    EXPECT_EQ(Canvas()->selection, c.selected) << c.start.x << "," << c.start.y;
    // Focus goes to the last element selected, or to none.
    EXPECT_EQ(Canvas()->focusedShape, c.selected.empty() ? nullptr : c.selected.back());
    EXPECT_FALSE(Canvas()->rubberBandActive);
  }
}

// Only five[2], the focused one, leaves details; five[0] and five[4] stay though selected. The
// single undo entry owns the removed element, so nothing is freed, and undo puts it back at index
// 2.
TEST_F(CanvasSelection, DeleteTakesOnlyTheFocusedElementIntoTheHistory) {
  std::vector<DragShape*> five;
  for (int i = 0; i < 5; ++i) five.push_back(Noted(details_, ShapeKind::Label, wxString::Format("e%d", i), i * 20, 5, 10, 10));
  Canvas()->selection = {five[0], five[2], five[4]};
  Canvas()->focusedShape = five[2];
  Canvas()->hoverShape = five[2];
  const int modified = host_.modifiedCount;
  ASSERT_TRUE(Canvas()->DeleteSelected());
  EXPECT_EQ(details_->shapes, (std::vector<DragShape*>{five[0], five[1], five[3], five[4]}));
  EXPECT_TRUE(Canvas()->selection.empty());
  EXPECT_EQ(Canvas()->focusedShape, nullptr);
  EXPECT_EQ(Canvas()->hoverShape, nullptr);
  EXPECT_TRUE(deleted_.empty());  // kept alive by the history
  EXPECT_EQ(host_.modifiedCount, modified + 1);
  ASSERT_EQ(Canvas()->undoStack.size(), 1u);
  EXPECT_TRUE(Canvas()->undoStack[0].ownsShapes);

  ASSERT_TRUE(Canvas()->Undo());
  EXPECT_EQ(details_->shapes, five);  // back as the third
  ASSERT_TRUE(Canvas()->Redo());
  EXPECT_EQ(details_->shapes, (std::vector<DragShape*>{five[0], five[1], five[3], five[4]}));
  EXPECT_TRUE(Canvas()->selection.empty());

  // With nothing focused, DeleteSelected returns false, yet the Delete menu command still shows
  // the report properties.
  EXPECT_FALSE(Canvas()->DeleteSelected());  // nothing focused
  const int shown = host_.reportShown;
  wxCommandEvent command(wxEVT_MENU, kCanvasDeleteCommand);
  Canvas()->ProcessWindowEvent(command);
  EXPECT_EQ(host_.reportShown, shown + 1);  // the report page either way
}

// Two SubReport elements name one subreport. Deleting the first frees it at once and drops the
// undo entry naming it, leaving the label's move; the subreport stays listed while the second
// still names it. Deleting the second moves it to detachedSubreports; undoStack stays empty
// because the label's move is already undone and the deletion adds no entry.
TEST_F(CanvasSelection, DeletingSubreportElementsForgetsTheirHistory) {
  auto* sub = new Quorvel("Orders");
  sub->isSubreport = true;
  report_->subReports.push_back(sub);
  DragShape* first = Noted(details_, ShapeKind::SubReport, "Orders", 10, 10, 50, 20);
  DragShape* second = Noted(footer_, ShapeKind::SubReport, "Orders", 10, 10, 50, 20);
  DragShape* label = Noted(header_, ShapeKind::Label, "label", 10, 10, 50, 20);
  // A move of the first subreport element and of the label, then a move of the label.
  Canvas()->SelectOnly(first);
  // Begin and End bracket the move so it becomes one undo entry.
  Canvas()->BeginGeometryChange();
  first->x += 5;
  Canvas()->EndGeometryChange();
  Canvas()->SelectOnly(label);
  Canvas()->BeginGeometryChange();
  label->x += 5;
  Canvas()->EndGeometryChange();
  ASSERT_EQ(Canvas()->undoStack.size(), 2u);

  Canvas()->SelectOnly(first);
  Canvas()->activeShape = first;
  ASSERT_TRUE(Canvas()->DeleteSelected());
  EXPECT_EQ(deleted_, (std::multiset<wxString>{"Orders"}));
  EXPECT_EQ(Canvas()->activeShape, nullptr);
  EXPECT_EQ(report_->subReports, (std::vector<Quorvel*>{sub}));  // still named by the second
  ASSERT_EQ(Canvas()->undoStack.size(), 1u);
  ASSERT_TRUE(Canvas()->Undo());  // the label's move, not the deleted element's
  EXPECT_EQ(label->x, 10);
  EXPECT_FALSE(Canvas()->Undo());

  Canvas()->SelectOnly(second);
  ASSERT_TRUE(Canvas()->DeleteSelected());
  EXPECT_TRUE(report_->subReports.empty());
  EXPECT_EQ(report_->detachedSubreports, (std::vector<Quorvel*>{sub}));
  EXPECT_TRUE(Canvas()->undoStack.empty());
  EXPECT_TRUE(footer_->shapes.empty());
}

}  // namespace
}  // namespace canvastest
