// The property page after edits made on the canvas of the real main window:
// a drag with the mouse, Paste format. The page shows what the element holds
// once the edit is done, so the next edit in a row writes nothing the user
// did not see.
#include <gtest/gtest.h>

#include <wx/font.h>
#include <wx/propgrid/propgrid.h>

#include "canvas/canvas_selection.h"
#include "frame_inspector_fixture.h"
#include "inspector/size_property.h"

namespace {

using apptest::FrameInspectorTest;

// Details (120 high) holds a bold red label "Bold", a plain label "Plain"
// and an upright line; the report footer below it is empty.
Quorvel* TwoBandReport() {
  auto* report = new Quorvel("canvas edits");
  auto* details = new QuorvelSection("Details", 120, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
  auto* footer = new QuorvelSection("Footer", 100, 120, SectionKind::ReportFooter, true, 0, *wxWHITE, "", "");
  report->sections = {details, footer};
  const auto add = [details](std::int32_t kind, const char* name, wxRect box) {
    auto* shape = new DragShape(kind, name, name, details);
    shape->x = box.x;
    shape->y = box.y;
    shape->width = box.width;
    shape->height = box.height;
    details->shapes.push_back(shape);
    return shape;
  };
  DragShape* bold = add(ShapeKind::Label, "Bold", wxRect(20, 10, 200, 40));
  bold->font = wxFontInfo(12).Family(wxFONTFAMILY_SWISS).Bold();
  bold->textColor = wxColour(200, 0, 0);
  bold->alignment = 512 | 64;  // right, top
  add(ShapeKind::Label, "Plain", wxRect(300, 10, 150, 30))->font = wxFontInfo(12).Family(wxFONTFAMILY_SWISS);
  DragShape* line = add(ShapeKind::Line, "Upright", wxRect(650, 10, 1, 80));
  line->value = "Vertical";
  return report;
}

class InspectorFollowsCanvasTest : public FrameInspectorTest {
 protected:
  void SetUp() override {
    FrameInspectorTest::SetUp();
    frame_->OpenReportTab(TwoBandReport(), "edits");
    ASSERT_NE(CurrentReport(), nullptr);
  }
  QuorvelSection* Band(size_t index) { return CurrentReport()->sections[index]; }
  wxSize PairRow(const wxString& name) {
    wxPGProperty* row = Row(name);
    return row ? SizeFromVariant(row->GetValue()) : wxSize(-1, -1);
  }
  long NumberRow(const wxString& name) {
    wxPGProperty* row = Row(name);
    return row ? row->GetValue().GetLong() : -1;
  }
  wxFont FontRow() {
    wxFont font;
    if (wxPGProperty* row = Row("Font")) font << row->GetValue();
    return font;
  }
};

struct DragCase {
  const char* what;
  bool byCornerHandle;  // else from the middle of the element
  wxPoint by;
  const char* endsIn;  // the band the element is in afterwards
};

TEST_F(InspectorFollowsCanvasTest, AfterADragThePageShowsTheGeometryTheReleaseLeft) {
  const DragCase cases[] = {
      {"move", false, {37, 11}, "Details"},
      {"resize by the corner handle", true, {25, 9}, "Details"},
      {"move into the band below", false, {5, 120}, "Footer"},
  };
  for (const DragCase& c : cases) {
    SCOPED_TRACE(c.what);
    DragShape* plain = Shape("Plain");
    Click(plain);
    ASSERT_EQ(Inspector()->GetCurrentElement(), plain);
    const wxRect before(plain->x, plain->y, plain->width, plain->height);
    const wxRect page = ShapePageRect(plain);
    const wxPoint from = c.byCornerHandle
                             ? HandleRect(ShapeCanvasRect(plain), ResizeHandle::BottomRight).GetPosition() +
                                   wxPoint(1, 1)
                             : wxPoint(page.x + page.width / 2, page.y + page.height / 2);
    Drag(from, from + c.by);
    ASSERT_EQ(plain->section->name, c.endsIn);
    ASSERT_NE(wxRect(plain->x, plain->y, plain->width, plain->height), before) << "the drag changed nothing";
    EXPECT_EQ(PairRow("Position"), wxSize(plain->x, plain->y));
    EXPECT_EQ(PairRow("Size"), wxSize(plain->width, plain->height));
  }

  // A band's height dragged by its separator shows on the band's page.
  QuorvelSection* details = Band(0);
  frame_->ShowSectionProperties(details);
  Drag(wxPoint(700, details->height + 1), wxPoint(700, details->height + 31));
  ASSERT_EQ(details->height, 150);
  ASSERT_NE(Row("Height"), nullptr);
  EXPECT_EQ(Row("Height")->GetValueAsString(), "150");
  EXPECT_TRUE(messages_.empty());
}

TEST_F(InspectorFollowsCanvasTest, PasteFormatShowsThePastedFormatAndAFontEditKeepsIt) {
  Click(Shape("Bold"));
  SendCommand(qvid::MenuCopyFormat);
  DragShape* plain = Shape("Plain");
  Click(plain);
  SendCommand(qvid::MenuPasteFormat);
  ASSERT_EQ(plain->font.GetWeight(), wxFONTWEIGHT_BOLD) << "the format was pasted";
  ASSERT_EQ(PageName(), kShapePageName);
  EXPECT_EQ(FontRow().GetWeight(), wxFONTWEIGHT_BOLD);
  wxColour shown;
  ASSERT_NE(Row("Text color"), nullptr);
  shown << Row("Text color")->GetValue();
  EXPECT_EQ(shown, wxColour(200, 0, 0));
  EXPECT_EQ(NumberRow("Alignment"), 512 | 64);
  EXPECT_EQ(PairRow("Size"), wxSize(200, 40));

  // The font's point size, edited on its own, keeps the pasted weight.
  wxPGProperty* font = Row("Font");
  ASSERT_NE(font, nullptr);
  wxPGProperty* points = font->GetPropertyByName("Point Size");
  ASSERT_NE(points, nullptr);
  ASSERT_TRUE(Inspector()->GetManager()->GetGrid()->ChangePropertyValue(points, wxVariant(13L)));
  wxTheApp->ProcessIdle();
  EXPECT_EQ(plain->font.GetPointSize(), 13);
  EXPECT_EQ(plain->font.GetWeight(), wxFONTWEIGHT_BOLD);
  EXPECT_EQ(plain->textColor, wxColour(200, 0, 0));

  // A 200-wide format makes an upright line lie flat: its page says so.
  DragShape* line = Shape("Upright");
  Click(line);
  ASSERT_EQ(NumberRow("Orientation"), 1);
  SendCommand(qvid::MenuPasteFormat);
  ASSERT_EQ(line->width, 200);
  EXPECT_EQ(NumberRow("Orientation"), 0);
  EXPECT_EQ(Row("Extend bottom"), nullptr);
  EXPECT_NE(Row("Move bottom"), nullptr);
  EXPECT_TRUE(messages_.empty());
}

}  // namespace
