// The formula editor dialog under the toolkit, driven through its own events.
#include "inspector/formula_editor_dialog.h"

#include <cstdlib>
#include <functional>
#include <memory>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/splitter.h>
#include <wx/srchctrl.h>
#include <wx/stattext.h>
#include <wx/stc/stc.h>
#include <wx/testing.h>
#include <wx/timer.h>

#include "model/quorvel.h"
#include "model/report_tables.h"

namespace {

// Decodes the literal as UTF-8, so strings such as "żółw" compare correctly with what the editor
// returns.
wxString U(const char* text) { return wxString::FromUTF8(text); }

// Answers a message box with OK and keeps its text and caption.
class MessageCapture : public wxExpectModalBase<wxMessageDialog> {
 public:
  MessageCapture(wxString* message, wxString* caption) : message(message), caption(caption) {}

 protected:
  int OnInvoked(wxMessageDialog* dialog) const override {
    *message = dialog->GetMessage();
    *caption = dialog->GetTitle();
    return wxID_OK;
  }

 private:
  wxString* message;
  wxString* caption;
};

// Searches depth-first through every child window, not only buttons, and returns the first button
// whose label matches, or nullptr.
wxButton* FindButton(wxWindow* parent, const wxString& label) {
  for (wxWindow* child : parent->GetChildren()) {
    if (auto* button = dynamic_cast<wxButton*>(child); button && button->GetLabel() == label) return button;
    if (wxButton* found = FindButton(child, label)) return found;
  }
  return nullptr;
}

// Sends a button event through the button's own handlers, so the dialog's handler runs at once
// without any mouse input. A failed ASSERT returns only from this helper, not from the calling
// test.
void Click(wxButton* button) {
  ASSERT_NE(button, nullptr);
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  button->ProcessWindowEvent(event);
}

// Only a key-down event is sent, with Control set as given. The return value tells whether some
// handler took the key.
bool SendKey(wxWindow* window, int key, bool control) {
  wxKeyEvent event(wxEVT_KEY_DOWN);
  event.m_keyCode = key;
  event.m_controlDown = control;
  event.SetEventObject(window);
  return window->ProcessWindowEvent(event);
}

class FormulaEditorDialogTest : public ::testing::Test {
 protected:
  // Reset deletes any dialog left by an earlier Open in the same test. The yield lets layout and
  // pending events run before checks are made.
  void Open(const wxString& formula) {
    dialog.reset(new FormulaEditorDialog(nullptr, &report, formula));
    dialog->Show();
    wxYield();
  }
  void TearDown() override {
    if (dialog) dialog->Hide();
    dialog.reset();
  }
  wxStyledTextCtrl& Editor() { return *dialog->GetEditor(); }
  void PutCaretAfter(const wxString& prefix) {
    const int at = static_cast<int>(prefix.utf8_str().length());
    Editor().SetSelection(at, at);
  }
  // Runs the dialog modally while action runs inside its loop; a stuck
  // dialog ends with wxID_ABORT instead of hanging the suite.
  int RunModal(std::function<void()> action) {
    wxTimer guard;
    guard.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      if (dialog->IsModal()) dialog->EndModal(wxID_ABORT);
    });
    guard.StartOnce(30000);
    dialog->Hide();
    dialog->CallAfter(action);
    return dialog->ShowModal();
  }

  Quorvel report{"R"};
  std::unique_ptr<FormulaEditorDialog> dialog;
};

// Loading the formula must leave no undo history and no modified flag, with the caret at the end
// of the text.
TEST_F(FormulaEditorDialogTest, OpensWithTheFormulaAndNoUndoableChange) {
  report.variables->Add("total", "return 1");
  Open(U("return {@total} -- żółw"));
  EXPECT_EQ(dialog->GetTitle(), "Lua formula editor");
  EXPECT_EQ(dialog->GetMinSize(), wxSize(720, 460));
  EXPECT_EQ(Editor().GetText(), U("return {@total} -- żółw"));
  EXPECT_FALSE(Editor().CanUndo());
  EXPECT_FALSE(Editor().GetModify());
  EXPECT_EQ(Editor().GetCurrentPos(), Editor().GetLength());
  EXPECT_EQ(Editor().GetLexer(), wxSTC_LEX_LUA);
  EXPECT_FALSE(Editor().GetUseTabs());
  EXPECT_EQ(Editor().GetIndent(), 4);
  EXPECT_EQ(Editor().StyleGetForeground(wxSTC_LUA_WORD), wxColour(0, 0, 200));
  EXPECT_EQ(Editor().StyleGetBackground(wxSTC_LUA_STRINGEOL), wxColour(190, 0, 0));
  EXPECT_EQ(Editor().GetMarginWidth(1), 0);
  // Margin 1 is hidden, while margin 0 keeps some width.
  EXPECT_GT(Editor().GetMarginWidth(0), 0);
  EXPECT_EQ(dialog->GetSplitter()->GetSashPosition(), 260);
  ASSERT_NE(FindButton(dialog.get(), "Save"), nullptr);
  EXPECT_EQ(FindButton(dialog.get(), "Save")->GetId(), wxID_OK);
  EXPECT_EQ(dialog->GetDescription()->GetLabel(), "Select an item to see its description.");
}

// The dialog must be centred within one pixel on the client area of the display holding the
// parent, even though it was given position (3, 4). Display 0 is used when the frame is found on
// no display.
TEST_F(FormulaEditorDialogTest, OpensCentredOnTheScreenWhateverItsParent) {
  // The property grid that opens it is a narrow pane near a screen corner.
  auto* frame = new wxFrame(nullptr, wxID_ANY, "grid", wxPoint(0, 0), wxSize(200, 150));
  frame->Show();
  wxYield();
  const int found = wxDisplay::GetFromWindow(frame);
  const wxRect display = wxDisplay(found == wxNOT_FOUND ? 0u : static_cast<unsigned>(found)).GetClientArea();
  {
    FormulaEditorDialog opened(frame, &report, "return 1", wxPoint(3, 4), wxSize(920, 620));
    const wxRect rect = opened.GetRect();
    const wxPoint centre(rect.x + rect.width / 2, rect.y + rect.height / 2);
    const wxPoint screenCentre(display.x + display.width / 2, display.y + display.height / 2);
    EXPECT_LE(std::abs(centre.x - screenCentre.x), 1) << "at " << rect.x << "," << rect.y;
    EXPECT_LE(std::abs(centre.y - screenCentre.y), 1) << "at " << rect.x << "," << rect.y;
  }
  frame->Destroy();
  wxYield();
}

// Widening the dialog keeps the sash at 260, so the editor pane gains all 300 pixels.
TEST_F(FormulaEditorDialogTest, WiderDialogGivesTheWidthToTheEditor) {
  Open("");
  const int editorWidth = Editor().GetSize().GetWidth();
  dialog->SetSize(dialog->GetSize() + wxSize(300, 0));
  dialog->Layout();
  wxYield();
  EXPECT_EQ(dialog->GetSplitter()->GetSashPosition(), 260);
  EXPECT_EQ(Editor().GetSize().GetWidth(), editorWidth + 300);
}

// Ctrl+Enter, from either the main or the numpad Enter key, closes the dialog with wxID_OK and
// inserts no line break. The second Open replaces the first dialog.
TEST_F(FormulaEditorDialogTest, ControlEnterEndsWithOk) {
  Open("return 1");
  const int result = RunModal([this] { SendKey(&Editor(), WXK_RETURN, true); });
  EXPECT_EQ(result, wxID_OK);
  EXPECT_EQ(Editor().GetText(), "return 1");  // no line break typed
  Open("return 2");
  EXPECT_EQ(RunModal([this] { SendKey(&Editor(), WXK_NUMPAD_ENTER, true); }), wxID_OK);
}

// Enter without Control is not taken by the dialog, so the editor inserts a line break and the
// dialog stays open.
TEST_F(FormulaEditorDialogTest, PlainEnterGoesToTheEditor) {
  Open("return 1");
  PutCaretAfter("return");
  SendKey(&Editor(), WXK_RETURN, false);
  wxYield();
  EXPECT_TRUE(dialog->IsShown());
  EXPECT_TRUE(Editor().GetText().Contains("\n")) << Editor().GetText();
}

// Completion starts from the word before the caret. With "str", the first sorted word beginning
// with it is string.byte, and the Control+Space key itself adds no space.
TEST_F(FormulaEditorDialogTest, ControlSpaceOpensCompletionOnTheTypedWord) {
  Open("x = str");
  SendKey(&Editor(), WXK_SPACE, true);
  wxYield();
  EXPECT_TRUE(Editor().AutoCompActive());
  EXPECT_EQ(Editor().AutoCompGetCurrentText(), "string.byte");
  EXPECT_EQ(Editor().GetText(), "x = str");  // the key typed no space
  Editor().AutoCompCancel();
}

// The 66 words must be in strictly ascending case-sensitive order, which also rules out
// duplicates. Scintilla's completion list relies on that sorted order when it looks up the typed
// word.
TEST_F(FormulaEditorDialogTest, CompletionWordsAreSortedForCaseSensitiveMatching) {
  const wxArrayString words = wxSplit(kFormulaCompletionWords, ' ');
  EXPECT_EQ(words.size(), 66u);
  for (size_t i = 1; i < words.size(); ++i) EXPECT_LT(words[i - 1].compare(words[i]), 0) << words[i];
}

// Formatting replaces the text in one undo step: one Undo restores the original, and nothing
// remains to undo. The caret is left at 0.
TEST_F(FormulaEditorDialogTest, FormatLuaIsOneUndoStep) {
  Open("if a then x=1 else x=2 end return x");
  Click(FindButton(dialog.get(), "Format Lua"));
  EXPECT_EQ(Editor().GetText(), "if a then\n    x=1\nelse\n    x=2\nend\nreturn x");
  EXPECT_EQ(Editor().GetCurrentPos(), 0);
  Editor().Undo();
  EXPECT_EQ(Editor().GetText(), "if a then x=1 else x=2 end return x");
  EXPECT_FALSE(Editor().CanUndo());
}

// When formatting would produce the same text, no undo step is recorded and the caret stays at
// byte 4.
TEST_F(FormulaEditorDialogTest, FormatLuaOnFormattedTextChangesNothing) {
  Open("if a then\n    x=1\nend");
  PutCaretAfter("if a");
  Click(FindButton(dialog.get(), "Format Lua"));
  EXPECT_FALSE(Editor().CanUndo());
  EXPECT_EQ(Editor().GetCurrentPos(), 4);
}

TEST_F(FormulaEditorDialogTest, CheckSyntaxSelectsTheErrorLine) {
  const wxString formula = "local a = 1\nlocal b = 2\nreturn a +* b";
  Open(formula);
  wxString message, caption;
  wxTEST_DIALOG(Click(FindButton(dialog.get(), "Check syntax")), MessageCapture(&message, &caption));
  EXPECT_EQ(caption, "Lua syntax error");
  EXPECT_TRUE(message.StartsWith("[string \"formula\"]:3:")) << message;
  EXPECT_EQ(Editor().GetSelectedText(), "return a +* b");
  EXPECT_EQ(Editor().GetText(), formula);  // a failed check loses nothing
}

// The check accepts report placeholders such as {$orders.amount}, even though they are not Lua
// syntax on their own.
TEST_F(FormulaEditorDialogTest, CheckSyntaxOnCorrectFormula) {
  Open("return {$orders.amount} * 2");
  wxString message, caption;
  wxTEST_DIALOG(Click(FindButton(dialog.get(), "Check syntax")), MessageCapture(&message, &caption));
  EXPECT_EQ(caption, "Syntax check");
  EXPECT_EQ(message, "Lua syntax is correct.");
}

// The text holds a lone surrogate at 0xDC00. Only that character becomes U+FFFD and the rest is
// kept. The string opened by 'open is never closed, which gives the expected "unfinished string"
// error.
TEST_F(FormulaEditorDialogTest, BadTextKeepsEverythingTyped) {
  // A lone surrogate cannot become UTF-8: it alone is replaced.
  wxString formula = U("return 'ż");
  formula.Append(wxUniChar(0xDC00));
  formula.Append(U("ł' .. 'open"));
  Open(formula);
  EXPECT_EQ(Editor().GetText(), U("return 'ż\uFFFDł' .. 'open"));
  wxString message, caption;
  wxTEST_DIALOG(Click(FindButton(dialog.get(), "Check syntax")), MessageCapture(&message, &caption));
  EXPECT_EQ(caption, "Lua syntax error");
  EXPECT_TRUE(message.Contains("unfinished string")) << message;
  EXPECT_EQ(Editor().GetText(), U("return 'ż\uFFFDł' .. 'open"));
}

// Only the character just before the caret is checked. brace and match are byte positions, and an
// unmatched closing brace gives Bad with match -1.
TEST_F(FormulaEditorDialogTest, BraceBeforeTheCaretIsHighlighted) {
  struct Case {
    const char* text;
    const char* caretAfter;
    FormulaBraceHighlight::Kind kind;
    int brace;
    int match;
  };
  const Case cases[] = {
      {"f(a)", "f(a)", FormulaBraceHighlight::Pair, 3, 1},
      {"x)", "x)", FormulaBraceHighlight::Bad, 1, -1},
      {"f(a)", "f", FormulaBraceHighlight::None, -1, -1},  // caret just before "("
      {"", "", FormulaBraceHighlight::None, -1, -1},
      {"t[{1}]", "t[{1}", FormulaBraceHighlight::Pair, 4, 2},
  };
  Open("");
  for (const Case& c : cases) {
    Editor().SetText(c.text);
    PutCaretAfter(c.caretAfter);
    const FormulaBraceHighlight h = FindBraceHighlight(Editor());
    EXPECT_EQ(h.kind, c.kind) << c.text << " / " << c.caretAfter;
    EXPECT_EQ(h.brace, c.brace) << c.text;
    if (c.kind == FormulaBraceHighlight::Pair) {
      EXPECT_EQ(h.match, c.match) << c.text;
    }
  }
}

// The drag text is the fixed prefix, then the insert text, then the 0x1F character and the
// placeholder. The separator and placeholder are left out when the placeholder is empty. Text
// without the prefix is rejected.
TEST_F(FormulaEditorDialogTest, DragTextRoundTrips) {
  wxString insert, placeholder;
  const wxString text = FormulaSymbolDragText("if x then\nend", "x");
  EXPECT_EQ(text, wxString("QuorvelsFormulaSymbol:if x then\nend") + wxUniChar(0x1F) + "x");
  ASSERT_TRUE(ParseFormulaSymbolDragText(text, insert, placeholder));
  EXPECT_EQ(insert, "if x then\nend");
  EXPECT_EQ(placeholder, "x");
  ASSERT_TRUE(ParseFormulaSymbolDragText("QuorvelsFormulaSymbol:math.pi", insert, placeholder));
  EXPECT_EQ(insert, "math.pi");
  EXPECT_TRUE(placeholder.empty());
  EXPECT_FALSE(ParseFormulaSymbolDragText("math.pi", insert, placeholder));
}

// The drop point is a few pixels inside the glyph at the byte offset after "żółw = ", so the text
// lands before the "+". A move offered by the drag source is answered with a copy.
TEST_F(FormulaEditorDialogTest, DroppedSymbolLandsAtTheDropPoint) {
  Open(U("żółw = + 1"));
  wxDropTarget* target = Editor().GetDropTarget();
  auto* drop = dynamic_cast<FormulaEditorDropTarget*>(target);
  ASSERT_NE(drop, nullptr);
  const wxPoint point = Editor().PointFromPosition(static_cast<int>(wxString(U("żółw = ")).utf8_str().length()));
  EXPECT_EQ(drop->OnDragOver(point.x + 1, point.y + 2, wxDragMove), wxDragCopy);
  EXPECT_TRUE(drop->OnDropText(point.x + 1, point.y + 2, FormulaSymbolDragText("math.max(value, 0)", "value")));
  EXPECT_EQ(Editor().GetText(), U("żółw = math.max(value, 0)+ 1"));
  EXPECT_EQ(Editor().GetSelectedText(), "value");

  // Plain text from another program, or from the editor itself, is refused.
  EXPECT_FALSE(drop->OnDropText(point.x + 1, point.y + 2, "math.max(value, 0)"));
  EXPECT_EQ(Editor().GetText(), U("żółw = math.max(value, 0)+ 1"));
}

// Changing the filter text rebuilds the tree. Selecting a category shows a general hint, and
// selecting an entry shows its own description. Activating an entry inserts it at the caret and
// selects its placeholder; the insert text of table.sort differs from its label.
TEST_F(FormulaEditorDialogTest, CatalogueSelectionFilterAndActivation) {
  Open("x = ");
  wxTreeCtrl* tree = dialog->GetSymbolTree();
  dialog->GetFilter()->SetValue("SORT");  // the text-changed event rebuilds the tree
  wxYield();
  wxTreeItemIdValue cookie;
  const wxTreeItemId category = tree->GetFirstChild(tree->GetRootItem(), cookie);
  ASSERT_TRUE(category.IsOk());
  EXPECT_EQ(tree->GetItemText(category), "Table functions");
  EXPECT_FALSE(tree->GetNextSibling(category).IsOk());

  tree->SelectItem(category);
  wxYield();
  EXPECT_EQ(dialog->GetDescription()->GetLabel(), "Double-click a function or report value to insert it.");

  wxTreeItemIdValue inner;
  const wxTreeItemId entry = tree->GetFirstChild(category, inner);
  tree->SelectItem(entry);
  wxYield();
  EXPECT_TRUE(dialog->GetDescription()->GetLabel().Contains("Sorts table elements"));

  wxTreeEvent activated(wxEVT_TREE_ITEM_ACTIVATED, tree, entry);
  tree->ProcessWindowEvent(activated);
  EXPECT_EQ(Editor().GetText(), "x = table.sort(value)");
  EXPECT_EQ(Editor().GetSelectedText(), "value");

  dialog->GetFilter()->SetValue("");
  wxYield();
  size_t categories = 0;
  for (wxTreeItemId row = tree->GetFirstChild(tree->GetRootItem(), cookie); row.IsOk();
       row = tree->GetNextChild(tree->GetRootItem(), cookie))
    ++categories;
  // Clearing the filter brings back only the eight fixed categories, because this report has no
  // values and empty categories are hidden.
  EXPECT_EQ(categories, 8u);  // the report has no values yet
}

}  // namespace
