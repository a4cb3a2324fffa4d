// The system's own row kinds: the colour row's choices and texts, the pair
// row and its children, and the editor rows' text and buttons.
#include <string>
#include <string_view>
#include <utility>

#include <wx/button.h>
#include <wx/colordlg.h>
#include <wx/odcombo.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>

#include "inspector/custom_colour_property.h"
#include "inspector/editor_properties.h"
#include "inspector/formula_editor_dialog.h"
#include "inspector/label_editor_dialog.h"
#include "inspector/long_text_property.h"
#include "inspector/property_values.h"
#include "inspector/size_property.h"
#include "inspector_fixture.h"

namespace inspectortest {
namespace {

using namespace std::string_view_literals;

class CustomPropertiesTest : public InspectorTest {
 protected:
  template <class T>
  T* Add(T* property) {
    inspector->GetPropertyPage()->Append(property);
    return property;
  }
};

TEST_F(CustomPropertiesTest, ColourChoicesAreTheFixedListWithCustomAndNone) {
  auto* colour = Add(new CustomColourProperty("Background color", *wxRED));
  const wxPGChoices& choices = colour->GetChoices();
  const char* labels[] = {"White", "Black", "Red", "Green", "Blue", "Custom", "None"};
  ASSERT_EQ(choices.GetCount(), std::size(labels));
  for (unsigned i = 0; i < choices.GetCount(); ++i) {
    EXPECT_EQ(choices.GetLabel(i), labels[i]);
    EXPECT_EQ(choices.GetValue(i), static_cast<int>(i));
  }
  EXPECT_EQ(colour->GetCustomColourIndex(), kColourChoiceCustom);
  EXPECT_EQ(colour->GetName(), "Background color");
  const wxColour expected[] = {wxColour(255, 255, 255), wxColour(0, 0, 0), wxColour(255, 0, 0), wxColour(0, 255, 0),
                               wxColour(0, 0, 255)};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(colour->GetColour(i), expected[i]) << i;
  EXPECT_FALSE(colour->GetColour(kColourChoiceNone).IsOk());
  EXPECT_FALSE(colour->GetColour(42).IsOk());
  // "Custom" is white unless the row's own choice is Custom.
  EXPECT_EQ(colour->GetColour(kColourChoiceCustom), *wxWHITE);
}

TEST_F(CustomPropertiesTest, ColourTextFollowsTheValue) {
  struct Case {
    wxColour colour;
    int choice;
    const char* text;
  };
  const Case cases[] = {
      {wxColour(255, 0, 0), 2, "Red"},
      {wxColour(255, 255, 255), 0, "White"},
      {wxColour(0, 0, 255), 4, "Blue"},
      {wxColour(255, 0, 1), kColourChoiceCustom, "(255,0,1)"},
      {wxColour(), wxNOT_FOUND, ""},
  };
  for (const Case& c : cases) {
    auto* colour = Add(new CustomColourProperty(wxString::Format("c%d", c.choice + 10), c.colour));
    EXPECT_EQ(colour->GetChoiceSelection(), c.choice) << c.text;
    EXPECT_EQ(colour->GetValueAsString(), c.text);
  }
  auto* custom = Add(new CustomColourProperty("custom", wxColour(255, 0, 1)));
  EXPECT_EQ(custom->GetColour(kColourChoiceCustom), wxColour(255, 0, 1));
}

TEST_F(CustomPropertiesTest, ChoosingNoneLeavesNoColourAndAnEmptyText) {
  auto* colour = Add(new CustomColourProperty("Background color", *wxGREEN));
  colour->SetChoiceSelection(kColourChoiceNone);
  EXPECT_FALSE(VariantColour(colour->GetValue()).IsOk());
  EXPECT_EQ(colour->GetValueAsString(), "");
  EXPECT_EQ(colour->ColourToString(*wxRED, kColourChoiceNone), "");
  EXPECT_EQ(colour->ColourToString(*wxRED, 2), "Red");
}

TEST_F(CustomPropertiesTest, ColourTextReadsBack) {
  auto* colour = Add(new CustomColourProperty("Background color", *wxWHITE));
  for (const char* text : {"Red", "(1,2,3)", "Black"}) {
    wxVariant value;
    ASSERT_TRUE(colour->StringToValue(value, text, wxPG_EDITABLE_VALUE)) << text;
    colour->SetValue(value);
    EXPECT_EQ(colour->GetValueAsString(), text);
  }
  wxVariant untouched;
  EXPECT_FALSE(colour->StringToValue(untouched, "not a colour", 0));
}

// Answers the toolkit's colour dialog, with a colour when it is confirmed.
class AnswerColour : public wxExpectModalBase<wxColourDialog, AnswerColour> {
 public:
  AnswerColour(int answer, const wxColour& colour) : answer_(answer), colour_(colour) {}

 protected:
  int OnInvoked(wxColourDialog* dialog) const override {
    if (answer_ == wxID_OK) dialog->GetColourData().SetColour(colour_);
    return answer_;
  }

 private:
  int answer_;
  wxColour colour_;
};

TEST_F(CustomPropertiesTest, CustomChoiceAsksForTheColourAndCancelKeepsIt) {
  auto* colour = Add(new CustomColourProperty("Background color", *wxGREEN));
  colour->SetEditor(wxPGEditor_Choice);
  wxPropertyGrid* grid = inspector->GetManager()->GetGrid();
  // Picks "Custom" in the row's drop-down, as the user does.
  auto pickCustom = [&] {
    ASSERT_TRUE(grid->SelectProperty(colour, true));
    auto* choice = dynamic_cast<wxOwnerDrawnComboBox*>(grid->GetEditorControl());
    ASSERT_NE(choice, nullptr);
    choice->SetSelection(kColourChoiceCustom);
    wxCommandEvent picked(wxEVT_COMBOBOX, choice->GetId());
    picked.SetEventObject(choice);
    picked.SetInt(kColourChoiceCustom);
    choice->ProcessWindowEvent(picked);
    Pump();

  };
  wxTEST_DIALOG(pickCustom(), AnswerColour(wxID_CANCEL, wxColour()));
  EXPECT_EQ(VariantColour(colour->GetValue()), *wxGREEN);
  EXPECT_EQ(colour->GetValueAsString(), "Green");
}

TEST_F(CustomPropertiesTest, SizeRowHoldsThePairInTwoChildren) {
  auto* size = Add(new wxSizeProperty("Position", wxPG_LABEL, wxSize(10, 20), "x", "y"));
  ASSERT_EQ(size->GetChildCount(), 2u);
  EXPECT_EQ(size->Item(0)->GetLabel(), "x");
  EXPECT_EQ(size->Item(1)->GetLabel(), "y");
  EXPECT_EQ(size->Item(0)->GetValue().GetLong(), 10);
  EXPECT_EQ(size->Item(1)->GetValue().GetLong(), 20);

  wxVariant pair = SizeToVariant(wxSize(10, 20));
  wxVariant forty(40L);
  EXPECT_EQ(SizeFromVariant(size->ChildChanged(pair, 0, forty)), wxSize(40, 20));
  EXPECT_EQ(SizeFromVariant(size->ChildChanged(pair, 1, forty)), wxSize(10, 40));
  EXPECT_EQ(SizeFromVariant(size->ChildChanged(pair, 2, forty)), wxSize(10, 20));

  // A child edited through the grid changes the pair.
  ASSERT_TRUE(inspector->GetManager()->GetGrid()->ChangePropertyValue(size->Item(0), wxVariant(40L)));
  EXPECT_EQ(SizeFromVariant(size->GetValue()), wxSize(40, 20));
  size->SetValue(SizeToVariant(wxSize(-3, 7)));
  size->RefreshChildren();
  EXPECT_EQ(size->Item(0)->GetValue().GetLong(), -3);
  EXPECT_EQ(size->Item(1)->GetValue().GetLong(), 7);
}

TEST_F(CustomPropertiesTest, SizeRowIsRegisteredWithTheToolkit) {
  wxClassInfo* info = wxClassInfo::FindClass("wxSizeProperty");
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->IsKindOf(wxCLASSINFO(wxPGProperty)));
  std::unique_ptr<wxObject> made(info->CreateObject());
  auto* size = dynamic_cast<wxSizeProperty*>(made.get());
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(SizeFromVariant(size->GetValue()), wxSize(0, 0));
}

TEST_F(CustomPropertiesTest, EditorRowsKeepTheirTextAcrossLineBreaks) {
  Quorvel* owner = report.get();
  wxPGProperty* rows[] = {Add(new PropertyGridLabelEditor("Value", wxPG_LABEL, "first\nsecond")),
                          Add(new PropertyGridFormulaEditor("Formula", wxPG_LABEL, "first\nsecond", owner)),
                          Add(new PropertyGridImageEditor("Image file", wxPG_LABEL, "first\nsecond"))};
  for (wxPGProperty* row : rows) {
    const wxString shown = row->GetValueAsString();
    wxVariant back;
    ASSERT_TRUE(row->StringToValue(back, shown, 0));
    EXPECT_EQ(back.GetString(), "first\nsecond");
  }
  EXPECT_EQ(static_cast<PropertyGridFormulaEditor*>(rows[1])->GetReport(), owner);
  // The label's one-line text shows a break as a typed backslash-n and reads
  // one typed there as a break.
  EXPECT_EQ(rows[0]->GetValueAsString(), "first\\nsecond");
  wxVariant typed;
  ASSERT_TRUE(rows[0]->StringToValue(typed, "a\\nb\\n", 0));
  EXPECT_EQ(typed.GetString(), "a\nb\n");
}

// Each text has one form on the label's row, and that form reads back as
// the text: a backslash the text holds shows doubled and stays a backslash.
TEST_F(CustomPropertiesTest, LabelRowShowsEveryTextSoThatItReadsBackUnchanged) {
  // Views, so that a text can hold a NUL.
  struct Case {
    std::string_view text;
    std::string_view shown;
  };
  const Case cases[] = {
      {"C:\\new\\notes\nB", "C:\\\\new\\\\notes\\nB"},
      {"a\\nb", "a\\\\nb"},
      {"a\\\\nb", "a\\\\\\\\nb"},
      {"tab\there", "tab\\there"},
      {"a\\tb", "a\\\\tb"},
      {"dos\r\nline", "dos\\r\\nline"},
      {"ends with \\", "ends with \\\\"},
      {"\\", "\\\\"},
      {"", ""},
      {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
      // The entry cuts a text at a NUL and shows no other control character:
      // they show as \x and two hex digits.
      {"a\0b"sv, "a\\x00b"},
      {"\0"sv, "\\x00"},
      {"bell\a esc\x1b" " del\x7f", "bell\\x07 esc\\x1b del\\x7f"},
      {"next line\xC2\x85" "end", "next line\\x85end"},
      {"a\x01" "b\x1f" "c", "a\\x01b\\x1fc"},
      // A text's own backslash before x stays a backslash.
      {"C:\\x00\\xfiles", "C:\\\\x00\\\\xfiles"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const wxString text = wxString::FromUTF8(c.text.data(), c.text.size());
    const wxString shown = wxString::FromUTF8(c.shown.data(), c.shown.size());
    const std::string what(c.shown);
    auto* row = Add(new PropertyGridLabelEditor("Value", wxString::Format("Value%d", ++n), text));
    EXPECT_EQ(row->GetValueAsString(), shown) << what;
    EXPECT_EQ(row->GetValueAsString(wxPG_EDITABLE_VALUE), shown) << what;
    // Committed as it shows: nothing changes.
    wxVariant held = row->GetValue();
    EXPECT_FALSE(row->StringToValue(held, row->GetValueAsString(wxPG_EDITABLE_VALUE), wxPG_EDITABLE_VALUE)) << what;
    wxVariant read;
    ASSERT_TRUE(row->StringToValue(read, shown, wxPG_EDITABLE_VALUE)) << what;
    EXPECT_EQ(read.GetString(), text) << what;
  }
}

// What a user types on the label's row: the row's escapes become their
// characters, and a backslash before anything else is kept as typed.
TEST_F(CustomPropertiesTest, LabelRowReadsTypedEscapesAndKeepsOtherBackslashes) {
  struct Case {
    const char* typed;
    std::string_view text;
  };
  const Case cases[] = {
      {"C:\\\\new\\\\notes\\nB\\n", "C:\\new\\notes\nB\n"},
      {"one\\ntwo", "one\ntwo"},
      {"C:\\Data\\x", "C:\\Data\\x"},
      {"ends with \\", "ends with \\"},
      {"a\\\\\\nb", "a\\\nb"},
      {"x\\ty\\rz", "x\ty\rz"},
      // \x and two hex digits is read only for the characters the row shows that way.
      {"a\\x00b", "a\0b"sv},
      {"esc\\x1B", "esc\x1b"},
      {"\\x41 \\x0a \\x20", "\\x41 \\x0a \\x20"},
      {"C:\\xfiles\\x0", "C:\\xfiles\\x0"},
      {"ends with \\x", "ends with \\x"},
      {"\\\\x00", "\\x00"},
  };
  auto* row = Add(new PropertyGridLabelEditor("Value", wxPG_LABEL, "old"));
  for (const Case& c : cases) {
    wxVariant read = row->GetValue();
    ASSERT_TRUE(row->StringToValue(read, c.typed, wxPG_EDITABLE_VALUE)) << c.typed;
    EXPECT_EQ(read.GetString(), wxString::FromUTF8(c.text.data(), c.text.size())) << c.typed;
  }
}

// The button actions, opened as the grid opens them.
class OpenLabel : public PropertyGridLabelEditor {
 public:
  using PropertyGridLabelEditor::DisplayEditorDialog;
  using PropertyGridLabelEditor::PropertyGridLabelEditor;
};

class OpenFormula : public PropertyGridFormulaEditor {
 public:
  using PropertyGridFormulaEditor::DisplayEditorDialog;
  using PropertyGridFormulaEditor::PropertyGridFormulaEditor;
};

// Types into the label editor and presses one of its buttons.
class PressLabelButton : public wxExpectModalBase<LabelEditorDialog, PressLabelButton> {
 public:
  PressLabelButton(long buttonId, wxString typed, wxString* shown)
      : buttonId_(buttonId), typed_(std::move(typed)), shown_(shown) {}

 protected:
  int OnInvoked(LabelEditorDialog* dialog) const override {
    *shown_ = dialog->GetText();
    dialog->GetTextCtrl()->SetValue(typed_);
    auto* button = wxDynamicCast(dialog->FindWindow(buttonId_), wxButton);
    if (button == nullptr) return wxID_ABORT;
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
    return dialog->GetReturnCode();
  }

 private:
  long buttonId_;
  wxString typed_;
  wxString* shown_;
};

TEST_F(CustomPropertiesTest, LabelRowTakesTheTextOnlyFromSave) {
  auto* row = Add(new OpenLabel("Value", wxPG_LABEL, "one\ntwo"));
  wxPropertyGrid* grid = inspector->GetManager()->GetGrid();
  wxString shown;
  wxVariant value = row->GetValue();
  bool changed = true;
  wxTEST_DIALOG(changed = row->DisplayEditorDialog(grid, value),
                PressLabelButton(LabelEditorDialog::ID_BTN_CLOSE, "typed but closed", &shown));
  EXPECT_FALSE(changed);
  EXPECT_EQ(shown, "one\ntwo");
  EXPECT_EQ(value.GetString(), "one\ntwo");

  // Saved as it was shown: no change to report.
  wxTEST_DIALOG(changed = row->DisplayEditorDialog(grid, value),
                PressLabelButton(LabelEditorDialog::ID_BTN_SAVE, "one\ntwo", &shown));
  EXPECT_FALSE(changed);
  EXPECT_EQ(value.GetString(), "one\ntwo");

  // The editor's text is taken as it is, a typed backslash-n included.
  wxTEST_DIALOG(changed = row->DisplayEditorDialog(grid, value),
                PressLabelButton(LabelEditorDialog::ID_BTN_SAVE, "three\nfour\\n", &shown));
  EXPECT_TRUE(changed);
  EXPECT_EQ(value.GetString(), "three\nfour\\n");

  wxTEST_DIALOG(changed = row->DisplayEditorDialog(grid, value),
                PressLabelButton(LabelEditorDialog::ID_BTN_SAVE, "", &shown));
  EXPECT_TRUE(changed);
  EXPECT_EQ(value.GetString(), "");

  wxVariant empty{wxString()};
  wxTEST_DIALOG(changed = row->DisplayEditorDialog(grid, empty),
                PressLabelButton(LabelEditorDialog::ID_BTN_SAVE, "", &shown));
  EXPECT_FALSE(changed);
  EXPECT_EQ(shown, "");
  EXPECT_EQ(empty.GetString(), "");
}

// Reads what the formula editor shows, optionally types a new text, and
// ends it with the answer.
class AnswerFormula : public wxExpectModalBase<FormulaEditorDialog, AnswerFormula> {
 public:
  AnswerFormula(int answer, wxString* shown, wxSize* size, Quorvel** report, wxString typed = wxString())
      : answer_(answer), shown_(shown), size_(size), report_(report), typed_(std::move(typed)) {}

 protected:
  int OnInvoked(FormulaEditorDialog* dialog) const override {
    *shown_ = dialog->GetEditor()->GetText();
    *size_ = dialog->GetSize();
    *report_ = dialog->GetReport();
    if (!typed_.empty()) dialog->GetEditor()->SetText(typed_);
    return answer_;
  }

 private:
  int answer_;
  wxString* shown_;
  wxSize* size_;
  Quorvel** report_;
  wxString typed_;
};

TEST_F(CustomPropertiesTest, FormulaRowOpensTheFormulaEditorAndKeepsTheFormulaUnlessSaved) {
  auto* row = Add(new OpenFormula("Formula", wxPG_LABEL, "return 1", report.get()));
  wxPropertyGrid* grid = inspector->GetManager()->GetGrid();
  wxVariant value = row->GetValue();
  wxString shown;
  wxSize size;
  Quorvel* shownReport = nullptr;
  bool changed = true;
  wxTEST_DIALOG(changed = row->DisplayEditorDialog(grid, value),
                AnswerFormula(wxID_CANCEL, &shown, &size, &shownReport, "return 99"));
  EXPECT_FALSE(changed);
  EXPECT_EQ(value.GetString(), "return 1");
  EXPECT_EQ(shown, "return 1");
  EXPECT_EQ(size, wxSize(920, 620));
  EXPECT_EQ(shownReport, report.get());
  // Saved without typing: no change to report.
  wxTEST_DIALOG(changed = row->DisplayEditorDialog(grid, value),
                AnswerFormula(wxID_OK, &shown, &size, &shownReport));
  EXPECT_FALSE(changed);
  EXPECT_EQ(value.GetString(), "return 1");
  wxTEST_DIALOG(changed = row->DisplayEditorDialog(grid, value),
                AnswerFormula(wxID_OK, &shown, &size, &shownReport, "return 2\nend"));
  EXPECT_TRUE(changed);
  EXPECT_EQ(value.GetString(), "return 2\nend");
}

class OpenLongText : public LongTextProperty {
 public:
  using LongTextProperty::DisplayEditorDialog;
  using LongTextProperty::LongTextProperty;
};

// The toolkit's text editor behind a long text row: reads what it shows,
// types at its start (nothing when typed is empty) and ends it with OK.
class AnswerLongText : public wxExpectModalBase<wxDialog, AnswerLongText> {
 public:
  AnswerLongText(wxString typed, wxString* shown) : typed_(std::move(typed)), shown_(shown) {}

 protected:
  int OnInvoked(wxDialog* dialog) const override {
    wxTextCtrl* text = nullptr;
    for (wxWindow* child : dialog->GetChildren()) {
      if (auto* found = dynamic_cast<wxTextCtrl*>(child); found != nullptr && found->IsMultiLine()) text = found;
    }
    if (text == nullptr) return wxID_ABORT;
    *shown_ = text->GetValue();
    text->SetInsertionPoint(0);
    text->WriteText(typed_);
    return wxID_OK;
  }

 private:
  wxString typed_;
  wxString* shown_;
};

// Whatever backslashes, line breaks and tabs a text holds, the row shows it
// as it is and its editor shows it and gives it back as it is; an OK
// without typing is no change.
TEST_F(CustomPropertiesTest, LongTextRowAndItsEditorKeepEveryText) {
  const char* const texts[] = {
      "C:\\new\\data", "a\\\\b", "a\\nb", "one\ntwo", "tab\there", "dos\r\nline", "ends with \\", "\\",
      "a\\qb \\x", "\\\\n\n\t", "", "caf\xC3\xA9 \xE2\x82\xAC",
  };
  wxPropertyGrid* grid = inspector->GetManager()->GetGrid();
  int n = 0;
  for (const char* held : texts) {
    const wxString text = wxString::FromUTF8(held);
    auto* row = Add(new OpenLongText("Value", wxString::Format("Value%d", ++n), text));
    EXPECT_EQ(row->GetValueAsString(wxPG_EDITABLE_VALUE).utf8_string(), held);
    wxVariant value = row->GetValue();
    EXPECT_FALSE(row->StringToValue(value, row->GetValueAsString(wxPG_EDITABLE_VALUE), wxPG_EDITABLE_VALUE)) << held;

    wxString shown;
    bool changed = true;
    wxTEST_DIALOG(changed = row->DisplayEditorDialog(grid, value), AnswerLongText("", &shown));
    EXPECT_FALSE(changed) << held;
    EXPECT_EQ(shown.utf8_string(), held);
    EXPECT_EQ(value.GetString().utf8_string(), held);

    wxTEST_DIALOG(changed = row->DisplayEditorDialog(grid, value), AnswerLongText("x\\n", &shown));
    EXPECT_TRUE(changed) << held;
    EXPECT_EQ(value.GetString().utf8_string(), "x\\n" + std::string(held));
  }
}

// The toolkit's text controls cannot hold a NUL (a multi-line one refuses a
// text holding one whole, the formula editor cuts it there): each editor
// shows the rest of the text, a Save without typing is no change, and the
// row keeps the NUL.
TEST_F(CustomPropertiesTest, EditorsOnATextHoldingANulShowTheRestAndSaveWithoutTypingIsNoChange) {
  const wxString held = wxString::FromUTF8("one\0two\nthree"sv.data(), 14);
  const wxString rest = "onetwo\nthree";
  wxPropertyGrid* grid = inspector->GetManager()->GetGrid();
  wxString shown;
  bool changed = true;

  auto* label = Add(new OpenLabel("Value", wxPG_LABEL, held));
  wxVariant value = label->GetValue();
  wxTEST_DIALOG(changed = label->DisplayEditorDialog(grid, value),
                PressLabelButton(LabelEditorDialog::ID_BTN_SAVE, rest, &shown));
  EXPECT_EQ(shown, rest);
  EXPECT_FALSE(changed);
  EXPECT_EQ(value.GetString(), held);

  auto* formula = Add(new OpenFormula("Formula", wxPG_LABEL, held, report.get()));
  value = formula->GetValue();
  wxSize size;
  Quorvel* shownReport = nullptr;
  wxTEST_DIALOG(changed = formula->DisplayEditorDialog(grid, value),
                AnswerFormula(wxID_OK, &shown, &size, &shownReport));
  EXPECT_EQ(shown, rest);
  EXPECT_FALSE(changed);
  EXPECT_EQ(value.GetString(), held);

  auto* text = Add(new OpenLongText("Visible when", wxPG_LABEL, held));
  value = text->GetValue();
  wxTEST_DIALOG(changed = text->DisplayEditorDialog(grid, value), AnswerLongText("", &shown));
  EXPECT_EQ(shown, rest);
  EXPECT_FALSE(changed);
  EXPECT_EQ(value.GetString(), held);
  // Typed in the editor: its text is taken, and the NUL it could not hold is gone.
  wxTEST_DIALOG(changed = text->DisplayEditorDialog(grid, value), AnswerLongText("x", &shown));
  EXPECT_TRUE(changed);
  EXPECT_EQ(value.GetString(), "x" + rest);
}

}  // namespace
}  // namespace inspectortest
