#include "engine/placeholders.h"

#include <cmath>

#include "base/number_format.h"
#include "engine/formula_sandbox.h"
#include "engine/lua_lexer.h"
#include "run_support/generation_control.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"

wxString Trimmed(const wxString& text) {
  wxString result = text;
  result.Trim(true).Trim(false);
  return result;
}

wxString AsciiLower(const wxString& text) {
  wxString result;
  result.reserve(text.length());
  for (wxUniChar c : text) {
    const wxUniChar::value_type v = c.GetValue();
    result += (v >= 'A' && v <= 'Z') ? wxUniChar(v + 32) : c;
  }
  return result;
}

bool StartsWithReturn(const wxString& text) {
  // Read in place: a formula may be megabytes. The blanks Trim takes away
  // (ASCII white space) are skipped.
  size_t at = 0;
  const size_t n = text.length();
  const auto blank = [](wxUniChar c) {
    const wxUniChar::value_type v = c.GetValue();
    return v == ' ' || (v >= '\t' && v <= '\r');
  };
  while (at < n && blank(text[at])) ++at;
  return n - at >= 6 && AsciiLower(text.Mid(at, 6)) == "return";
}

bool RefersToSummary(const Quorvel& report, const wxString& expression) {
  const wxString lower = AsciiLower(expression);
  if (lower.Contains("{#") || lower.StartsWith("summary.")) return true;
  return report.IsSummaryReference(expression);
}

namespace {

bool HasPlaceholderOpener(const wxString& text) {
  return text.Contains("{$") || text.Contains("{@") || text.Contains("{#") || text.Contains("{?");
}

}  // namespace

// CLOB as well: SQLite gives a column declared so text affinity, like CHAR
// and TEXT, and reports the declaration as the column's type.
bool IsTextualType(const wxString& typeName) {
  const wxString upper = typeName.Upper();
  return upper.Contains("CHAR") || upper.Contains("TEXT") || upper.Contains("DATE") || upper.Contains("TIME") ||
         upper.Contains("STRING") || upper.Contains("CLOB");
}

bool NumberLiteral(const wxString& typeName, const wxString& value, wxString* literal) {
  if (IsTextualType(typeName)) return false;
  double number = 0;
  if (!ParseNumber(value, number) || !std::isfinite(number)) return false;
  *literal = NormalizeNumberText(value);
  return true;
}

wxString EscapeLuaStringLiteral(const wxString& text) {
  wxString result;
  result.reserve(text.length() + 8);
  for (wxUniChar c : text) {
    switch (c.GetValue()) {
      case '\\': result += "\\\\"; break;
      case '\'': result += "\\'"; break;
      case '"': result += "\\\""; break;
      case '\r': result += "\\r"; break;
      case '\n': result += "\\n"; break;
      // A NUL would end the text early at the C boundary. Three digits, so
      // that digits after it stay digits (\0 then 12 would read as \012).
      case 0: result += "\\000"; break;
      default: result += c;
    }
  }
  return result;
}

bool TextToBool(const wxString& text) {
  const wxString trimmed = Trimmed(text);
  if (trimmed.empty()) return false;
  const wxString lower = AsciiLower(trimmed);
  if (lower == "0" || lower == "false" || lower == "no" || lower == "nie" || lower == "off" || lower == "null")
    return false;
  double number = 0;
  if (ParseNumber(NormalizeNumberText(trimmed), number) && number == 0) return false;
  return true;
}

namespace {

// Appends code to the text and reads it with the lexer, which so always
// stands where LuaJIT stands in the text written so far.
void Emit(wxString& out, LuaLexer& lexer, const wxString& code) {
  for (wxUniChar c : code) lexer.Feed(c.GetValue());
  out += code;
}

}  // namespace

wxString SubstituteLuaPlaceholders(const wxString& text, const std::vector<PlaceholderValue>& values,
                                   bool chunkStart) {
  LuaLexer lexer(chunkStart);
  wxString out;
  out.reserve(text.length() + 16);
  const size_t n = text.length();
  size_t i = 0;
  bool afterEmptyValue = false;
  while (i < n) {
    const wxUniChar c = text[i];
    const PlaceholderValue* match = nullptr;
    if (c == '{' && i + 1 < n) {
      const wxUniChar k = text[i + 1];
      if (k == '$' || k == '@' || k == '#' || k == '?') {
        for (const PlaceholderValue& v : values) {
          if (!v.placeholder.empty() && text.compare(i, v.placeholder.length(), v.placeholder) == 0) {
            match = &v;
            break;
          }
        }
      }
    }
    if (!match) {
      // After an empty value the text's own next character must not carry
      // on the escape the value stood after (\1 then "2", \z then a space):
      // it is written as a decimal escape then.
      if (lexer.Place() == LuaPlace::ShortString && lexer.OpenEscape() == LuaOpenEscape::Optional &&
          afterEmptyValue && lexer.ContinuesEscape(c.GetValue())) {
        Emit(out, lexer, wxString::Format("\\%03u", static_cast<unsigned>(c.GetValue())));
      } else {
        lexer.Feed(c.GetValue());
        out += c;
      }
      afterEmptyValue = false;
      ++i;
      continue;
    }
    const size_t end = i + match->placeholder.length();
    wxString number;
    const bool isNumber = NumberLiteral(match->typeName, match->value, &number);
    const wxString& inserted = isNumber ? number : match->value;
    afterEmptyValue = false;
    switch (lexer.PlaceOfNext('{')) {
      case LuaPlace::Code:
        if (isNumber)
          Emit(out, lexer, number.StartsWith("-") ? "(" + number + ")" : number);
        else
          Emit(out, lexer, "'" + EscapeLuaStringLiteral(inserted) + "'");
        break;
      case LuaPlace::ShortString: {
        // After \, \x or \u the text itself is no Lua: left so.
        if (lexer.OpenEscape() == LuaOpenEscape::Required) {
          Emit(out, lexer, match->placeholder);
          break;
        }
        // The value must not carry on an escape the text left open (\1
        // then a digit, \z then white space): its first character is
        // written as a decimal escape then.
        wxString escaped = EscapeLuaStringLiteral(inserted);
        if (!escaped.empty() && lexer.ContinuesEscape(escaped[0].GetValue()))
          escaped = wxString::Format("\\%03u", static_cast<unsigned>(escaped[0].GetValue())) + escaped.Mid(1);
        Emit(out, lexer, escaped);
        afterEmptyValue = escaped.empty();
        break;
      }
      case LuaPlace::LongString: {
        // Close the long string, add a quoted string, open it again.
        const wxString eq(wxUniChar('='), lexer.Level());
        // A "]" and its "="s just before would close it with our first "]":
        // they are taken into the quoted string instead.
        const bool closing = lexer.PartialClose() == static_cast<long>(lexer.Level());
        wxString quoted = closing ? "]" + eq + inserted : inserted;
        // The reopened string skips a line end right after its bracket.
        if (end < n && (text[end] == '\n' || text[end] == '\r')) quoted += '\n';
        Emit(out, lexer,
             (closing ? wxString("]") : "]" + eq + "]") + "..'" + EscapeLuaStringLiteral(quoted) + "'..[" + eq + "[");
        break;
      }
      default:
        // A comment, or a text LuaJIT refuses anyway: left alone.
        Emit(out, lexer, match->placeholder);
    }
    i = end;
  }
  return out;
}

wxString LuaConditionSource(const wxString& condition) {
  const wxString trimmed = Trimmed(condition);
  return StartsWithReturn(trimmed) ? trimmed : "return " + trimmed;
}

wxString Quorvel::SubstituteRowValues(std::int32_t row, const wxString& text) const {
  if (text.empty() || rowCount < 1 || !rows || columnNames.empty()) return text;
  row = std::clamp(row, 0, rowCount - 1);
  const PreparedRow cells = rows[row];
  const size_t n = std::min(columnNames.size(), columnTables.size());
  // One pass over the text, so a value is never searched for placeholders.
  std::vector<PlaceholderValue> values;
  for (size_t i = 0; i < n; ++i) {
    const wxString placeholder =
        ColumnPlaceholder(columnTables[i], columnNames[i], i < columnKinds.size() ? columnKinds[i] : 0);
    if (placeholder.empty() || !text.Contains(placeholder)) continue;
    values.push_back({placeholder, wxString(), cells ? PreparedCellText(cells[i]) : wxString()});
  }
  for (const DataPlaceholderAlias& alias : FindDataPlaceholderAliases(text, columnTables, columnNames, columnKinds))
    values.push_back({alias.placeholder, wxString(), cells ? PreparedCellText(cells[alias.column]) : wxString()});
  if (values.empty()) return text;
  wxString out;
  for (size_t i = 0; i < text.length();) {
    const PlaceholderValue* match = nullptr;
    if (text[i] == '{')
      for (const PlaceholderValue& v : values)
        if (text.compare(i, v.placeholder.length(), v.placeholder) == 0) {
          match = &v;
          break;
        }
    if (match) {
      out += match->value;
      i += match->placeholder.length();
    } else {
      out += text[i++];
    }
  }
  return out;
}

wxString Quorvel::SubstituteRowLiterals(std::int32_t row, const wxString& text) const {
  if (text.empty() || rowCount < 1 || !rows || columnNames.empty()) return text;
  row = std::clamp(row, 0, rowCount - 1);
  const PreparedRow cells = rows[row];
  const size_t n = std::min(columnNames.size(), columnTables.size());
  std::vector<PlaceholderValue> values;
  for (size_t i = 0; i < n; ++i) {
    const wxString placeholder =
        ColumnPlaceholder(columnTables[i], columnNames[i], i < columnKinds.size() ? columnKinds[i] : 0);
    if (placeholder.empty() || !text.Contains(placeholder)) continue;
    const wxString cell = cells ? PreparedCellText(cells[i]) : wxString();
    values.push_back({placeholder, Trimmed(cell).empty() ? wxString("TEXT") : wxString(), cell});
  }
  for (const DataPlaceholderAlias& alias : FindDataPlaceholderAliases(text, columnTables, columnNames, columnKinds)) {
    const wxString cell = cells ? PreparedCellText(cells[alias.column]) : wxString();
    values.push_back({alias.placeholder, Trimmed(cell).empty() ? wxString("TEXT") : wxString(), cell});
  }
  if (values.empty()) return text;
  return SubstituteLuaPlaceholders(text, values);
}

bool Quorvel::EvaluateCondition(std::int32_t row, const wxString& condition, bool defaultOnError) {
  const wxString trimmed = Trimmed(condition);
  if (trimmed.empty()) return true;
  if (rowCount < 1 && HasPlaceholderOpener(trimmed)) return false;
  bool isLua = StartsWithReturn(trimmed);
  static const char* const kOperators[] = {"==", "~=", "<=", ">=", "<", ">", " and ", " or ", "not "};
  for (const char* op : kOperators) {
    if (isLua) break;
    isLua = trimmed.Contains(op);
  }
  if (!isLua) return TextToBool(SubstituteRowValues(row, trimmed));
  const wxString code = Trimmed(SubstituteRowLiterals(row, LuaConditionSource(trimmed)));
  bool ok = false;
  const wxString result = EvaluateFormula(code, &ok, "section condition");
  if (ok) return TextToBool(result);
  if (lastError.empty()) {
    // A reference to no column fails as that, not as the Lua it left behind.
    const wxString unbound = FindUnboundDataPlaceholder(trimmed, columnTables, columnNames, columnKinds);
    lastError = "Section condition failed: " + (unbound.empty() ? result : UnboundDataPlaceholderMessage(unbound));
  }
  return defaultOnError;
}

bool Quorvel::IsSectionVisible(const QuorvelSection* section, std::int32_t row, bool (*beforeCondition)()) {
  if (!section || !section->visible) return false;
  const auto goOn = [beforeCondition] { return !beforeCondition || beforeCondition(); };
  if (!section->visibleWhen.empty() && (!goOn() || !EvaluateCondition(row, section->visibleWhen, true)))
    return false;
  if (!section->hideWhen.empty() && (!goOn() || EvaluateCondition(row, section->hideWhen, false))) return false;
  return true;
}

wxString Quorvel::EvaluateExpression(const wxString& expression, std::int32_t row, PreparedRow* rowArray,
                                     std::int32_t count, const std::vector<wxString>& tables,
                                     const std::vector<wxString>& names, const std::vector<wxString>& types,
                                     const std::vector<std::int32_t>& kinds) {
  if (!rowArray || count < 1 || row < 0 || row >= count) return wxString();
  if (RefersToSummary(*this, expression)) return wxString();
  const wxString reference = Trimmed(expression);
  const PreparedRow cells = rowArray[row];
  const size_t n = std::min({tables.size(), names.size(), types.size(), kinds.size()});
  // A whole reference is the cell itself: no formatting, no Lua.
  const std::int32_t whole = FindPreparedColumn(reference, tables, names, kinds);
  if (whole >= 0 && static_cast<size_t>(whole) < n) return cells ? PreparedCellText(cells[whole]) : wxString();
  std::vector<PlaceholderValue> values;
  for (size_t i = 0; i < n; ++i) {
    if (kinds[i] == PreparedColumnKind::Summary) continue;
    const wxString placeholder = ColumnPlaceholder(tables[i], names[i], kinds[i]);
    if (!placeholder.empty() && expression.Contains(placeholder))
      values.push_back({placeholder, types[i], cells ? PreparedCellText(cells[i]) : wxString()});
  }
  for (const DataPlaceholderAlias& alias : FindDataPlaceholderAliases(expression, tables, names, kinds))
    if (alias.column < n)
      values.push_back({alias.placeholder, types[alias.column], cells ? PreparedCellText(cells[alias.column]) : wxString()});
  // Only a text that begins with "return" is loaded, so no first line of it
  // is ever skipped: a "#" line is substituted like any other.
  const wxString text =
      Trimmed(values.empty() ? expression : SubstituteLuaPlaceholders(expression, values, false));
  if (!StartsWithReturn(text)) return text;
  bool ok = true;
  const wxString result = EvaluateFormula(text, &ok, "group expression");
  if (ok) return result;
  const wxString unbound = FindUnboundDataPlaceholder(expression, tables, names, kinds);
  return unbound.empty() ? result : UnboundDataPlaceholderMessage(unbound);
}

void Quorvel::ComputeGroupKeys() {
  const size_t groupCount = groups ? groups->groups.size() : 0;
  groupKeys.Assign(rowCount > 0 ? static_cast<size_t>(rowCount) : 0, groupCount);
  if (rowCount < 1 || !rows || groupCount == 0) return;
  for (size_t g = 0; g < groupCount; ++g) {
    if (IsCurrentGenerationCancelled()) return;
    const ReportGroup& group = groups->groups[g];
    if (!group.enabled || group.expression.empty() || RefersToSummary(*this, group.expression)) continue;
    for (std::int32_t r = 0; r < rowCount; ++r) {
      if (r % 256 == 0 && IsCurrentGenerationCancelled()) return;
      groupKeys.SetKey(static_cast<size_t>(r), g,
                       EvaluateExpression(group.expression, r, rows, rowCount, columnTables, columnNames,
                                          columnTypes, columnKinds));
    }
  }
}
