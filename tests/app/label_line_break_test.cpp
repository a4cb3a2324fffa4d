// A label's text from the user's hand to the PDF. A commit changes only
// what the user typed: a backslash-n typed into the label's row is a line
// break from then on, the text's own backslashes stay, and the label editor
// takes its text as it is. The design page and the exported page show the
// same lines; a backslash-n read from a file keeps printing as it is.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include <wx/app.h>
#include <wx/dcgraph.h>
#include <wx/image.h>
#include <wx/textctrl.h>

#include "app_report_builder.h"
#include "frame_inspector_fixture.h"
#include "inspector/label_editor_dialog.h"
#include "modal_script.h"
#include "support/case_names.h"
#include "support/drawing_canvas.h"
#include "support/case_names.h"
#include "support/shell_output.h"

namespace {

using apptest::FrameInspectorTest;
using namespace std::string_view_literals;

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

// Opens a report whose header holds one label, and edits the label's text
// as a user does: in the text of its row, or in the editor behind the row's
// button.
class LabelTextTest : public FrameInspectorTest {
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
    Click(Shape("Text"));
    ASSERT_EQ(PageName(), kShapePageName);
    ASSERT_FALSE(frame_->IsReportModified(CurrentReport()));
  }

  // Replaces what the row's text shows with the typed text and presses
  // Enter; gives what the text showed before.
  wxString TypeIntoTheRow(const wxString& typed) {
    return TypeIntoRowText("Value", [&typed](wxTextCtrl& text) {
      text.Clear();
      text.AppendText(typed);
    });
  }

  // Clicks the row's button, appends the typed text in the label editor
  // (nothing when it is empty) and clicks the editor's Save; gives what
  // the editor showed.
  wxString TypeIntoTheEditor(const wxString& typed) {
    EXPECT_TRUE(Grid()->SelectProperty(Row("Value"), true));
    wxWindow* button = Grid()->GetEditorControlSecondary();
    if (button == nullptr) {
      ADD_FAILURE() << "the row has no button";
      return wxString();
    }
    wxString shown;
    ModalScript script;
    script.Custom([&shown, &typed](wxDialog* dialog) {
      auto* editor = dynamic_cast<LabelEditorDialog*>(dialog);
      if (!editor) {
        ADD_FAILURE() << "expected the label editor, got " << dialog->GetTitle();
        return static_cast<int>(wxID_CANCEL);
      }
      shown = editor->GetText();
      if (!typed.empty()) {
        editor->GetTextCtrl()->SetInsertionPointEnd();
        editor->GetTextCtrl()->WriteText(typed);
      }
      auto* save = editor->FindWindow(LabelEditorDialog::ID_BTN_SAVE);
      wxCommandEvent click(wxEVT_BUTTON, save->GetId());
      click.SetEventObject(save);
      save->ProcessWindowEvent(click);
      return editor->GetReturnCode();
    });
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
    wxTheApp->ProcessIdle();
    return shown;
  }
};

// The label holds a path whose backslashes are followed by "n", then a line
// break: a commit must not take those for typed line breaks. The row shows
// the break as backslash-n and each of the path's backslashes doubled.
const char* const kHeld = "C:\\new\\notes\nB";
const char* const kShown = "C:\\\\new\\\\notes\\nB";

enum class Where { Row, Editor };

struct CommitCase {
  const char* what;
  Where where;
  const char* typed;  // the row: its whole new text; the editor: appended
  const char* value;  // what the label holds afterwards
  bool modified;
};

void PrintTo(const CommitCase& c, std::ostream* os) { *os << c.what; }

class LabelTextCommitTest : public LabelTextTest, public ::testing::WithParamInterface<CommitCase> {};

TEST_P(LabelTextCommitTest, ChangesOnlyWhatWasTyped) {
  const CommitCase& c = GetParam();
  OpenLabelReport(kHeld);
  DragShape* label = Shape("Text");
  if (c.where == Where::Row) {
    EXPECT_EQ(TypeIntoTheRow(wxString::FromUTF8(c.typed)), wxString(kShown));
  } else {
    EXPECT_EQ(TypeIntoTheEditor(wxString::FromUTF8(c.typed)), kHeld) << "the editor shows the text itself";
  }
  EXPECT_EQ(label->value, wxString::FromUTF8(c.value));
  EXPECT_EQ(frame_->IsReportModified(CurrentReport()), c.modified);
  EXPECT_TRUE(messages_.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Commits, LabelTextCommitTest,
    ::testing::Values(
        CommitCase{"row committed as it shows", Where::Row, kShown, kHeld, false},
        CommitCase{"backslash n typed at the end of the row", Where::Row, "C:\\\\new\\\\notes\\nB\\n",
                   "C:\\new\\notes\nB\n", true},
        CommitCase{"editor saved without typing", Where::Editor, "", kHeld, false},
        CommitCase{"backslash n typed at the end in the editor", Where::Editor, "\\n",
                   "C:\\new\\notes\nB\\n", true},
        CommitCase{"line break typed at the end in the editor", Where::Editor, "\n",
                   "C:\\new\\notes\nB\n", true}),
    testsupport::NameFromWhat());

enum class Edit { None, Row, Editor };

struct LineBreakCase {
  const char* what;
  Edit edit;          // None: the text as the file holds it
  const char* value;  // what the label holds afterwards
  int lines;          // text lines on the PDF page
};

void PrintTo(const LineBreakCase& c, std::ostream* os) { *os << c.what; }

class LabelLineBreakTest : public LabelTextTest, public ::testing::WithParamInterface<LineBreakCase> {
 protected:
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
};

TEST_P(LabelLineBreakTest, TheExportedPagePrintsTheLinesTheLabelHolds) {
  const LineBreakCase& c = GetParam();
  OpenLabelReport("first\\nsecond");
  DragShape* label = Shape("Text");
  if (c.edit == Edit::Row) {
    EXPECT_EQ(TypeIntoTheRow("first\\nsecond"), "first\\\\nsecond") << "the file's backslash shows doubled";
    // The row shows the typed break the way it was typed.
    ASSERT_NE(Row("Value"), nullptr);
    EXPECT_EQ(Row("Value")->GetValueAsString(), "first\\nsecond");
  }
  if (c.edit == Edit::Editor) {
    // The editor takes its text as it is: Enter types the break.
    EXPECT_EQ(TypeIntoTheEditor("\nthird"), "first\\nsecond") << "the editor shows the text the file holds";
  }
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
                      LineBreakCase{"typed into the label editor", Edit::Editor, "first\\nsecond\nthird", 2},
                      LineBreakCase{"read from the file", Edit::None, "first\\nsecond", 1}),
    testsupport::NameFromWhat());

// Characters the row's entry cannot hold (it cuts its text at a NUL) or
// show (the other control characters) show escaped on the label's row, so
// a commit changes only what was typed, and the text keeps them.
struct ControlCase {
  const char* what;
  std::string_view held;  // what the file holds
  const char* shown;
  const char* appended;  // typed at the end of the row; empty: committed as it shows
  std::string_view value;
};

void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.what; }

class LabelControlCharacterTest : public LabelTextTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(LabelControlCharacterTest, ChangesOnlyWhatWasTyped) {
  const ControlCase& c = GetParam();
  const wxString held = wxString::FromUTF8(c.held.data(), c.held.size());
  OpenLabelReport(held);
  if (HasFatalFailure()) return;
  DragShape* label = Shape("Text");
  ASSERT_EQ(label->value, held) << "the file keeps the text";
  const wxString appended = wxString::FromUTF8(c.appended);
  const wxString shown = TypeIntoRowText("Value", [&appended](wxTextCtrl& text) {
    if (appended.empty()) {
      const wxString all = text.GetValue();
      text.Clear();
      text.AppendText(all);
    } else {
      text.SetInsertionPointEnd();
      text.WriteText(appended);
    }
  });
  EXPECT_EQ(shown, wxString::FromUTF8(c.shown));
  EXPECT_EQ(label->value, wxString::FromUTF8(c.value.data(), c.value.size()));
  EXPECT_EQ(frame_->IsReportModified(CurrentReport()), !appended.empty());
  EXPECT_TRUE(messages_.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Commits, LabelControlCharacterTest,
    ::testing::Values(
        ControlCase{"NUL, one character typed after it", "total\0 net"sv, "total\\x00 net", "!", "total\0 net!"sv},
        ControlCase{"NUL, committed as it shows", "total\0 net"sv, "total\\x00 net", "", "total\0 net"sv},
        ControlCase{"other control characters, typed after", "a\x01" "b\x1b" "c\x7f", "a\\x01b\\x1bc\\x7f", "d",
                    "a\x01" "b\x1b" "c\x7f" "d"},
        ControlCase{"an escape typed", "total", "total", "\\x00", "total\0"sv}),
    testsupport::NameFromWhat());

}  // namespace
