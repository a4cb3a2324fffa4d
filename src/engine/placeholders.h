#pragma once
// Placeholders of the current prepared row in formulas, conditions and group
// expressions: {$table.field}, {@variable}, {?parameter}, {#summary}.

#include <cstdint>
#include <functional>
#include <vector>

#include <wx/string.h>

#include "model/prepared_columns.h"

class Quorvel;

// The text without white space at either end.
wxString Trimmed(const wxString& text);
// Lower case of ASCII letters only, independent of the C locale.
wxString AsciiLower(const wxString& text);
// The text, after any leading white space, begins with "return" in any case:
// it is Lua code rather than a reference or plain text.
bool StartsWithReturn(const wxString& text);
// The expression reads a summary, so it cannot be taken before the summaries are.
bool RefersToSummary(const Quorvel& report, const wxString& expression);

wxString EscapeLuaStringLiteral(const wxString& text);
bool TextToBool(const wxString& text);

bool IsTextualType(const wxString& typeName);
// The normalised number text when the value is a finite number of a
// non-textual type: such a value is written as a number.
bool NumberLiteral(const wxString& typeName, const wxString& value, wxString* literal);

// One placeholder and its value for SubstituteLuaPlaceholders.
struct PlaceholderValue {
  wxString placeholder;
  wxString typeName;
  wxString value;
};

// Replaces every placeholder in a Lua text in one pass, each occurrence
// written for the place it stands in by LuaJIT's lexer rules (LuaLexer): a
// literal in code, escaped text inside a quoted string, a quoted string
// between the closed and reopened halves of a long string, and left alone in comments and
// after an unfinished escape. A value is never read again for placeholders
// and never becomes code; a negative number is put in brackets.
// chunkStart: the text is the whole chunk LuaJIT loads, so a first line
// starting with "#" is the skipped line of its start; false for a text that
// comes after code of its own or is never loaded.
wxString SubstituteLuaPlaceholders(const wxString& text, const std::vector<PlaceholderValue>& values,
                                   bool chunkStart = true);

// The chunk a Lua condition runs as, before the row is put in: the trimmed
// condition with "return " in front unless it begins with "return". The
// values go into this text, where a "#" first line of the condition is code.
wxString LuaConditionSource(const wxString& condition);
