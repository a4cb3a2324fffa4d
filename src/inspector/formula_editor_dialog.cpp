/*
 * Implements the formula editor dialog. The constructor lays out a toolbar, then a splitter with
 * the catalogue panel (filter, symbol tree, description) on the left and a Lua-styled editor on
 * the right, loads the formula and binds the handlers. Catalogue entries reach the editor in two
 * ways: double-clicking inserts at the selection, and dragging packs insert text and placeholder
 * into one plain string that FormulaEditorDropTarget unpacks at the drop point. Filter edits
 * rebuild the tree, while Format Lua, Check syntax, Ctrl+Space completion, Ctrl+Enter and brace
 * highlighting all act on the editor's current text.
 */
#include "inspector/formula_editor_dialog.h"

#include <algorithm>
#include <string>

#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/srchctrl.h>
#include <wx/stattext.h>
#include <wx/stc/stc.h>

#include "base/utf8_text.h"
#include "inspector/formula_catalogue.h"
#include "inspector/lua_formatter.h"
#include "run_support/work_beat.h"

// The words are kept in byte order, capitals first, and completion is set case-sensitive below to
// agree with that order, since Scintilla matches typed text against a sorted list.
const char* const kFormulaCompletionWords =
    "DateFormat FormatDate NumberToText assert error getmetatable ipairs math.abs math.acos math.asin math.atan "
    "math.atan2 math.ceil math.cos math.deg math.exp math.floor math.fmod math.log math.log10 math.max math.min "
    "math.modf math.pi math.pow math.rad math.random math.sin math.sqrt math.tan next os.clock os.date os.difftime "
    "os.time pairs pcall print rawequal rawget rawset select setmetatable string.byte string.char string.find "
    "string.format string.gmatch string.gsub string.len string.lower string.match string.rep string.reverse "
    "string.sub string.upper table.concat table.insert table.maxn table.remove table.sort tonumber tostring type "
    "unpack xpcall";

// Example: insert text "sum(x)" with placeholder "x" gives the prefix, "sum(x)", the separator
// character, then "x". An empty placeholder still leaves a trailing separator, which the parser
// reads back as an empty placeholder.
wxString FormulaSymbolDragText(const wxString& insertText, const wxString& placeholder) {
  return wxString(kFormulaSymbolDragPrefix) + insertText + wxString(kFormulaSymbolSeparator) + placeholder;
}

bool ParseFormulaSymbolDragText(const wxString& text, wxString& insertText, wxString& placeholder) {
  wxString rest;
  // Text dragged in from anywhere else lacks the prefix and is refused here, so only catalogue
  // entries are dropped.
  if (!text.StartsWith(kFormulaSymbolDragPrefix, &rest)) return false;
  // Only the first separator splits, so a separator inside the placeholder stays part of it. With
  // no separator the whole rest is the insert text, and the placeholder is cleared so that no
  // earlier value survives in the out-parameter.
  const size_t separator = rest.find(kFormulaSymbolSeparator);
  if (separator == wxString::npos) {
    insertText = rest;
    placeholder.clear();
  } else {
    insertText = rest.Left(separator);
    placeholder = rest.Mid(separator + 1);
  }
  return true;
}

// While dragging, the caret follows the character position under the pointer, so the user sees
// where the drop will land. A position of -1 refuses the drag at that point.
wxDragResult FormulaEditorDropTarget::OnDragOver(wxCoord x, wxCoord y, wxDragResult) {
  if (!editor) return wxDragNone;
  const int q = editor->PositionFromPoint(wxPoint(x, y));
  if (q == -1) return wxDragNone;
  editor->SetSelection(q, q);
  editor->EnsureCaretVisible();
  return wxDragCopy;
}

// The drop position is computed again from the coordinates instead of relying on the caret moved
// in OnDragOver. The text goes in at that position so the placeholder can be selected in it.
bool FormulaEditorDropTarget::OnDropText(wxCoord x, wxCoord y, const wxString& text) {
  wxString insertText;
  wxString placeholder;
  if (!editor || !ParseFormulaSymbolDragText(text, insertText, placeholder)) return false;
  const int q = editor->PositionFromPoint(wxPoint(x, y));
  if (q == -1) return false;
  InsertSymbolText(editor, insertText, placeholder, q);
  return true;
}

namespace {

// Width in pixels of the catalogue pane; it is used for the split and again after Layout in the
// constructor.
constexpr int kSashPosition = 260;

void SetEditorText(wxStyledTextCtrl* editor, const wxString& text) {
  // Raw UTF-8, so a character the toolkit's conversion would refuse becomes
  // U+FFFD instead of emptying the whole formula.
  const std::string bytes = DbToUtf8(text);
  // ClearAll empties the document first, so the editor holds only the new formula's bytes.
  editor->ClearAll();
  editor->AddTextRaw(bytes.data(), static_cast<int>(bytes.size()));
}

}  // namespace

FormulaEditorDialog::FormulaEditorDialog(wxWindow* parent, Quorvel* report, const wxString& formula,
                                         const wxPoint& position, const wxSize& size)
    : wxDialog(parent, wxID_ANY, _("Lua formula editor"), position, size,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxMAXIMIZE_BOX),
      report(report) {
  SetMinSize(wxSize(720, 460));
  auto* main = new wxBoxSizer(wxVERTICAL);

  auto* tools = new wxBoxSizer(wxHORIZONTAL);
  tools->Add(new wxStaticText(this, wxID_ANY,
                              _("Lua 5.1 formula. Drag or double-click a symbol to insert it. Ctrl+Space shows "
                                "function completion.")),
             1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  auto* formatButton = new wxButton(this, wxID_ANY, _("Format Lua"));
  formatButton->SetToolTip(_("Split one-line Lua into statements and indent control blocks."));
  tools->Add(formatButton, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
  auto* checkButton = new wxButton(this, wxID_ANY, _("Check syntax"));
  checkButton->SetToolTip(_("Compile the formula to check Lua syntax without running it."));
  tools->Add(checkButton, 0, wxALIGN_CENTER_VERTICAL);
  main->Add(tools, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);

  // The editor and the catalogue panel are created as children of the splitter, as SplitVertically
  // needs; the splitter itself belongs to the dialog's sizer.
  splitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D | wxSP_LIVE_UPDATE,
                                  "splitter");
  main->Add(splitter, 1, wxEXPAND | wxALL, 8);

  editor = new wxStyledTextCtrl(splitter, wxID_ANY);
  // SetDropTarget hands the target to the editor, which deletes it. The target's raw editor
  // pointer therefore lives exactly as long as the editor does.
  editor->SetDropTarget(new FormulaEditorDropTarget(editor));

  auto* panel = new wxPanel(splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
  auto* panelSizer = new wxBoxSizer(wxVERTICAL);
  panelSizer->Add(new wxStaticText(panel, wxID_ANY, _("Available functions and report values")), 0,
                  wxEXPAND | wxBOTTOM, 4);
  filter = new wxSearchCtrl(panel, wxID_ANY, wxString());
  filter->SetDescriptiveText(_("Filter..."));
  filter->ShowCancelButton(true);
  panelSizer->Add(filter, 0, wxEXPAND | wxBOTTOM, 5);
  // The root is hidden, so each category shows as a top-level row.
  symbolTree = new wxTreeCtrl(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT);
  panelSizer->Add(symbolTree, 1, wxEXPAND);
  description = new wxStaticText(panel, wxID_ANY, _("Select an item to see its description."), wxDefaultPosition,
                                 wxDefaultSize, wxST_NO_AUTORESIZE);
  // A fixed minimum height, together with wxST_NO_AUTORESIZE, keeps the panel from changing size
  // as descriptions of different lengths are shown.
  description->SetMinSize(wxSize(-1, 54));
  description->Wrap(260);
  panelSizer->Add(description, 0, wxEXPAND | wxTOP | wxBOTTOM, 6);
  panel->SetSizer(panelSizer);

  splitter->SplitVertically(panel, editor, kSashPosition);
  splitter->SetMinimumPaneSize(150);
  // Gravity 0 gives every resize of the dialog to the editor pane, while the catalogue keeps its
  // width.
  splitter->SetSashGravity(0.0);

  auto* buttons = new wxStdDialogButtonSizer();
  buttons->AddButton(new wxButton(this, wxID_OK, _("Save")));
  buttons->AddButton(new wxButton(this, wxID_CANCEL));
  buttons->Realize();
  main->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  SetSizer(main);

  SetupLuaEditor();

  SetEditorText(editor, formula);
  // Loading the formula must be neither undoable nor counted as a modification, so the undo buffer
  // is emptied and the save point is set only after the text is in.
  editor->EmptyUndoBuffer();
  editor->SetSavePoint();

  // The tree is first built here with the filter still empty, before the filter's handlers are
  // bound.
  PopulateSymbolTree(*this);

  // Typing and the cancel button both rebuild the tree from the filter's current text.
  filter->Bind(wxEVT_TEXT, &FormulaEditorDialog::OnFilterChanged, this);
  filter->Bind(wxEVT_SEARCHCTRL_CANCEL_BTN, &FormulaEditorDialog::OnFilterChanged, this);
  symbolTree->Bind(wxEVT_TREE_ITEM_ACTIVATED, &FormulaEditorDialog::OnSymbolActivated, this);
  symbolTree->Bind(wxEVT_TREE_BEGIN_DRAG, &FormulaEditorDialog::OnSymbolBeginDrag, this);
  symbolTree->Bind(wxEVT_TREE_SEL_CHANGED, &FormulaEditorDialog::OnSymbolSelected, this);
  formatButton->Bind(wxEVT_BUTTON, &FormulaEditorDialog::OnFormatLua, this);
  checkButton->Bind(wxEVT_BUTTON, &FormulaEditorDialog::OnCheckSyntax, this);
  editor->Bind(wxEVT_KEY_DOWN, &FormulaEditorDialog::OnEditorKeyDown, this);
  editor->Bind(wxEVT_STC_UPDATEUI, &FormulaEditorDialog::OnUpdateUI, this);

  editor->SetFocus();
  // DocumentEnd puts the caret after the last character, so typing continues the formula.
  editor->DocumentEnd();
  Layout();
  // The position is set again after Layout, because the split was made before the sizer had given
  // the splitter its final size.
  splitter->SetSashPosition(kSashPosition);
  // On the screen, not on the parent: the parent is the property grid, a
  // narrow pane that would push the dialog into a corner.
  Centre(wxBOTH | wxCENTRE_ON_SCREEN);
}

FormulaEditorDialog::~FormulaEditorDialog() = default;

// Keyword set 0 holds Lua's reserved words (styled as WORD), set 1 the built-in and report
// functions and library tables (WORD2). The default style is set first, and StyleClearAll copies
// it to every style before the Lua styles override their colours.
void FormulaEditorDialog::SetupLuaEditor() {
  if (!editor) return;
  editor->SetBufferedDraw(true);
  editor->SetLexer(wxSTC_LEX_LUA);
  editor->SetKeyWords(0,
                      "and break do else elseif end false for function if in local nil not or repeat return then "
                      "true until while");
  editor->SetKeyWords(1,
                      "FormatDate DateFormat NumberToText assert error getmetatable ipairs next pairs pcall print "
                      "rawequal rawget rawset select setmetatable tonumber tostring type unpack xpcall math string "
                      "table bit os");

  wxFont font = wxSystemSettings::GetFont(wxSYS_SYSTEM_FIXED_FONT);
  int size = 11;
  // The system's fixed font is asked for Consolas at 11 points, and size reads back the point size
  // that was actually set. Without a usable font, only the size of 11 is applied.
  if (font.IsOk()) {
    font.SetFaceName("Consolas");
    font.SetPointSize(11);
    size = font.GetPointSize();
    editor->StyleSetFont(wxSTC_STYLE_DEFAULT, font);
  }
  editor->StyleSetSize(wxSTC_STYLE_DEFAULT, size);
  editor->StyleSetForeground(wxSTC_STYLE_DEFAULT, wxColour(30, 30, 30));
  editor->StyleSetBackground(wxSTC_STYLE_DEFAULT, wxColour(255, 255, 255));
  editor->StyleClearAll();

  const wxColour comment(0, 128, 0);
  for (int style : {wxSTC_LUA_COMMENT, wxSTC_LUA_COMMENTLINE, wxSTC_LUA_COMMENTDOC})
    editor->StyleSetForeground(style, comment);
  editor->StyleSetForeground(wxSTC_LUA_NUMBER, wxColour(128, 0, 128));
  editor->StyleSetForeground(wxSTC_LUA_WORD, wxColour(0, 0, 200));
  editor->StyleSetBold(wxSTC_LUA_WORD, true);
  const wxColour text(180, 40, 40);
  for (int style : {wxSTC_LUA_STRING, wxSTC_LUA_CHARACTER, wxSTC_LUA_LITERALSTRING})
    editor->StyleSetForeground(style, text);
  editor->StyleSetForeground(wxSTC_LUA_OPERATOR, wxColour(40, 40, 40));
  editor->StyleSetForeground(wxSTC_LUA_IDENTIFIER, wxColour(25, 25, 25));
  // An unterminated string is drawn white on red so it stands out.
  editor->StyleSetForeground(wxSTC_LUA_STRINGEOL, wxColour(255, 255, 255));
  editor->StyleSetBackground(wxSTC_LUA_STRINGEOL, wxColour(190, 0, 0));
  editor->StyleSetForeground(wxSTC_LUA_WORD2, wxColour(0, 120, 145));
  editor->StyleSetBold(wxSTC_LUA_WORD2, true);
  editor->StyleSetForeground(wxSTC_STYLE_LINENUMBER, wxColour(110, 110, 110));
  editor->StyleSetBackground(wxSTC_STYLE_LINENUMBER, wxColour(245, 245, 245));

  editor->SetMarginType(0, wxSTC_MARGIN_NUMBER);
  // Margin 0 is as wide as "9999 " in the line-number style, which fits four-digit line numbers.
  // Margins 1 and 2 are hidden.
  editor->SetMarginWidth(0, editor->TextWidth(wxSTC_STYLE_LINENUMBER, "9999 "));
  editor->SetMarginWidth(1, 0);
  editor->SetMarginWidth(2, 0);

  editor->SetTabWidth(4);
  editor->SetIndent(4);
  editor->SetUseTabs(false);
  editor->SetTabIndents(true);
  editor->SetBackSpaceUnIndents(true);
  editor->SetIndentationGuides(wxSTC_IV_LOOKBOTH);
  editor->SetWrapMode(wxSTC_WRAP_NONE);
  editor->SetUseHorizontalScrollBar(true);
  editor->SetScrollWidthTracking(true);

  editor->SetCaretLineVisible(true);
  editor->SetCaretLineBackground(wxColour(245, 249, 255));
  editor->SetSelBackground(true, wxColour(51, 153, 255));
  editor->SetSelForeground(true, wxColour(255, 255, 255));
  editor->SetViewWhiteSpace(wxSTC_WS_INVISIBLE);

  // Matching is case-sensitive, to agree with the word list's order, and the list hides itself
  // when nothing matches. Choosing a word also replaces the rest of the word after the caret.
  editor->AutoCompSetIgnoreCase(false);
  editor->AutoCompSetAutoHide(true);
  editor->AutoCompSetDropRestOfWord(true);
}

void FormulaEditorDialog::OnFilterChanged(wxCommandEvent&) { PopulateSymbolTree(*this); }

// The tree's selection is used rather than the event's item. A row whose data is not a
// FormulaSymbolItemData inserts nothing, and -1 inserts at the current selection.
void FormulaEditorDialog::OnSymbolActivated(wxTreeEvent&) {
  if (!symbolTree || !editor) return;
  const wxTreeItemId item = symbolTree->GetSelection();
  if (!item.IsOk()) return;
  const auto* data = dynamic_cast<const FormulaSymbolItemData*>(symbolTree->GetItemData(item));
  if (!data) return;
  InsertSymbolText(editor, data->symbol.insertText, data->symbol.placeholder, -1);
}

// Starts a copy-only drag of the packed text. DoDragDrop blocks until the drop ends, and the
// editor's drop target does the insertion.
void FormulaEditorDialog::OnSymbolBeginDrag(wxTreeEvent& event) {
  if (!symbolTree) return;
  const auto* data = dynamic_cast<const FormulaSymbolItemData*>(symbolTree->GetItemData(event.GetItem()));
  if (!data) return;
  wxTextDataObject object(FormulaSymbolDragText(data->symbol.insertText, data->symbol.placeholder));
  wxDropSource source(object, symbolTree);
  source.DoDragDrop(wxDrag_CopyOnly);
}

void FormulaEditorDialog::OnSymbolSelected(wxTreeEvent& event) {
  if (!symbolTree || !description) return;
  const wxTreeItemId item = event.GetItem();
  const auto* data =
      item.IsOk() ? dynamic_cast<const FormulaSymbolItemData*>(symbolTree->GetItemData(item)) : nullptr;
  if (data) {
    description->SetLabel(data->symbol.description);
    // Wraps at the label's current width, but never narrower than 220 pixels.
    description->Wrap(std::max(description->GetSize().GetWidth(), 220));
  } else {
    description->SetLabel(_("Double-click a function or report value to insert it."));
  }
}

// The whole text is replaced as one undo action, so a single Undo restores the unformatted
// formula. When formatting yields the same text, nothing changes, not even the undo history.
void FormulaEditorDialog::OnFormatLua(wxCommandEvent&) {
  if (!editor) return;
  const wxString text = editor->GetText();
  const wxString formatted = FormatLuaSource(text);
  if (formatted == text) return;
  const int firstLine = editor->GetFirstVisibleLine();
  const std::string bytes = DbToUtf8(formatted);
  editor->BeginUndoAction();
  editor->SetTargetRange(0, editor->GetLength());
  // Goes through DbToUtf8 and the raw call, as SetEditorText does, so that a character the toolkit
  // would refuse does not empty the text.
  editor->ReplaceTargetRaw(bytes.data(), static_cast<int>(bytes.size()));
  editor->EndUndoAction();
  // Colourise re-lexes the whole document. GotoPos(0) moves the caret to the start, and restoring
  // the saved first visible line then puts the scroll back where it was before formatting.
  editor->Colourise(0, -1);
  editor->GotoPos(0);
  editor->SetFirstVisibleLine(firstLine);
  editor->SetFocus();
}

namespace {

// The check may compile for up to a second: the windows repaint meanwhile.
// Input waits until it is done, so that nothing changes or closes the
// dialog inside it.
class RepaintWhileChecking final : public WorkHeartbeat {
 public:
  RepaintWhileChecking() : WorkHeartbeat(true) {}

 private:
  // Each beat yields only UI-category events, such as paint. It does nothing while the loop is
  // already yielding, so yields never nest.
  void Beat() override {
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (loop != nullptr && !loop->IsYielding()) loop->YieldFor(wxEVT_CATEGORY_UI);
  }
};

}  // namespace

void FormulaEditorDialog::OnCheckSyntax(wxCommandEvent&) {
  if (!editor) return;
  wxString message;
  int line = 0;
  bool compiles = false;
  {
    wxBusyCursor busy;
    RepaintWhileChecking repaint;
    compiles = CheckLuaSyntax(editor->GetText(), message, line);
  }
  if (compiles) {
    wxMessageBox(_("Lua syntax is correct."), _("Syntax check"), wxOK | wxICON_INFORMATION, this);
    return;
  }
  if (line > 0 && line <= editor->GetLineCount()) {
    const int index = line - 1;
    editor->SetSelection(editor->PositionFromLine(index), editor->GetLineEndPosition(index));
    editor->EnsureCaretVisible();
    editor->SetFocus();
  }
  wxMessageBox(message, _("Lua syntax error"), wxOK | wxICON_ERROR, this);
}

void FormulaEditorDialog::ShowCompletion() {
  const int caret = editor->GetCurrentPos();
  // WordStartPosition steps back over word characters only, so caret minus start is the length of
  // the typed prefix that AutoCompShow matches and replaces.
  const int start = editor->WordStartPosition(caret, true);
  editor->AutoCompShow(caret - start, kFormulaCompletionWords);
}

// Ctrl+Enter closes with OK and Ctrl+Space opens completion; both keys are consumed. Every other
// key is skipped on so the editor still handles it.
void FormulaEditorDialog::OnEditorKeyDown(wxKeyEvent& event) {
  if (event.ControlDown()) {
    const int key = event.GetKeyCode();
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
      EndModal(wxID_OK);
      return;
    }
    if (key == WXK_SPACE) {
      if (editor) ShowCompletion();
      return;
    }
  }
  event.Skip();
}

FormulaBraceHighlight FindBraceHighlight(wxStyledTextCtrl& editor) {
  FormulaBraceHighlight result;
  // Only the character before the caret counts, never the one after it.
  const int p = editor.GetCurrentPos() - 1;
  // A caret at position 0 has no character before it, so nothing is highlighted.
  if (p < 0) return result;
  const int c = editor.GetCharAt(p);
  if (c != '(' && c != ')' && c != '[' && c != ']' && c != '{' && c != '}') return result;
  result.brace = p;
  // BraceMatch gives -1 when no partner is found, which marks the brace as bad. Example: in "(a"
  // with the caret at 1, p is 0, '(' has no match, so the result is Bad. With the caret at 2, p is
  // 1 and 'a' gives None.
  result.match = editor.BraceMatch(p);
  result.kind = result.match == -1 ? FormulaBraceHighlight::Bad : FormulaBraceHighlight::Pair;
  return result;
}

void FormulaEditorDialog::OnUpdateUI(wxStyledTextEvent& event) {
  // Skip comes first so the editor's own update handling still runs. Passing -1, -1 in the None
  // case clears any earlier highlight.
  event.Skip();
  if (!editor) return;
  const FormulaBraceHighlight highlight = FindBraceHighlight(*editor);
  switch (highlight.kind) {
    case FormulaBraceHighlight::None:
      editor->BraceHighlight(-1, -1);
      break;
    case FormulaBraceHighlight::Bad:
      editor->BraceBadLight(highlight.brace);
      break;
    case FormulaBraceHighlight::Pair:
      editor->BraceHighlight(highlight.brace, highlight.match);
      break;
  }
}
