// The canvas context menu: its entries and enabled states for each kind of
// target, the selection a right click leaves, and the paste point it sets.
// The right clicks go through the canvas's mouse handler; a stand-in pops
// the menu up, since a real popup waits for a person.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "canvas/canvas_context_menu.h"
#include "editing_fixture.h"
#include "support/real_popup.h"

namespace canvastest {
namespace {

// One line per entry: "---" for a separator, else the label with the
// submenu's label in front ("Move/Forward") and the id.
struct MenuLine {
  std::string label;
  int id = wxID_NONE;
  bool enabled = false;
  bool hasIcon = false;
};

// Walks the menu's items in order and recurses into each submenu right after the entry that owns
// it, so "Move" is followed by "Move/Forward" and "Move/To Front". Labels keep their '&'
// mnemonics. A separator records wxID_SEPARATOR, is never enabled and gets no icon.
void Describe(const wxMenu& menu, const std::string& prefix, std::vector<MenuLine>& out) {
  for (const wxMenuItem* item : menu.GetMenuItems()) {
    if (item->IsSeparator()) {
      out.push_back({prefix + "---", wxID_SEPARATOR, false, false});
      continue;
    }
    const std::string label = prefix + item->GetItemLabel().utf8_string();
    out.push_back({label, item->GetId(), item->IsEnabled(), item->GetBitmap().IsOk()});
    if (item->GetSubMenu()) Describe(*item->GetSubMenu(), label + "/", out);
  }
}

// Flattens the whole menu tree into one list, top level first, in the order the popup shows it.
std::vector<MenuLine> Describe(const wxMenu& menu) {
  std::vector<MenuLine> out;
  Describe(menu, "", out);
  return out;
}

std::vector<std::string> Labels(const std::vector<MenuLine>& lines) {
  std::vector<std::string> labels;
  for (const MenuLine& line : lines) labels.push_back(line.label);
  return labels;
}

// Returns the first line with that exact label, or null. The pointer points into the vector, so it
// holds only while that vector is unchanged.
const MenuLine* Find(const std::vector<MenuLine>& lines, const std::string& label) {
  for (const MenuLine& line : lines) {
    if (line.label == label) return &line;
  }
  return nullptr;
}

// The Align submenu's entries in the order they are shown. WholeMenuForASubreportElement adds
// separators before "Align &top", "Same &width" and "Distribute horizontally".
const char* const kAlignLabels[] = {"Align &left",         "Center &horizontally", "Align &right",
                                    "Align &top",          "Center &vertically",   "Align &bottom",
                                    "Same &width",         "Same h&eight",         "Same si&ze",
                                    "Distribute horizontally", "Distribute vertically"};

class CanvasContextMenu : public EditingTest {
 protected:
  void SetUp() override {
    EditingTest::SetUp();
    // Stands in for the popup. It counts popups, keeps a snapshot of the menu and, when a choice
    // is set, sends that id to the canvas as a wxEVT_MENU while the menu still exists. This
    // matches a real popup, which dispatches its command before returning.
    SetContextMenuPopupForTesting([this](MyCanvas& canvas, wxMenu& menu) {
      ++popups_;
      shown_ = Describe(menu);
      if (!choice_) return;
      // What the toolkit sends for a chosen entry.
      wxCommandEvent event(wxEVT_MENU, *choice_);
      event.SetEventObject(&menu);
      canvas.ProcessWindowEvent(event);
    });
  }
  void TearDown() override {
    SetContextMenuPopupForTesting(nullptr);
    EditingTest::TearDown();
  }

  // A press and a release at one page point open the menu. choice_ is cleared afterwards, so a
  // later click with no choice closes the menu without running a command.
  void RightClick(const wxPoint& page, std::optional<int> choice = std::nullopt) {
    choice_ = choice;
    Mouse(wxEVT_RIGHT_DOWN, page);
    Mouse(wxEVT_RIGHT_UP, page);
    choice_.reset();
  }

  // A label missing from the last menu fails the test and counts as disabled.
  bool Enabled(const std::string& label) const {
    const MenuLine* line = Find(shown_, label);
    EXPECT_NE(line, nullptr) << label;
    return line && line->enabled;
  }

  // The copy acts on the selection, so the shape is made the only selected one first. The ASSERT
  // returns only from this helper, not from the test.
  void FillClipboard(DragShape* shape) {
    Canvas()->SelectOnly(shape);
    wxCommandEvent unused;
    Canvas()->CopySelected(unused);
    ASSERT_NE(Canvas()->clipboardShape, nullptr);
  }

  int popups_ = 0;
  std::vector<MenuLine> shown_;
  std::optional<int> choice_;
};

// The Details band starts at page y 104, so the subreport spans page y 114 to 144 and the click at
// (50, 120) lands on it.
TEST_F(CanvasContextMenu, WholeMenuForASubreportElement) {
  DragShape* sub = Noted(details_, ShapeKind::SubReport, "Orders", 10, 10, 100, 30);
  Noted(details_, ShapeKind::Label, "after", 300, 10, 40, 10);
  RightClick({50, 120});
  ASSERT_EQ(popups_, 1);
  std::vector<std::string> expected = {"Subreport: Orders", "---", "&Edit subreport", "---",
                                       "Move",              "Move/Forward", "Move/To Front", "---",
                                       "Cu&t",              "&Copy", "&Paste", "&Delete", "---",
                                       "Copy &format",      "Paste f&ormat", "---", "&Align"};
  // Builds the Align part: 11 entries plus 3 separators, each separator placed before its group's
  // first entry.
  const char* const separatorsBefore[] = {"Align &top", "Same &width", "Distribute horizontally"};
  for (const char* label : kAlignLabels) {
    for (const char* before : separatorsBefore) {
      if (std::string(label) == before) expected.push_back("&Align/---");
    }
    expected.push_back(std::string("&Align/") + label);
  }
  EXPECT_EQ(Labels(shown_), expected);

  // Every command entry, its submenu entries included, has an id from 100 to 119.
  const std::map<std::string, int> ids = {
      {"&Edit subreport", 104}, {"Move/Forward", 107}, {"Move/To Front", 108}, {"Cu&t", 105},
      {"&Copy", 100},           {"&Paste", 101},       {"&Delete", 102},       {"Copy &format", 103},
      {"Paste f&ormat", 106},   {"&Align/Align &left", 109}, {"&Align/Align &right", 110},
      {"&Align/Center &horizontally", 111}, {"&Align/Align &top", 112}, {"&Align/Align &bottom", 113},
      {"&Align/Center &vertically", 114}, {"&Align/Same &width", 115}, {"&Align/Same h&eight", 116},
      {"&Align/Same si&ze", 117}, {"&Align/Distribute horizontally", 118},
      {"&Align/Distribute vertically", 119}};
  for (const auto& [label, id] : ids) {
    const MenuLine* line = Find(shown_, label);
    ASSERT_NE(line, nullptr) << label;
    EXPECT_EQ(line->id, id) << label;
  }
  // The caption is a disabled entry with an id of no command.
  const MenuLine& caption = shown_.front();
  EXPECT_FALSE(caption.enabled);
  // The caption's id must not fall in the command range, so choosing it could run no command.
  EXPECT_TRUE(caption.id < 100 || caption.id > 119) << caption.id;
  for (const char* label : {"Move/Forward", "Move/To Front", "Cu&t", "&Copy", "&Paste", "&Delete", "Copy &format",
                            "Paste f&ormat"}) {
    EXPECT_TRUE(Find(shown_, label)->hasIcon) << label;
  }
  // Right-clicking a subreport reports it to the host as the shown subreport and clears the shown
  // shape.
  EXPECT_EQ(host_.shownSubreport, sub);
  EXPECT_EQ(host_.shownShape, nullptr);
}

// What a right click offers, by target.
struct TargetCase {
  // Names a case. The test uses the name to choose the click point.
  const char* name;
  const char* caption;  // "" for none
  bool forward;         // Forward and To Front
  bool elementEntries;  // Cut, Copy, Delete, Copy format
  bool alignLeft;
  bool alignTop;
};

// Runs each TargetCase on the same four elements, clicking a different point each time.
class ContextMenuTargets : public CanvasContextMenu, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(ContextMenuTargets, CaptionAndEnabledEntries) {
  const TargetCase& c = GetParam();
  const std::string name = c.name;
  DragShape* field = Noted(details_, ShapeKind::DataField, "totalField", 10, 10, 60, 12);  // page (10, 114)
  field->table = "orders";
  field->tableField = "total";
  Noted(details_, ShapeKind::Label, "", 100, 10, 40, 12);                                  // page (100, 114)
  DragShape* head = Noted(header_, ShapeKind::Label, "head", 10, 10, 40, 12);               // page (10, 10)
  DragShape* last = Noted(details_, ShapeKind::Frame, "last", 200, 10, 40, 12);            // page (200, 114)
  wxPoint at;
  // Each point lies inside its target. For example, (20, 118) is inside the bound field, which
  // spans page x 10 to 70 and y 114 to 126.
  if (name == "empty page") {
    at = {500, 50};
  } else if (name == "bound field") {
    at = {20, 118};
  } else if (name == "label without name or text") {
    at = {110, 118};
  } else if (name == "last of its section") {
    at = {210, 118};
  } else if (name == "two sections selected") {
    // One element is selected in the header and one in Details, with the clicked one focused.
    // Left-edge alignment is enabled but top alignment is not.
    Canvas()->selection = {head, last};
    Canvas()->focusedShape = last;
    at = {210, 118};
  }
  RightClick(at);
  ASSERT_EQ(popups_, 1);
  ASSERT_FALSE(shown_.empty());
  // When there is a caption, it is followed by a separator and then "Move", so for these targets
  // there is no Edit subreport entry between them.
  if (*c.caption) {
    EXPECT_EQ(shown_[0].label, c.caption);
    EXPECT_FALSE(shown_[0].enabled);
    EXPECT_EQ(shown_[1].label, "---");
    EXPECT_EQ(shown_[2].label, "Move") << "no Edit subreport entry";
  } else {
    EXPECT_EQ(shown_[0].label, "Move");
  }
  EXPECT_EQ(Enabled("Move/Forward"), c.forward);
  EXPECT_EQ(Enabled("Move/To Front"), c.forward);
  for (const char* label : {"Cu&t", "&Copy", "&Delete", "Copy &format"}) EXPECT_EQ(Enabled(label), c.elementEntries) << label;
  // Nothing has been copied in this test, so both paste entries stay disabled.
  EXPECT_FALSE(Enabled("&Paste")) << "the clipboard is empty";
  EXPECT_FALSE(Enabled("Paste f&ormat"));
  EXPECT_EQ(Enabled("&Align/Align &left"), c.alignLeft);
  for (const char* label : {"Align &right", "Center &horizontally", "Same &width", "Same h&eight", "Same si&ze"})
    EXPECT_EQ(Enabled(std::string("&Align/") + label), c.alignLeft) << label;
  for (const char* label : {"Align &top", "Align &bottom", "Center &vertically"})
    EXPECT_EQ(Enabled(std::string("&Align/") + label), c.alignTop) << label;
  // Two selected elements never distribute.
  EXPECT_FALSE(Enabled("&Align/Distribute horizontally"));
  EXPECT_FALSE(Enabled("&Align/Distribute vertically"));
}

// gtest test names may not contain spaces, so the generator turns "empty page" into "empty_page".
INSTANTIATE_TEST_SUITE_P(
    Targets, ContextMenuTargets,
    ::testing::Values(TargetCase{"empty page", "", false, false, false, false},
                      TargetCase{"bound field", "Field: orders.total", true, true, false, false},
                      TargetCase{"label without name or text", "Text", true, true, false, false},
                      TargetCase{"last of its section", "Frame: last", false, true, false, false},
                      TargetCase{"two sections selected", "Frame: last", false, true, true, false}),
    [](const ::testing::TestParamInfo<TargetCase>& info) {
      std::string name = info.param.name;
      for (char& ch : name) {
        if (ch == ' ') ch = '_';
      }
      return name;
    });

// With three selected and nothing under the point, the selection survives. Every Align entry is
// enabled, including the two Distribute entries, which the two-element case leaves disabled. Copy
// needs an element under the click.
TEST_F(CanvasContextMenu, AlignmentEntriesFollowTheSelectionOnAnEmptyPoint) {
  DragShape* a = Noted(details_, ShapeKind::Label, "a", 10, 10, 40, 12);
  DragShape* b = Noted(details_, ShapeKind::Label, "b", 100, 20, 40, 12);
  DragShape* c = Noted(details_, ShapeKind::Label, "c", 200, 30, 40, 12);
  Canvas()->selection = {a, b, c};
  Canvas()->focusedShape = c;
  RightClick({500, 50});
  EXPECT_EQ(Canvas()->selection, (std::vector<DragShape*>{a, b, c})) << "a click beside them keeps them";
  for (const char* label : kAlignLabels) EXPECT_TRUE(Enabled(std::string("&Align/") + label)) << label;
  EXPECT_FALSE(Enabled("&Copy"));
}

TEST_F(CanvasContextMenu, RightClickSelectsLikeTheRules) {
  DragShape* a = Noted(details_, ShapeKind::Label, "a", 10, 10, 40, 12);
  DragShape* b = Noted(details_, ShapeKind::Label, "b", 100, 10, 40, 12);
  DragShape* c = Noted(details_, ShapeKind::Label, "c", 200, 10, 40, 12);
  // The Footer band starts at page y 158.
  DragShape* d = Noted(footer_, ShapeKind::Label, "d", 10, 10, 40, 12);  // page (10, 168)
  Canvas()->selection = {a, b, c};
  Canvas()->focusedShape = c;

  // Clicking an element that is already selected keeps the whole selection and only moves the
  // focus to it.
  RightClick({110, 118});  // on b, selected
  EXPECT_EQ(Canvas()->selection, (std::vector<DragShape*>{a, b, c}));
  EXPECT_EQ(Canvas()->focusedShape, b);
  EXPECT_EQ(host_.shownShape, b);

  // Two units beside b, still b's: the focused element wins within its margin.
  RightClick({142, 118});
  EXPECT_EQ(shown_[0].label, "Text: b");
  EXPECT_EQ(Canvas()->focusedShape, b);

  // Clicking an unselected element replaces the selection with that element alone.
  RightClick({20, 172});  // on d, not selected
  EXPECT_EQ(Canvas()->selection, (std::vector<DragShape*>{d}));
  EXPECT_EQ(Canvas()->focusedShape, d);
  EXPECT_EQ(host_.shownShape, d);
  EXPECT_EQ(shown_[0].label, "Text: d");
  EXPECT_EQ(popups_, 3);
}

TEST_F(CanvasContextMenu, PasteFromTheMenuLandsOnTheClickedPoint) {
  DragShape* source = Noted(details_, ShapeKind::Label, "source", 10, 10, 40, 12);
  FillClipboard(source);
  const size_t before = footer_->shapes.size();
  // The clicked point lies in the Footer band, so the paste goes there at local y 180 - 158 = 22
  // and keeps page x 300.
  RightClick({300, 180}, CanvasCommandId::Paste);  // footer band starts at 158
  EXPECT_TRUE(Enabled("&Paste"));
  ASSERT_EQ(footer_->shapes.size(), before + 1);
  DragShape* pasted = footer_->shapes.back();
  EXPECT_NE(pasted, source);
  EXPECT_EQ(pasted->section, footer_);
  EXPECT_EQ(pasted->x, 300);
  EXPECT_EQ(pasted->y, 22);
  EXPECT_EQ(source->x, 10) << "the original stays";
  // Details still holds only the source, so the paste added a copy rather than moving the
  // original.
  EXPECT_EQ(details_->shapes.size(), 1u);
}

TEST_F(CanvasContextMenu, ClosingWithoutAChoiceStillMovesThePastePoint) {
  DragShape* source = Noted(details_, ShapeKind::Label, "source", 10, 10, 40, 12);
  FillClipboard(source);
  // With no choice the menu closes without a command, yet the clipboard shape has already moved to
  // the clicked point (420, 60). That point is in the Header band, which starts at page y 0, so a
  // later paste lands there.
  RightClick({420, 60});
  ASSERT_NE(Canvas()->clipboardShape, nullptr);
  EXPECT_EQ(Canvas()->clipboardShape->x, 420);
  EXPECT_EQ(Canvas()->clipboardShape->y, 60);
  wxCommandEvent unused;
  Canvas()->PasteAtCursor(unused);
  ASSERT_EQ(header_->shapes.size(), 1u);
  EXPECT_EQ(header_->shapes[0]->x, 420);
  EXPECT_EQ(header_->shapes[0]->y, 60);
}

TEST_F(CanvasContextMenu, ChosenEntriesReachTheCanvasCommands) {
  DragShape* first = Noted(details_, ShapeKind::Label, "first", 10, 10, 40, 12);
  DragShape* second = Noted(details_, ShapeKind::Label, "second", 100, 10, 40, 12);
  DragShape* third = Noted(details_, ShapeKind::Label, "third", 200, 10, 40, 12);
  // To Front moves the clicked element to the end of its section's shape list.
  RightClick({20, 118}, CanvasCommandId::ToFront);
  EXPECT_EQ(details_->shapes, (std::vector<DragShape*>{second, third, first}));

  // Align left to the focused element through the Align submenu.
  Canvas()->selection = {second, third};
  Canvas()->focusedShape = third;
  // AlignFirst + 0 is "Align left". The selection is kept because third is in it, and second takes
  // third's x of 200.
  RightClick({210, 118}, CanvasCommandId::AlignFirst + 0);
  EXPECT_EQ(second->x, 200);

  // After Delete, only third is gone and second remains. Undo then restores the section to three
  // shapes.
  RightClick({210, 118}, CanvasCommandId::Delete);
  EXPECT_EQ(details_->shapes, (std::vector<DragShape*>{second, first}));
  EXPECT_TRUE(Canvas()->Undo());
  EXPECT_EQ(details_->shapes.size(), 3u);
  EXPECT_TRUE(deleted_.empty());
}

}  // namespace
}  // namespace canvastest

namespace canvastest {
namespace {

// The real popup, opened by a right click and driven by keys.
class RealContextMenu : public EditingTest {
 protected:
  // Whether the key was pressed while the menu was open.
  bool RightClickPressing(const wxPoint& page, int key) {
    // Holds the popup open while the key is sent. The result tells whether the key arrived during
    // the popup.
    return testsupport::PopUpPressing(*Canvas(), key, [&] {
      Mouse(wxEVT_RIGHT_DOWN, page);
      Mouse(wxEVT_RIGHT_UP, page);
    });
  }
};

TEST_F(RealContextMenu, EscapeClosesItAndKeepsTheClickedPastePoint) {
  DragShape* source = Noted(details_, ShapeKind::Label, "source", 10, 10, 40, 12);
  Canvas()->SelectOnly(source);
  Canvas()->CopySelected();
  // Escape runs no command, so nothing is pasted, but the paste point still moves to the click.
  EXPECT_TRUE(RightClickPressing({420, 60}, WXK_ESCAPE));
  ASSERT_NE(Canvas()->clipboardShape, nullptr);
  EXPECT_EQ(Canvas()->clipboardShape->x, 420);
  EXPECT_EQ(Canvas()->clipboardShape->y, 60);
  EXPECT_TRUE(header_->shapes.empty());
}

TEST_F(RealContextMenu, MnemonicChoosesPasteOnTheClickedPoint) {
  DragShape* source = Noted(details_, ShapeKind::Label, "source", 10, 10, 40, 12);
  Canvas()->SelectOnly(source);
  Canvas()->CopySelected();
  // 'p' matches the mnemonic of "&Paste". The paste lands in the Header at the clicked point, and
  // the test expects the clipboard shape to be cleared afterwards.
  EXPECT_TRUE(RightClickPressing({420, 60}, 'p'));
  ASSERT_EQ(header_->shapes.size(), 1u);
  EXPECT_EQ(header_->shapes[0]->x, 420);
  EXPECT_EQ(header_->shapes[0]->y, 60);
  EXPECT_EQ(Canvas()->clipboardShape, nullptr);
}

}  // namespace
}  // namespace canvastest
