/*
 * Builds the symbols the formula editor offers: fixed lists of report, Lua and LuaJIT functions
 * and snippets, plus lists gathered from one Quorvel report (data fields on its shapes, variables,
 * parameters and summaries). PopulateSymbolTree joins the fixed categories and the report
 * categories in that order, filters each symbol through SymbolMatchesFilter, and rebuilds the tree
 * from scratch, adding a category row only when one of its symbols passes. Each leaf holds its
 * symbol as item data, and InsertSymbolText puts a symbol's insert text into the styled editor and
 * selects its placeholder so the next keystrokes replace it.
 */
#include "inspector/formula_catalogue.h"

#include <algorithm>
#include <string>

#include <wx/srchctrl.h>
#include <wx/stc/stc.h>
#include <wx/treectrl.h>

#include "base/text_fold.h"
#include "base/utf8_text.h"
#include "inspector/formula_editor_dialog.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_tables.h"

namespace {

// One row of a fixed list as UTF-8 literals. The placeholder is the part of insertText that ends
// up selected after insertion; an empty placeholder leaves the caret after the inserted text. The
// field order differs from AddFormulaSymbol's parameter order, where description comes before
// placeholder.
struct FixedEntry {
  const char* label;
  const char* insertText;
  const char* placeholder;
  const char* description;
};

// Converts each entry from UTF-8 and passes description before placeholder, as AddFormulaSymbol
// takes them; the list keeps the order the entries are written in.
FormulaSymbolList ListOf(std::initializer_list<FixedEntry> entries) {
  FormulaSymbolList list;
  for (const FixedEntry& e : entries) {
    AddFormulaSymbol(list, wxString::FromUTF8(e.label), wxString::FromUTF8(e.insertText),
                     wxString::FromUTF8(e.description), wxString::FromUTF8(e.placeholder));
  }
  return list;
}

FormulaSymbolList ReportFunctions() {
  return ListOf({
      {"FormatDate(value, format)", "FormatDate(value, 'DD-MM-YYYY')", "value",
       "Formats a report date. Common formats: DD-MM-YYYY, YYYY-MM-DD, DD.MM.YYYY."},
      {"DateFormat(value, format)", "DateFormat(value, 'DD-MM-YYYY')", "value", "Alias of FormatDate."},
      {"NumberToText(value)", "NumberToText(value)", "value", "Returns a monetary amount written in Polish words."},
  });
}

// A placeholder must appear literally in its insert text, and only its first occurrence is
// selected. For error the placeholder is "'message'", so the quotes are selected along with the
// word. For "table.insert(value, new_value)" the first "value" is the one picked, at offset 13.
FormulaSymbolList LuaBasics() {
  return ListOf({
      {"assert(value, message)", "assert(value, 'message')", "value", "Raises an error when value is false or nil."},
      {"error(message, level)", "error('message')", "'message'", "Stops execution with an error."},
      {"getmetatable(value)", "getmetatable(value)", "value", "Returns a value metatable."},
      {"ipairs(table)", "ipairs(value)", "value", "Iterates over sequential table values."},
      {"next(table, key)", "next(value, nil)", "value", "Returns the next table key and value."},
      {"pairs(table)", "pairs(value)", "value", "Iterates over all table keys."},
      {"pcall(function, ...)", "pcall(value)", "value", "Calls a function in protected mode."},
      {"print(...)", "print(value)", "value", "Writes values to the standard output."},
      {"rawequal(a, b)", "rawequal(value, other)", "value", "Compares values without metamethods."},
      {"rawget(table, key)", "rawget(value, key)", "value", "Reads a table value without metamethods."},
      {"rawset(table, key, value)", "rawset(value, key, new_value)", "value",
       "Writes a table value without metamethods."},
      {"select(index, ...)", "select(1, value)", "value", "Selects arguments from a variable argument list."},
      {"setmetatable(table, metatable)", "setmetatable(value, metatable)", "value", "Sets a table metatable."},
      {"tonumber(value, base)", "tonumber(value)", "value", "Converts a value to a number."},
      {"tostring(value)", "tostring(value)", "value", "Converts a value to text."},
      {"type(value)", "type(value)", "value", "Returns the Lua type name."},
      {"unpack(table, first, last)", "unpack(value)", "value", "Returns elements from a table."},
      {"xpcall(function, error_handler)", "xpcall(value, error_handler)", "value",
       "Protected call with a custom error handler."},
  });
}

FormulaSymbolList StringFunctions() {
  return ListOf({
      {"string.byte(text, first, last)", "string.byte(value, 1)", "value", "Returns numeric character codes."},
      {"string.char(...)", "string.char(value)", "value", "Creates text from character codes."},
      {"string.dump(function)", "string.dump(value)", "value", "Returns a binary representation of a function."},
      {"string.find(text, pattern, start, plain)", "string.find(value, 'pattern')", "value",
       "Finds a pattern in text."},
      {"string.format(format, ...)", "string.format('%s', value)", "value",
       "Formats text or numbers using a format string."},
      {"string.gfind(text, pattern)", "string.gfind(value, 'pattern')", "value",
       "Deprecated Lua 5.1 alias of string.gmatch."},
      {"string.gmatch(text, pattern)", "string.gmatch(value, 'pattern')", "value", "Iterates over pattern matches."},
      {"string.gsub(text, pattern, replacement)", "string.gsub(value, 'pattern', 'replacement')", "value",
       "Replaces matching text."},
      {"string.len(text)", "string.len(value)", "value", "Returns the text length."},
      {"string.lower(text)", "string.lower(value)", "value", "Converts text to lowercase."},
      {"string.match(text, pattern, start)", "string.match(value, 'pattern')", "value",
       "Returns captures from the first pattern match."},
      {"string.rep(text, count)", "string.rep(value, 2)", "value", "Repeats text."},
      {"string.reverse(text)", "string.reverse(value)", "value", "Reverses text."},
      {"string.sub(text, first, last)", "string.sub(value, 1, 1)", "value", "Returns part of a string."},
      {"string.upper(text)", "string.upper(value)", "value", "Converts text to uppercase."},
  });
}

FormulaSymbolList MathFunctions() {
  return ListOf({
      {"math.abs(number)", "math.abs(value)", "value", "Absolute value."},
      {"math.acos(number)", "math.acos(value)", "value", "Arc cosine in radians."},
      {"math.asin(number)", "math.asin(value)", "value", "Arc sine in radians."},
      {"math.atan(number)", "math.atan(value)", "value", "Arc tangent in radians."},
      {"math.atan2(y, x)", "math.atan2(value, x)", "value", "Arc tangent using two arguments."},
      {"math.ceil(number)", "math.ceil(value)", "value", "Rounds up."},
      {"math.cos(number)", "math.cos(value)", "value", "Cosine of an angle in radians."},
      {"math.cosh(number)", "math.cosh(value)", "value", "Hyperbolic cosine."},
      {"math.deg(radians)", "math.deg(value)", "value", "Converts radians to degrees."},
      {"math.exp(number)", "math.exp(value)", "value", "Returns e raised to the given power."},
      {"math.floor(number)", "math.floor(value)", "value", "Rounds down."},
      {"math.fmod(a, b)", "math.fmod(value, divisor)", "value", "Floating-point remainder."},
      {"math.frexp(number)", "math.frexp(value)", "value", "Splits a number into mantissa and exponent."},
      {"math.huge", "math.huge", "", "Positive infinity constant."},
      {"math.ldexp(mantissa, exponent)", "math.ldexp(value, exponent)", "value", "Combines mantissa and exponent."},
      {"math.log(number)", "math.log(value)", "value", "Natural logarithm."},
      {"math.log10(number)", "math.log10(value)", "value", "Base-10 logarithm."},
      {"math.max(...)", "math.max(value, 0)", "value", "Returns the largest argument."},
      {"math.min(...)", "math.min(value, 0)", "value", "Returns the smallest argument."},
      {"math.mod(a, b)", "math.mod(value, divisor)", "value", "Deprecated Lua 5.1 alias of math.fmod."},
      {"math.modf(number)", "math.modf(value)", "value", "Splits integer and fractional parts."},
      {"math.pi", "math.pi", "", "Pi constant."},
      {"math.pow(a, b)", "math.pow(value, exponent)", "value", "Raises a number to a power."},
      {"math.rad(degrees)", "math.rad(value)", "value", "Converts degrees to radians."},
      {"math.random(min, max)", "math.random(1, value)", "value", "Returns a pseudo-random number."},
      {"math.randomseed(seed)", "math.randomseed(value)", "value", "Seeds the pseudo-random generator."},
      {"math.sin(number)", "math.sin(value)", "value", "Sine of an angle in radians."},
      {"math.sinh(number)", "math.sinh(value)", "value", "Hyperbolic sine."},
      {"math.sqrt(number)", "math.sqrt(value)", "value", "Square root."},
      {"math.tan(number)", "math.tan(value)", "value", "Tangent of an angle in radians."},
      {"math.tanh(number)", "math.tanh(value)", "value", "Hyperbolic tangent."},
  });
}

FormulaSymbolList TableFunctions() {
  return ListOf({
      {"table.concat(table, separator, first, last)", "table.concat(value, ', ' )", "value",
       "Joins table values into text."},
      {"table.foreach(table, function)", "table.foreach(value, callback)", "value",
       "Calls a function for each table entry (Lua 5.1 compatibility)."},
      {"table.foreachi(table, function)", "table.foreachi(value, callback)", "value",
       "Calls a function for sequential table entries (Lua 5.1 compatibility)."},
      {"table.getn(table)", "table.getn(value)", "value", "Returns the table sequence length (Lua 5.1 compatibility)."},
      {"table.insert(table, position, value)", "table.insert(value, new_value)", "value",
       "Inserts an element into a table."},
      {"table.maxn(table)", "table.maxn(value)", "value", "Returns the largest numeric key (Lua 5.1)."},
      {"table.remove(table, position)", "table.remove(value, 1)", "value", "Removes an element from a table."},
      {"table.sort(table, comparator)", "table.sort(value)", "value", "Sorts table elements in place."},
  });
}

// os.clock and os.time have empty placeholders, so inserting them leaves the caret after the
// closing parenthesis.
FormulaSymbolList DateFunctions() {
  return ListOf({
      {"os.clock()", "os.clock()", "", "Returns CPU time used by the program."},
      {"os.date(format, time)", "os.date('%Y-%m-%d')", "'%Y-%m-%d'", "Formats system date/time."},
      {"os.difftime(time2, time1)", "os.difftime(value, other)", "value", "Returns a time difference in seconds."},
      {"os.time(table)", "os.time()", "", "Returns the current time or converts a date table."},
  });
}

FormulaSymbolList BitFunctions() {
  return ListOf({
      {"bit.tobit(number)", "bit.tobit(value)", "value", "Normalizes a number to a signed 32-bit integer (LuaJIT)."},
      {"bit.tohex(number, digits)", "bit.tohex(value)", "value", "Formats a 32-bit number as hexadecimal (LuaJIT)."},
      {"bit.bnot(number)", "bit.bnot(value)", "value", "Bitwise NOT (LuaJIT)."},
      {"bit.band(...)", "bit.band(value, mask)", "value", "Bitwise AND (LuaJIT)."},
      {"bit.bor(...)", "bit.bor(value, mask)", "value", "Bitwise OR (LuaJIT)."},
      {"bit.bxor(...)", "bit.bxor(value, mask)", "value", "Bitwise XOR (LuaJIT)."},
      {"bit.lshift(number, count)", "bit.lshift(value, count)", "value", "Logical left shift (LuaJIT)."},
      {"bit.rshift(number, count)", "bit.rshift(value, count)", "value", "Logical right shift (LuaJIT)."},
      {"bit.arshift(number, count)", "bit.arshift(value, count)", "value", "Arithmetic right shift (LuaJIT)."},
      {"bit.rol(number, count)", "bit.rol(value, count)", "value", "Rotate left (LuaJIT)."},
      {"bit.ror(number, count)", "bit.ror(value, count)", "value", "Rotate right (LuaJIT)."},
      {"bit.bswap(number)", "bit.bswap(value)", "value", "Byte swap (LuaJIT)."},
  });
}

// In the if snippet the placeholder "condition" is found at character 3, so the condition is
// selected first and the two return values stay as typed.
FormulaSymbolList FormulaSnippets() {
  return ListOf({
      {"return expression", "return value", "value", "Every report formula should return its result."},
      {"if / then / else",
       "if condition then\n    return value_when_true\nelse\n    return value_when_false\nend", "condition",
       "Conditional formula."},
  });
}

// Wraps each name in the given opener and a closing brace, with no placeholder and no duplicate
// check. For example, a variable "Total" with opener "{@" gives insert "{@Total}" and description
// "Report variable: {@Total}".
void AddNamed(FormulaSymbolList& list, const wxArrayString& names, const wxString& open, const wxString& descr) {
  for (const wxString& name : names) {
    const wxString insert = open + name + "}";
    AddFormulaSymbol(list, name, insert, descr + insert, wxString());
  }
}

}  // namespace

// Appends without looking for an existing symbol with the same label or insert text.
void AddFormulaSymbol(FormulaSymbolList& list, const wxString& label, const wxString& insertText,
                      const wxString& description, const wxString& placeholder) {
  list.push_back(FormulaSymbol{label, insertText, description, placeholder});
}

// Duplicates are judged by insert text alone, with a linear search through seenInsertTexts. The
// first symbol with a given insert text is kept and later ones are dropped, so its label and
// description win. The caller must pass the same seen list for every symbol of one category.
void AddUniqueSymbol(FormulaSymbolList& list, std::vector<wxString>& seenInsertTexts, const FormulaSymbol& symbol) {
  if (std::find(seenInsertTexts.begin(), seenInsertTexts.end(), symbol.insertText) != seenInsertTexts.end()) return;
  seenInsertTexts.push_back(symbol.insertText);
  list.push_back(symbol);
}

// Case-insensitive substring match after lowering the filter and the symbol text with DbLower. The
// label, insert text and description are searched, but not the placeholder. An empty filter
// matches every symbol.
bool SymbolMatchesFilter(const FormulaSymbol& symbol, const wxString& filter) {
  if (filter.empty()) return true;
  const wxString needle = DbLower(filter);
  return DbLower(symbol.label).Contains(needle) || DbLower(symbol.insertText).Contains(needle) ||
         DbLower(symbol.description).Contains(needle);
}

// The order here is the order the categories appear in the tree, ahead of the report categories.
std::vector<FormulaSymbolCategory> FixedFormulaCategories() {
  return {
      {"Report functions", ReportFunctions()},
      {"Lua basics", LuaBasics()},
      {"String functions", StringFunctions()},
      {"Math functions", MathFunctions()},
      {"Table functions", TableFunctions()},
      {"Date and time functions", DateFunctions()},
      {"LuaJIT bit functions", BitFunctions()},
      {"Formula snippets", FormulaSnippets()},
  };
}

// The four categories are always returned, in this order, even for a null report. The code below
// fills them by index 0 to 3 and relies on that order. Empty categories later get no row in the
// tree.
std::vector<FormulaSymbolCategory> ReportFormulaCategories(const Quorvel* report) {
  std::vector<FormulaSymbolCategory> categories = {
      {"Database fields used in report", {}},
      {"Variables", {}},
      {"Parameters", {}},
      {"Summaries", {}},
  };
  if (!report) return categories;
  // Shared across all sections, so a field placed in several sections or several times is listed
  // once.
  std::vector<wxString> seen;
  for (const QuorvelSection* section : report->sections) {
    if (!section) continue;
    for (const DragShape* shape : section->shapes) {
      if (!shape || shape->kind != ShapeKind::DataField) continue;
      // A field without a table or a column name is left out, since it would give an insert such
      // as "{$.Name}".
      if (shape->table.empty() || shape->tableField.empty()) continue;
      // For example, table "Orders" and field "Total" give label "Orders.Total" and insert
      // "{$Orders.Total}".
      const wxString insert = "{$" + shape->table + "." + shape->tableField + "}";
      AddUniqueSymbol(categories[0].symbols, seen,
                      FormulaSymbol{shape->table + "." + shape->tableField, insert,
                                    "Current-row database field: " + insert, wxString()});
    }
  }
  // Each name list is optional; when the report has none, its category stays empty and is not
  // shown.
  if (report->variables) AddNamed(categories[1].symbols, report->variables->names, "{@", "Report variable: ");
  if (report->parameters) AddNamed(categories[2].symbols, report->parameters->names, "{?", "Report parameter: ");
  if (report->summaries) AddNamed(categories[3].symbols, report->summaries->names, "{#", "Report summary: ");
  return categories;
}

// The category row is created only when the first matching symbol is found, so a category with no
// matches adds nothing. In that case the returned id is invalid, and the caller checks IsOk before
// using it. Image indices of -1 give the leaves no icons.
wxTreeItemId AddSymbolCategory(wxTreeCtrl* tree, const wxTreeItemId& root, const wxString& category,
                               const FormulaSymbolList& list, const wxString& filter) {
  wxTreeItemId row;
  for (const FormulaSymbol& symbol : list) {
    if (!SymbolMatchesFilter(symbol, filter)) continue;
    if (!row.IsOk()) row = tree->AppendItem(root, category);
    tree->AppendItem(row, symbol.label, -1, -1, new FormulaSymbolItemData(symbol));
  }
  return row;
}

// The tree is cleared and rebuilt on every call, so any earlier selection and expansion are lost.
// Freeze and Thaw bracket the rebuild so the control redraws once.
void PopulateSymbolTree(wxTreeCtrl* tree, const Quorvel* report, const wxString& filter) {
  if (!tree) return;
  tree->Freeze();
  tree->DeleteAllItems();
  const wxTreeItemId root = tree->AddRoot("Symbols");
  std::vector<wxTreeItemId> expanded;
  std::vector<FormulaSymbolCategory> categories = FixedFormulaCategories();
  // The report categories are moved onto the end of the list, after the fixed ones.
  for (FormulaSymbolCategory& category : ReportFormulaCategories(report)) categories.push_back(std::move(category));
  for (const FormulaSymbolCategory& category : categories) {
    const wxTreeItemId row = AddSymbolCategory(tree, root, category.name, category.symbols, filter);
    // Only these three categories are opened when no filter is set. They are remembered here
    // because a category row exists only when it has at least one symbol.
    if (row.IsOk() && (category.name == "Report functions" || category.name == "Database fields used in report" ||
                       category.name == "Variables")) {
      expanded.push_back(row);
    }
  }
  // With a filter, every category that has a row is expanded so all matches are visible.
  if (filter.empty()) {
    for (const wxTreeItemId& row : expanded) tree->Expand(row);
  } else {
    // The root is hidden: expand each category instead of the root.
    wxTreeItemIdValue cookie;
    for (wxTreeItemId row = tree->GetFirstChild(root, cookie); row.IsOk(); row = tree->GetNextChild(root, cookie)) {
      tree->Expand(row);
    }
  }
  tree->Thaw();
}

// A missing tree makes this do nothing. A missing search control means no filter, so every symbol
// is listed.
void PopulateSymbolTree(FormulaEditorDialog& dialog) {
  if (!dialog.GetSymbolTree()) return;
  const wxString filter = dialog.GetFilter() ? dialog.GetFilter()->GetValue() : wxString();
  PopulateSymbolTree(dialog.GetSymbolTree(), dialog.GetReport(), filter);
}

// A position of -1 keeps the current selection, so the inserted text replaces whatever is
// selected. Any other position first collapses the selection to that byte position, so nothing is
// replaced.
void InsertSymbolText(wxStyledTextCtrl* editor, const wxString& text, const wxString& placeholder, int position) {
  if (!editor) return;
  if (position != -1) editor->SetSelection(position, position);
  // Editor positions count UTF-8 bytes; offsets in the text count characters.
  const int start = editor->GetSelectionStart();
  // The target spans the selection, so ReplaceTargetRaw swaps the selected bytes for the UTF-8
  // form of the text.
  const std::string bytes = DbToUtf8(text);
  editor->SetTargetRange(start, editor->GetSelectionEnd());
  editor->ReplaceTargetRaw(bytes.data(), static_cast<int>(bytes.size()));
  // The placeholder is found by character offset, then turned into a byte offset by encoding the
  // text before it. For "FormatDate(value, 'DD-MM-YYYY')" the placeholder "value" is at character
  // 11; the prefix "FormatDate(" is 11 bytes, so bytes start+11 to start+16 are selected. Each
  // two-byte character such as "ł" in the prefix adds one to the byte offset.
  const size_t at = placeholder.empty() ? wxString::npos : text.find(placeholder);
  if (at != wxString::npos) {
    const int from = start + static_cast<int>(DbToUtf8(text.Left(at)).size());
    editor->SetSelection(from, from + static_cast<int>(DbToUtf8(placeholder).size()));
  } else {
    // With no placeholder, or one not found in the text, the caret goes right after the inserted
    // bytes.
    const int end = start + static_cast<int>(bytes.size());
    editor->SetSelection(end, end);
  }
  // Scrolls the caret into view and gives focus back to the editor, for example after a click in
  // the symbol tree, so typing goes straight into the formula.
  editor->EnsureCaretVisible();
  editor->SetFocus();
}
