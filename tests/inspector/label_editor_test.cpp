// The label editor's window: its title, controls, window names and buttons.
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "inspector/label_editor_dialog.h"
#include "inspector_fixture.h"

namespace inspectortest {
namespace {

// The fixture supplies the frame that parents each dialog.
class LabelEditorTest : public InspectorTest {};

TEST_F(LabelEditorTest, HasItsNamedControlsAndNoStockButtons) {
  // Built but never shown; its children are checked where they stand.
  LabelEditorDialog dialog(frame, "first line\nsecond line");
  EXPECT_EQ(dialog.GetTitle(), "Label editor");
  EXPECT_EQ(dialog.GetName(), "id");
  EXPECT_FALSE(dialog.HasFlag(wxRESIZE_BORDER));

  struct Control {
    const char* name;
    long id;
    const char* label;
  };
  const Control controls[] = {{"ID_STATICTEXT1", LabelEditorDialog::ID_STATICTEXT1, "Label value"},
                              {"ID_BTN_SAVE", LabelEditorDialog::ID_BTN_SAVE, "Save"},
                              {"ID_BTN_CLOSE", LabelEditorDialog::ID_BTN_CLOSE, "Close"}};
  for (const Control& control : controls) {
    // With the dialog as parent, the name search stays inside the dialog.
    wxWindow* window = wxWindow::FindWindowByName(control.name, &dialog);
    ASSERT_NE(window, nullptr) << control.name;
    EXPECT_EQ(window->GetId(), control.id) << control.name;
    EXPECT_EQ(window->GetLabel(), control.label) << control.name;
  }
  // wxDynamicCast gives null for a missing control and for one that is no text control, so the
  // assertion catches both.
  auto* text = wxDynamicCast(wxWindow::FindWindowByName("ID_TEXTCTRL1", &dialog), wxTextCtrl);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetId(), LabelEditorDialog::ID_TEXTCTRL1);
  EXPECT_TRUE(text->IsMultiLine());
  EXPECT_EQ(text->GetValue(), "first line\nsecond line");
  // The one line break yields two lines.
  EXPECT_EQ(text->GetNumberOfLines(), 2);

  // The four ids are distinct and none is the toolkit's OK or Cancel.
  const long ids[] = {LabelEditorDialog::ID_STATICTEXT1, LabelEditorDialog::ID_TEXTCTRL1,
                      LabelEditorDialog::ID_BTN_SAVE, LabelEditorDialog::ID_BTN_CLOSE};
  // Each pair once: four ids give six comparisons.
  for (size_t i = 0; i < std::size(ids); ++i)
    for (size_t j = i + 1; j < std::size(ids); ++j) EXPECT_NE(ids[i], ids[j]);
  // With no stock buttons, only the Save and Close handlers decide how the dialog ends.
  EXPECT_EQ(dialog.FindWindow(wxID_OK), nullptr);
  EXPECT_EQ(dialog.FindWindow(wxID_CANCEL), nullptr);
  // Fitted to its contents.
  EXPECT_EQ(dialog.GetMinSize(), dialog.GetSize());
}

TEST_F(LabelEditorTest, SaveEndsWithOkAndCloseWithCancelInARealModalRun) {
  struct Case {
    long button;
    int expected;
  };
  for (const Case c : {Case{LabelEditorDialog::ID_BTN_SAVE, wxID_OK}, Case{LabelEditorDialog::ID_BTN_CLOSE, wxID_CANCEL}}) {
    LabelEditorDialog dialog(frame, "text");
    // Pressed from inside the dialog's own modal loop.
    dialog.CallAfter([&dialog, c] {
      wxWindow* button = dialog.FindWindow(c.button);
      wxCommandEvent click(wxEVT_BUTTON, c.button);
      click.SetEventObject(button);
      button->ProcessWindowEvent(click);
    });
    EXPECT_EQ(dialog.ShowModal(), c.expected);
  }
}

}  // namespace
}  // namespace inspectortest
