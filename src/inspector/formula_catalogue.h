#pragma once
// The catalogue of the formula editor: the functions and snippets a formula
// may use and the report's own values, written as placeholders, each with
// the text to insert and the part of it to select afterwards.

#include <vector>

#include <wx/string.h>
#include <wx/treebase.h>

class Quorvel;
class FormulaEditorDialog;
class wxStyledTextCtrl;
class wxTreeCtrl;

struct FormulaSymbol {
  wxString label;
  wxString insertText;
  wxString description;
  wxString placeholder;  // part of insertText selected after insertion; may be empty
};

using FormulaSymbolList = std::vector<FormulaSymbol>;

class FormulaSymbolItemData : public wxTreeItemData {
 public:
  explicit FormulaSymbolItemData(const FormulaSymbol& symbol) : symbol(symbol) {}
  FormulaSymbol symbol;
};

struct FormulaSymbolCategory {
  wxString name;
  FormulaSymbolList symbols;
};

void AddFormulaSymbol(FormulaSymbolList& list, const wxString& label, const wxString& insertText,
                      const wxString& description, const wxString& placeholder);
void AddUniqueSymbol(FormulaSymbolList& list, std::vector<wxString>& seenInsertTexts, const FormulaSymbol& symbol);
bool SymbolMatchesFilter(const FormulaSymbol& symbol, const wxString& filter);

// The eight fixed categories, in tree order.
std::vector<FormulaSymbolCategory> FixedFormulaCategories();
// The four categories of the report's values (empty lists without a report).
std::vector<FormulaSymbolCategory> ReportFormulaCategories(const Quorvel* report);

// Appends the category with its matching entries under root; no row when
// nothing matches.
wxTreeItemId AddSymbolCategory(wxTreeCtrl* tree, const wxTreeItemId& root, const wxString& category,
                               const FormulaSymbolList& list, const wxString& filter);

// Rebuilds the whole tree for the report and the filter.
void PopulateSymbolTree(wxTreeCtrl* tree, const Quorvel* report, const wxString& filter);
void PopulateSymbolTree(FormulaEditorDialog& dialog);

// Inserts text at position (an editor position, or -1 for the current
// selection) and selects the placeholder's first occurrence in it, else puts
// the caret after it.
void InsertSymbolText(wxStyledTextCtrl* editor, const wxString& text, const wxString& placeholder, int position);
