#pragma once
// The two text operations of the formula editor's buttons: re-indenting a
// formula and compiling it (never running it) to find its first error.

#include <wx/string.h>

class LuaFormatter {
 public:
  explicit LuaFormatter(const wxString& text) : source(text) {}

  // Scans the whole source and returns it one statement per line.
  wxString Format();
  // Writes the current line, trimmed and indented, when it holds anything.
  void FlushLine();

 private:
  void DecreaseDepth();
  // Copies source from i up to and including the closing quote.
  bool CopyQuoted(size_t& i);
  // Copies source from i up to and including "]]"; false at the end of the text.
  bool CopyToLongClose(size_t& i);
  void Word(const wxString& word);
  void Other(wxUniChar c);

  const wxString& source;
  wxString output;
  wxString line;
  int depth = 0;
  bool inFunctionHeader = false;
  int parenthesisDepth = 0;
};

wxString FormatLuaSource(const wxString& text);

// Every placeholder ({$table.field}, {@name}, {?name}, {#name}) standing in
// code becomes __quorvel_value, so the Lua compiler can read the formula.
wxString MaskFormulaPlaceholders(const wxString& formula);

// True when the formula compiles; otherwise the compiler's message and its
// 1-based line (0 when the message names none). The compile is bounded as a
// report's is: past a second of processor time it stops and says so (line
// 0), and it beats the thread's heartbeat as it goes (run_support/work_beat.h).
bool CheckLuaSyntax(const wxString& formula, wxString& message, int& line);
