#pragma once
// The modal editor of a Lua formula: a styled editor, the catalogue of what a
// formula may use, and the Format Lua and Check syntax buttons. It changes
// nothing in the report; the caller reads the editor's text after OK.

#include <wx/dialog.h>
#include <wx/dnd.h>
#include <wx/treectrl.h>

class Quorvel;
class wxSearchCtrl;
class wxStaticText;
class wxStyledTextCtrl;
class wxSplitterWindow;
class wxStyledTextEvent;

inline constexpr const char* kFormulaSymbolDragPrefix = "QuorvelsFormulaSymbol:";
inline constexpr wchar_t kFormulaSymbolSeparator = 0x1F;

// The plain text carried when a catalogue entry is dragged.
wxString FormulaSymbolDragText(const wxString& insertText, const wxString& placeholder);
// Splits a dragged text; false when it is not a catalogue entry.
bool ParseFormulaSymbolDragText(const wxString& text, wxString& insertText, wxString& placeholder);

// The words the completion list offers, separated by single spaces.
extern const char* const kFormulaCompletionWords;

// What the brace highlighting shows for the character before the caret.
struct FormulaBraceHighlight {
  enum Kind { None, Pair, Bad } kind = None;
  int brace = -1;
  int match = -1;
};
FormulaBraceHighlight FindBraceHighlight(wxStyledTextCtrl& editor);

class FormulaEditorDropTarget : public wxTextDropTarget {
 public:
  explicit FormulaEditorDropTarget(wxStyledTextCtrl* editor) : editor(editor) {}

  wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult suggested) override;
  bool OnDropText(wxCoord x, wxCoord y, const wxString& text) override;

 private:
  wxStyledTextCtrl* editor;
};

class FormulaEditorDialog : public wxDialog {
 public:
  FormulaEditorDialog(wxWindow* parent, Quorvel* report, const wxString& formula,
                      const wxPoint& position = wxDefaultPosition, const wxSize& size = wxSize(900, 560));
  ~FormulaEditorDialog() override;

  Quorvel* GetReport() const { return report; }
  wxStyledTextCtrl* GetEditor() const { return editor; }
  wxSearchCtrl* GetFilter() const { return filter; }
  wxTreeCtrl* GetSymbolTree() const { return symbolTree; }
  wxStaticText* GetDescription() const { return description; }
  wxSplitterWindow* GetSplitter() const { return splitter; }

 private:
  void SetupLuaEditor();
  void OnFilterChanged(wxCommandEvent& event);
  void OnSymbolActivated(wxTreeEvent& event);
  void OnSymbolBeginDrag(wxTreeEvent& event);
  void OnSymbolSelected(wxTreeEvent& event);
  void OnFormatLua(wxCommandEvent& event);
  void OnCheckSyntax(wxCommandEvent& event);
  void OnEditorKeyDown(wxKeyEvent& event);
  void OnUpdateUI(wxStyledTextEvent& event);
  void ShowCompletion();

  Quorvel* report;  // not owned; may be null
  wxStyledTextCtrl* editor = nullptr;
  wxSearchCtrl* filter = nullptr;
  wxTreeCtrl* symbolTree = nullptr;
  wxStaticText* description = nullptr;
  wxSplitterWindow* splitter = nullptr;
};
