// A label's Value row offers its one-line entry only while the entry can
// hold the shown text (escapes applied) whole: GTK's entry cuts a longer
// one, and an edit in place would write the cut text back. Such a text is
// edited whole in the label editor behind the row's button.
#include <string>

#include <wx/button.h>
#include <wx/textctrl.h>

#include "inspector/escaped_row_text.h"
#include "inspector/label_editor_dialog.h"
#include "inspector/row_entry_fit.h"
#include "inspector_fixture.h"
#include "model/drag_shape.h"
#include "model/quorvel_section.h"
#include "support/case_names.h"

namespace inspectortest {
namespace {

// Keeps the text the label editor was given, types the answer and saves.
class SaveInLabelEditor : public wxExpectModalBase<LabelEditorDialog, SaveInLabelEditor> {
 public:
  SaveInLabelEditor(wxString answer, wxString* given) : answer_(std::move(answer)), given_(given) {}

 protected:
  int OnInvoked(LabelEditorDialog* dialog) const override {
    *given_ = dialog->GetText();
    dialog->GetTextCtrl()->SetValue(answer_);
    auto* save = wxDynamicCast(dialog->FindWindow(LabelEditorDialog::ID_BTN_SAVE), wxButton);
    if (save == nullptr) return wxID_ABORT;
    wxCommandEvent click(wxEVT_BUTTON, save->GetId());
    click.SetEventObject(save);
    save->ProcessWindowEvent(click);
    return dialog->GetReturnCode();
  }

 private:
  wxString answer_;
  wxString* given_;
};

// Texts of tens of thousands of characters, told apart by their length and end.
::testing::AssertionResult SameText(const wxString& actual, const wxString& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  const auto brief = [](const wxString& text) {
    return std::to_string(text.length()) + " characters ending \"" + text.Right(12).utf8_string() + "\"";
  };
  return ::testing::AssertionFailure() << brief(actual) << ", expected " << brief(expected);
}

// A text of letters in lines of 99, ending in " tail", whose shown form
// (a line break shown as backslash-n) takes `shownBytes` bytes of UTF-8.
// Latin letters take a byte each, Polish ones two.
enum class Letters { Latin, Polish };

wxString LongText(size_t shownBytes, Letters kind) {
  static const wxString polish = wxString::FromUTF8("ąćęłńóśźż");
  wxString text;
  text.reserve(shownBytes);
  size_t left = shownBytes - 5;
  for (size_t column = 0, i = 0; left > 0; ++i) {
    if (column == 99 && left >= 3) {
      text += '\n';
      left -= 2;
      column = 0;
    } else if (kind == Letters::Polish && left >= 2) {
      text += polish[i % polish.length()];
      left -= 2;
      ++column;
    } else {
      text += static_cast<wchar_t>(L'a' + i % 26);
      left -= 1;
      ++column;
    }
  }
  return text + " tail";
}

class LongLabelRowTest : public InspectorTest {
 protected:
  void SetUp() override {
    InspectorTest::SetUp();
    auto* section = new QuorvelSection("Details", 60, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
    report->sections.push_back(section);
    host.section = section;
    label = new DragShape(ShapeKind::Label, "label", "short", section);
    label->width = 200;
    label->height = 20;
    section->shapes.push_back(label);
  }

  wxPropertyGrid* Grid() const { return inspector->GetManager()->GetGrid(); }

  // Selects the Value row as a click does.
  void SelectValue() {
    ASSERT_TRUE(Grid()->SelectProperty(Find("Value"), true));
    Pump();
  }

  // Presses the row's button and saves the answer in the label editor;
  // gives what the editor was given.
  wxString SaveThroughButton(const wxString& answer) {
    auto* button = dynamic_cast<wxButton*>(Grid()->GetEditorControlSecondary());
    if (button == nullptr || !button->IsEnabled()) {
      ADD_FAILURE() << "the row has no button to press";
      return wxString();
    }
    wxString given;
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    wxTEST_DIALOG(button->ProcessWindowEvent(click), SaveInLabelEditor(answer, &given));
    Pump();
    return given;
  }

  DragShape* label = nullptr;
};

struct LongLabel {
  const char* what;
  size_t shownBytes;
  Letters kind;
  bool entry;  // the row offers its entry
};

// The entry holds 65,534 bytes of UTF-8.
const LongLabel kLongLabels[] = {
    {"as long as the entry holds", kRowEntryBytes, Letters::Latin, true},
    {"a byte longer than the entry holds", kRowEntryBytes + 1, Letters::Latin, false},
    {"fits but not with its line breaks shown", 65800, Letters::Latin, false},
    {"seventy thousand characters", 70700, Letters::Latin, false},
    {"two-byte letters the entry holds", kRowEntryBytes, Letters::Polish, true},
    {"two-byte letters a byte too many", kRowEntryBytes + 1, Letters::Polish, false},
};

class LongLabelTest : public LongLabelRowTest, public ::testing::WithParamInterface<LongLabel> {};

TEST_P(LongLabelTest, IsNeverWrittenBackCut) {
  const LongLabel& c = GetParam();
  const wxString text = LongText(c.shownBytes, c.kind);
  ASSERT_EQ(TextWithRowEscapes(text).utf8_str().length(), c.shownBytes);
  label->value = text;
  inspector->ShowShapeProperties(label);
  SelectValue();
  auto* entry = dynamic_cast<wxTextCtrl*>(Grid()->GetEditorControl());
  if (c.entry) {
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(SameText(entry->GetValue(), TextWithRowEscapes(text))) << "the entry holds the text whole";
    // End, Backspace, Enter.
    const long end = entry->GetLastPosition();
    entry->Remove(end - 1, end);
    wxCommandEvent enter(wxEVT_TEXT_ENTER, entry->GetId());
    enter.SetEventObject(entry);
    entry->ProcessWindowEvent(enter);
    Pump();
    EXPECT_TRUE(SameText(label->value, text.Left(text.length() - 1)));
    EXPECT_EQ(host.modifiedCalls, 1);
    return;
  }
  EXPECT_EQ(entry, nullptr) << "an entry of " << TextWithRowEscapes(text).length() << " characters would cut it";
  EXPECT_TRUE(SameText(Text("Value"), TextWithRowEscapes(text))) << "the row shows it";
  inspector->CommitPendingEdit();
  Pump();
  EXPECT_TRUE(SameText(label->value, text));
  EXPECT_EQ(host.modifiedCalls, 0);
  // The editor behind the button edits it whole.
  EXPECT_TRUE(SameText(SaveThroughButton(text + "!"), text)) << "the editor is given the text whole";
  EXPECT_TRUE(SameText(label->value, text + "!"));
  EXPECT_EQ(host.modifiedCalls, 1);
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongLabelTest, ::testing::ValuesIn(kLongLabels), testsupport::NameFromWhat());

// Saved from the editor while the row is selected, a text too long for the
// entry takes the entry away before anything is typed into a cut copy of
// it, and a short one gives the entry back.
TEST_F(LongLabelRowTest, EditorSavesSwitchTheEntryOfTheSelectedRow) {
  inspector->ShowShapeProperties(label);
  SelectValue();
  ASSERT_NE(Grid()->GetEditorControl(), nullptr);
  const wxString text = LongText(70700, Letters::Latin);
  EXPECT_EQ(SaveThroughButton(text), "short");
  EXPECT_TRUE(SameText(label->value, text));
  EXPECT_EQ(Grid()->GetSelection(), Find("Value"));
  EXPECT_EQ(Grid()->GetEditorControl(), nullptr);
  inspector->CommitPendingEdit();
  Pump();
  EXPECT_TRUE(SameText(label->value, text));

  EXPECT_TRUE(SameText(SaveThroughButton("one\ntwo"), text));
  EXPECT_TRUE(SameText(label->value, "one\ntwo"));
  auto* entry = dynamic_cast<wxTextCtrl*>(Grid()->GetEditorControl());
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(SameText(entry->GetValue(), "one\\ntwo"));
  Type(Find("Value"), "one\\nthree");
  EXPECT_TRUE(SameText(label->value, "one\nthree"));
  EXPECT_EQ(host.modifiedCalls, 3);
}

}  // namespace
}  // namespace inspectortest
