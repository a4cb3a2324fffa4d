// Copy format and Paste format: the fields carried, the elements changed,
// and that no undo entry is made.
#include <gtest/gtest.h>

#include "canvas/canvas_commands.h"
#include "canvas/canvas_format_painter.h"
#include "editing_fixture.h"

namespace canvastest {
namespace {

// Adds a ready-made source label and a helper that sends commands the way the menu does.
class CanvasFormatPainter : public EditingTest {
 protected:
  // A 100 x 20 label with red text and a full format of its own.
  DragShape* Source() {
    // Every format field gets a value that differs from a fresh element's, so each field carried
    // to a target can be checked one by one.
    DragShape* label = Noted(header_, ShapeKind::Label, "source", 10, 10, 100, 20);
    label->value = "Source text";
    label->textColor = *wxRED;
    label->borderColor = wxColour(0, 128, 0);
    label->backgroundColor = wxColour(250, 240, 200);
    label->font = wxFont(15, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
    label->alignment = wxALIGN_CENTER_HORIZONTAL | wxALIGN_BOTTOM;
    label->barcode = BarcodeType::Ean13;
    label->borderWidth = 4;
    label->dateFormat = "dd.MM.yyyy";  // not a format field
    return label;
  }

  // Routing the id through window event processing exercises the CopyFormat and PasteFormat
  // bindings, not just the methods.
  void Command(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(Canvas());
    Canvas()->ProcessWindowEvent(event);
  }
};

// The format carries the source's size, 100 x 20, but not its kind, name, text, table, position or
// section, and dateFormat stays empty.
TEST_F(CanvasFormatPainter, FrameTakesTheLabelsFormatAndKeepsItsKindTextAndPlace) {
  DragShape* source = Source();
  DragShape* frame = Noted(details_, ShapeKind::Frame, "frame", 30, 5, 50, 50);
  frame->value = "ramka";
  frame->table = "orders";
  Canvas()->SelectOnly(source);
  Command(CanvasCommandId::CopyFormat);
  ASSERT_TRUE(Canvas()->HasFormatShape());
  Canvas()->SelectOnly(frame);
  // The count is taken just before the paste, so only the paste can raise it.
  const int modified = host_.modifiedCount;
  Command(CanvasCommandId::PasteFormat);

  EXPECT_EQ(wxSize(frame->width, frame->height), wxSize(100, 20));
  EXPECT_EQ(frame->textColor, *wxRED);
  EXPECT_EQ(frame->borderColor, source->borderColor);
  EXPECT_EQ(frame->backgroundColor, source->backgroundColor);
  EXPECT_EQ(frame->font, source->font);
  EXPECT_EQ(frame->alignment, source->alignment);
  EXPECT_EQ(frame->barcode, BarcodeType::Ean13);
  EXPECT_EQ(frame->borderWidth, 4);
  EXPECT_EQ(frame->kind, ShapeKind::Frame);
  EXPECT_EQ(frame->name, "frame");
  EXPECT_EQ(frame->value, "ramka");
  EXPECT_EQ(frame->table, "orders");
  EXPECT_EQ(frame->dateFormat, "");
  EXPECT_EQ(wxPoint(frame->x, frame->y), wxPoint(30, 5));
  EXPECT_EQ(frame->section, details_);
  EXPECT_GT(host_.modifiedCount, modified);
  EXPECT_TRUE(Canvas()->HasFormatShape());  // paints again and again
}

// CopyFormat takes a snapshot: later changes to the source's font, colour and width must not reach
// a target painted afterwards.
TEST_F(CanvasFormatPainter, TheCopiedFormatIsNotChangedByLaterEditsOfItsSource) {
  DragShape* source = Source();
  DragShape* target = Noted(details_, ShapeKind::Label, "target", 0, 0, 10, 10);
  Canvas()->SelectOnly(source);
  Canvas()->CopyFormat();
  source->font.SetPointSize(30);
  source->textColor = *wxBLUE;
  source->width = 7;
  Canvas()->SelectOnly(target);
  Canvas()->PasteFormat();
  EXPECT_EQ(target->font.GetPointSize(), 15);
  EXPECT_EQ(target->textColor, *wxRED);
  EXPECT_EQ(target->width, 100);
  // The reverse also holds: resizing the target's font leaves the source at 30, so the pasted font
  // is the target's own.
  target->font.SetPointSize(8);
  EXPECT_EQ(source->font.GetPointSize(), 30);
}

// The 700 x 90 frame's size is pasted onto a 10 x 5 label at x 200 without being cut to fit.
TEST_F(CanvasFormatPainter, PastedSizeIsNotClampedAndMakesNoUndoEntry) {
  DragShape* big = Noted(header_, ShapeKind::Frame, "big", 0, 0, 700, 90);
  DragShape* small = Noted(details_, ShapeKind::Label, "small", 200, 40, 10, 5);
  Canvas()->SelectOnly(small);
  // The nudge moves small from x 200 to 199 and is the only undo entry before the paste.
  Key(WXK_LEFT);  // one Geometry entry
  ASSERT_EQ(Canvas()->undoStack.size(), 1u);
  Canvas()->SelectOnly(big);
  Canvas()->CopyFormat();
  Canvas()->SelectOnly(small);
  Canvas()->PasteFormat();
  // Position keeps the nudged 199, 40; only the size comes from big.
  EXPECT_EQ(wxRect(small->x, small->y, small->width, small->height), wxRect(199, 40, 700, 90));
  EXPECT_EQ(Canvas()->undoStack.size(), 1u);
  // Undo takes back the nudge before it; the painted size is not an entry.
  ASSERT_TRUE(Canvas()->Undo());
  EXPECT_EQ(small->x, 200);
  // A second Undo fails because the paste pushed nothing.
  EXPECT_FALSE(Canvas()->Undo());
}

// A paste with nothing copied and a copy with nothing focused must change neither the elements,
// the copied format nor the modified count.
TEST_F(CanvasFormatPainter, WithoutACopiedFormatOrATargetNothingChanges) {
  DragShape* a = Noted(details_, ShapeKind::Label, "a", 0, 0, 10, 10);
  const std::vector<ShapeState> before = State();
  const int modified = host_.modifiedCount;
  Canvas()->SelectOnly(a);
  Canvas()->PasteFormat();  // nothing copied yet
  Canvas()->ClearSelection();
  Canvas()->CopyFormat();  // nothing focused
  EXPECT_FALSE(Canvas()->HasFormatShape());
  EXPECT_EQ(State(), before);
  EXPECT_EQ(host_.modifiedCount, modified);

  // ApplyShapeFormat must do nothing when either side is null or when an element is painted onto
  // itself.
  ApplyShapeFormat(nullptr, a);
  ApplyShapeFormat(a, nullptr);
  ApplyShapeFormat(a, a);
  EXPECT_EQ(State(), before);
}

// Which elements Paste format reaches for a selection of three elements.
struct TargetCase {
  const char* name;
  // Which of a, b, c are selected, in selection order.
  std::vector<int> selected;  // indices of a, b, c
  int focused;                // -1 for none
  // The elements expected from FormatPasteTargets, in order.
  std::vector<int> changed;
};

// The focused element is always a target, and the rest of the selection joins only when the focus
// is in it; with no focus, nothing changes.
const TargetCase kTargetCases[] = {
    {"NothingSelectedNoFocus", {}, -1, {}},
    {"FocusAlone", {0}, 0, {0}},
    {"FocusOutsideASingleSelection", {1}, 0, {0}},
    {"AllSelectedWithTheFocusAmongThem", {0, 1, 2}, 2, {0, 1, 2}},
    {"TwoSelectedFocusElsewhere", {0, 1}, 2, {2}},
    {"TwoSelectedNoFocus", {0, 1}, -1, {}},
};

class FormatPasteTargetsTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(FormatPasteTargetsTest, ReachesTheRightElements) {
  const TargetCase& c = GetParam();
  // Elements without a section, made on the stack, let FormatPasteTargets be tested without a
  // canvas.
  DragShape a(ShapeKind::Label, "a", "", nullptr), b(ShapeKind::Label, "b", "", nullptr),
      cc(ShapeKind::Label, "c", "", nullptr);
  DragShape* all[] = {&a, &b, &cc};
  std::vector<DragShape*> selection;
  for (int i : c.selected) selection.push_back(all[i]);
  std::vector<DragShape*> expected;
  for (int i : c.changed) expected.push_back(all[i]);
  // Vectors compare element by element, so the order of the targets is checked too.
  EXPECT_EQ(FormatPasteTargets(selection, c.focused >= 0 ? all[c.focused] : nullptr), expected);
}

// Each case is named by its name field, so a failing case shows up as, for example,
// ReachesTheRightElements/TwoSelectedNoFocus.
INSTANTIATE_TEST_SUITE_P(Selections, FormatPasteTargetsTest, ::testing::ValuesIn(kTargetCases),
                         [](const ::testing::TestParamInfo<TargetCase>& info) { return info.param.name; });

TEST_F(CanvasFormatPainter, SelectionWithTheFocusAmongItTakesTheFormatTogether) {
  DragShape* source = Source();
  DragShape* a = Noted(details_, ShapeKind::Label, "a", 0, 0, 10, 10);
  // b is a line in the footer, so the format crosses element kinds and bands; its 10 x 1 size
  // becomes 100 x 20.
  DragShape* b = Noted(footer_, ShapeKind::Line, "b", 0, 0, 10, 1);
  Canvas()->SelectOnly(source);
  Canvas()->CopyFormat();
  Canvas()->selection = {a, b};
  Canvas()->focusedShape = b;
  Canvas()->PasteFormat();
  for (const DragShape* s : {a, b}) {
    EXPECT_EQ(wxSize(s->width, s->height), wxSize(100, 20)) << s->name;
    EXPECT_EQ(s->textColor, *wxRED) << s->name;
  }
}

}  // namespace
}  // namespace canvastest
