// A label's text from the user's hand to the PDF: a backslash-n typed into
// the label's row or its editor is a line break from then on, on the design
// page and in the exported page alike; one read from a file keeps printing
// as it is.
#include <gtest/gtest.h>

#include <string>

#include <wx/app.h>
#include <wx/dcgraph.h>
#include <wx/image.h>
#include <wx/textctrl.h>

#include "app_report_builder.h"
#include "frame_inspector_fixture.h"
#include "inspector/label_editor_dialog.h"
#include "modal_script.h"
#include "support/drawing_canvas.h"
#include "support/shell_output.h"

namespace {

using apptest::FrameInspectorTest;

// Runs of pixel rows holding ink on page 1 of the PDF, read back with
// pdftoppm: one per line of text when the page holds only text.
int InkBands(const std::string& pdf, const std::string& png) {
  ShellOutput("pdftoppm -png -gray -r 100 -f 1 -l 1 -singlefile '" + pdf + "' '" + png + "'");
  wxImage page;
  if (!page.LoadFile(wxString::FromUTF8(png + ".png"), wxBITMAP_TYPE_PNG)) {
    ADD_FAILURE() << "no page image of " << pdf;
    return -1;
  }
  int bands = 0;
  bool inBand = false;
  for (int y = 0; y < page.GetHeight(); ++y) {
    bool ink = false;
    for (int x = 0; x < page.GetWidth() && !ink; ++x) ink = page.GetRed(x, y) < 128;
    if (ink && !inBand) ++bands;
    inBand = ink;
  }
  return bands;
}

enum class Edit { None, Row, Editor };

struct LineBreakCase {
  const char* how;
  Edit edit;          // None: the text as the file holds it
  const char* value;  // what the label holds afterwards
  int lines;          // text lines on the PDF page
};

class LabelLineBreakTest : public FrameInspectorTest, public ::testing::WithParamInterface<LineBreakCase> {
 protected:
  // One data row; the report header holds the label, nothing else inks the page.
  void OpenLabelReport(const wxString& value) {
    const std::string db = apptest::MakeRowsDatabase(folder_, "one.db", 1);
    Quorvel report("lines");
    report.connectionString = SqliteConnectionString(db);
    report.sql = "SELECT id, name FROM t ORDER BY id";
    apptest::AddSection(report, "ReportHeader", SectionKind::ReportHeader, 200);
    apptest::AddSection(report, "Details", SectionKind::Details, 20);
    auto* label = new DragShape(ShapeKind::Label, "Text", value, report.sections.front());
    label->x = 40;
    label->y = 20;
    label->width = 400;
    label->height = 150;
    label->font = wxFontInfo(14).Family(wxFONTFAMILY_SWISS);
    report.sections.front()->shapes.push_back(label);
    const std::string path = folder_.File("lines.json");
    wxString error;
    ASSERT_TRUE(SaveReportJson(wxString::FromUTF8(path), &report, &error)) << error;
    frame_->OpenReport(wxString::FromUTF8(path));
    ASSERT_NE(Shape("Text"), nullptr);
  }

  int ExportedLines() {
    const std::string pdf = folder_.File("lines.pdf");
    ModalScript script;
    script.File(wxString::FromUTF8(pdf)).Message();
    frame_->ExportPdf();
    EXPECT_EQ(script.messages.size(), 1u);
    if (!script.messages.empty()) {
      EXPECT_TRUE(script.messages[0].message.StartsWith("PDF exported.")) << script.messages[0].message;
    }
    return InkBands(pdf, folder_.File("page"));
  }

  void TypeIntoTheRow() {
    EXPECT_TRUE(Change("Value", wxString("first\\nsecond")));
    // The row shows the break as it was typed.
    ASSERT_NE(Row("Value"), nullptr);
    EXPECT_EQ(Row("Value")->GetValueAsString(), "first\\nsecond");
  }

  // The row's button opens the label editor; the text typed there is saved.
  void TypeIntoTheEditor() {
    wxPropertyGrid* grid = Inspector()->GetManager()->GetGrid();
    ASSERT_TRUE(grid->SelectProperty(Row("Value"), true));
    wxWindow* button = grid->GetEditorControlSecondary();
    ASSERT_NE(button, nullptr);
    wxString shown;
    ModalScript script;
    script.Custom([&shown](wxDialog* dialog) {
      auto* editor = dynamic_cast<LabelEditorDialog*>(dialog);
      if (!editor) {
        ADD_FAILURE() << "expected the label editor, got " << dialog->GetTitle();
        return static_cast<int>(wxID_CANCEL);
      }
      shown = editor->GetText();
      editor->GetTextCtrl()->SetValue("first\\nsecond");
      return static_cast<int>(wxID_OK);
    });
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
    wxTheApp->ProcessIdle();
    EXPECT_EQ(shown, "first\\nsecond") << "the editor shows the text the file holds";
  }
};

TEST_P(LabelLineBreakTest, TheExportedPagePrintsTheLinesTheLabelHolds) {
  const LineBreakCase& c = GetParam();
  OpenLabelReport("first\\nsecond");
  DragShape* label = Shape("Text");
  Click(label);
  ASSERT_EQ(PageName(), kShapePageName);
  if (c.edit == Edit::Row) TypeIntoTheRow();
  if (c.edit == Edit::Editor) TypeIntoTheEditor();
  EXPECT_EQ(label->value, c.value);
  // Painting the design page changes nothing.
  rendertest::Canvas bitmap(900, 700);
  {
    wxGCDC smooth(bitmap.dc());
    Canvas()->PaintBody(bitmap.dc(), smooth);
  }
  EXPECT_EQ(label->value, c.value);
  EXPECT_EQ(ExportedLines(), c.lines);
  EXPECT_TRUE(messages_.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Edits, LabelLineBreakTest,
    ::testing::Values(LineBreakCase{"typed into the row", Edit::Row, "first\nsecond", 2},
                      LineBreakCase{"typed into the label editor", Edit::Editor, "first\nsecond", 2},
                      LineBreakCase{"read from the file", Edit::None, "first\\nsecond", 1}),
    [](const ::testing::TestParamInfo<LineBreakCase>& info) {
      std::string name;
      for (const char* p = info.param.how; *p; ++p) {
        if (*p != ' ') name += *p;
      }
      return name;
    });

}  // namespace
