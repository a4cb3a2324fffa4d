/*
 * Turns rule text into StyleRule and ConditionalFormat lists and back. ParseRuleLines does the
 * shared work. It splits the text into lines and drops blank and "#" lines. It cuts each line at
 * the first "=>" into a head and ";"-separated attributes with case-folded keys, and skips lines
 * whose head is empty. ParseStyleRules and ParseConditionalFormats then apply the keys they know
 * in written order, so a repeated key overrides the earlier one and unknown keys are ignored. The
 * Format functions write only set fields, using key names the parsers read back, and join the
 * rules with "\n".
 */
#include "model/rule_text.h"

#include <climits>
#include <functional>

#include "model/colour_text.h"
#include "model/text_case.h"

namespace {

// One usable line: its name or condition and its attributes in written order.
struct RuleLine {
  // Trimmed, and never empty for a line that ParseRuleLines keeps.
  wxString head;
  // Kept in written order with duplicates, so the parsers apply later keys last.
  std::vector<std::pair<wxString, wxString>> attributes;  // key lower-cased
};

// Splits at every character found in separators and drops empty pieces, so "a;;b;" gives "a" and
// "b", and a CRLF line end yields no blank line; nothing is trimmed here.
std::vector<wxString> SplitDroppingEmpty(const wxString& text, const wxString& separators) {
  std::vector<wxString> pieces;
  wxString current;
  for (wxUniChar c : text) {
    if (separators.Find(c) != wxNOT_FOUND) {
      if (!current.empty()) pieces.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) pieces.push_back(current);
  return pieces;
}

wxString Trimmed(wxString text) {
  text.Trim(true).Trim(false);
  return text;
}

std::vector<RuleLine> ParseRuleLines(const wxString& text) {
  std::vector<RuleLine> lines;
  for (const wxString& raw : SplitDroppingEmpty(text, "\r\n")) {
    const wxString line = Trimmed(raw);
    if (line.empty() || line[0] == '#') continue;
    RuleLine rule;
    wxString attributeText;
    // Only the first "=>" splits: "a => b => c" gives head "a " and attribute text " b => c".
    const int arrow = line.Find("=>");
    if (arrow == wxNOT_FOUND) {
      rule.head = line;
    } else {
      rule.head = line.Left(static_cast<size_t>(arrow));
      attributeText = line.Mid(static_cast<size_t>(arrow) + 2);
    }
    rule.head = Trimmed(rule.head);
    // A line such as "=> color:red" has no head and is dropped together with its attributes.
    if (rule.head.empty()) continue;
    for (const wxString& piece : SplitDroppingEmpty(attributeText, ";")) {
      const int colon = piece.Find(':');
      // Without a colon the whole piece is the key with an empty value, so a bare "bold" has key
      // "bold" and value ""; only the first colon splits, so "font:Sans:12" keeps "Sans:12" as the
      // value.
      wxString key = colon == wxNOT_FOUND ? piece : piece.Left(static_cast<size_t>(colon));
      wxString value = colon == wxNOT_FOUND ? wxString() : piece.Mid(static_cast<size_t>(colon) + 1);
      // Keys are folded so "Color" and "COLOR" match; values keep their case.
      key = quorvelmodel::FoldCase(Trimmed(key));
      if (key.empty()) continue;
      rule.attributes.emplace_back(key, Trimmed(value));
    }
    lines.push_back(std::move(rule));
  }
  return lines;
}

// The later of two keys wins also when its value cannot be read: the colour
// is then unset, not the earlier one.
void ApplyColour(wxColour& target, const wxString& value) {
  wxColour parsed;
  if (!ReadColourText(value, parsed)) parsed = wxColour();
  target = parsed;
}

// Leading decimal integer as strtol reads it, saturated to int32; 0 without digits.
std::int32_t LeadingInt32(const wxString& text) {
  // Examples: " -12px" gives -12, "px" and "" give 0, "99999999999" gives INT_MAX and
  // "-99999999999" gives INT_MIN.
  size_t i = 0;
  while (i < text.length() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                               text[i] == '\v' || text[i] == '\f'))
    ++i;
  bool negative = false;
  if (i < text.length() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  long long value = 0;
  for (; i < text.length() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (static_cast<int>(text[i].GetValue()) - '0');
    // Capping at INT_MAX + 1 rather than INT_MAX lets "-2147483648" come out as INT_MIN once the
    // sign is applied, and keeps long digit runs from overflowing.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  // Only the positive side can still exceed int32 here: 2147483648 becomes INT_MAX.
  if (value > INT_MAX) value = INT_MAX;
  return static_cast<std::int32_t>(value);
}

// "#RRGGBB": the toolkit's HTML form would add the alpha of a translucent colour.
wxString ColourText(const wxColour& colour) {
  return wxString::Format("#%02X%02X%02X", colour.Red(), colour.Green(), colour.Blue());
}

// With no attributes the head is written alone, without "=>".
wxString JoinRule(const wxString& head, const std::vector<wxString>& attributes) {
  if (attributes.empty()) return head;
  wxString line = head + " => ";
  for (size_t i = 0; i < attributes.size(); ++i) {
    if (i) line += "; ";
    line += attributes[i];
  }
  return line;
}

// Callers name Rule explicitly because a lambda argument cannot deduce it through std::function.
template <typename Rule>
wxString JoinLines(const std::vector<Rule>& rules, const std::function<wxString(const Rule&)>& format) {
  wxString text;
  for (size_t i = 0; i < rules.size(); ++i) {
    if (i) text += "\n";
    text += format(rules[i]);
  }
  return text;
}

// Only exactly "0" or "off" switches off, compared as written; any other value, including the
// empty value of a bare key, switches on.
std::int32_t SwitchValue(const wxString& value) { return (value == "0" || value == "off") ? 0 : 1; }

}  // namespace

std::vector<StyleRule> ParseStyleRules(const wxString& text) {
  std::vector<StyleRule> rules;
  for (const RuleLine& line : ParseRuleLines(text)) {
    StyleRule rule;
    rule.name = line.head;
    // For the same field the last key wins: in "color:a; text:b" the text colour comes from "b".
    for (const auto& [key, value] : line.attributes) {
      if (key == "font") {
        rule.font = value;
      } else if (key == "color" || key == "colour" || key == "text") {
        ApplyColour(rule.textColour, value);
      } else if (key == "back" || key == "background") {
        ApplyColour(rule.backColour, value);
      } else if (key == "border") {
        ApplyColour(rule.borderColour, value);
      } else if (key == "borderwidth") {
        rule.borderWidth = LeadingInt32(value);
      } else if (key == "align") {
        // An unrecognised align value leaves the field as it was, so it stays -1 unless an earlier
        // align key set it.
        const wxString align = quorvelmodel::FoldCase(value);
        if (align == "center" || align == "centre")
          rule.align = kStyleAlignCentre;
        else if (align == "right")
          rule.align = kStyleAlignRight;
        else if (align == "left")
          rule.align = kStyleAlignLeft;
      }
    }
    rules.push_back(std::move(rule));
  }
  return rules;
}

wxString FormatStyleRules(const std::vector<StyleRule>& rules) {
  return JoinLines<StyleRule>(rules, [](const StyleRule& rule) {
    std::vector<wxString> attributes;
    if (!rule.font.empty()) attributes.push_back("font:" + rule.font);
    // Written under "color", a key the parser accepts, so the output reads back as the same rule.
    if (rule.textColour.IsOk()) attributes.push_back("color:" + ColourText(rule.textColour));
    if (rule.backColour.IsOk()) attributes.push_back("back:" + ColourText(rule.backColour));
    if (rule.borderColour.IsOk()) attributes.push_back("border:" + ColourText(rule.borderColour));
    // The key keeps its capitals here; the parser folds it to "borderwidth", so it still reads
    // back.
    if (rule.borderWidth >= 0) attributes.push_back(wxString::Format("borderWidth:%d", rule.borderWidth));
    if (rule.align >= 0) {
      // Tests bits, not values: centre is 2304, which has bit 256 set and bit 512 clear, so it
      // writes "align:center"; right (512) writes "align:right"; left (0), or any value with
      // neither bit, writes "align:left".
      if (rule.align & 512)
        attributes.push_back("align:right");
      else if (rule.align & 256)
        attributes.push_back("align:center");
      else
        attributes.push_back("align:left");
    }
    return JoinRule(rule.name, attributes);
  });
}

std::vector<ConditionalFormat> ParseConditionalFormats(const wxString& text) {
  std::vector<ConditionalFormat> formats;
  for (const RuleLine& line : ParseRuleLines(text)) {
    ConditionalFormat format;
    format.condition = line.head;
    for (const auto& [key, value] : line.attributes) {
      if (key == "color" || key == "colour" || key == "text")
        ApplyColour(format.textColour, value);
      else if (key == "back" || key == "background")
        ApplyColour(format.backColour, value);
      else if (key == "bold")
        format.bold = SwitchValue(value);
      else if (key == "italic")
        format.italic = SwitchValue(value);
    }
    formats.push_back(std::move(format));
  }
  return formats;
}

wxString FormatConditionalFormats(const std::vector<ConditionalFormat>& formats) {
  return JoinLines<ConditionalFormat>(formats, [](const ConditionalFormat& format) {
    std::vector<wxString> attributes;
    if (format.textColour.IsOk()) attributes.push_back("color:" + ColourText(format.textColour));
    if (format.backColour.IsOk()) attributes.push_back("back:" + ColourText(format.backColour));
    // 1 writes a bare "bold", which SwitchValue reads back as 1; -1 writes nothing, so it stays
    // unset.
    if (format.bold == 1) attributes.push_back("bold");
    if (format.bold == 0) attributes.push_back("bold:off");
    if (format.italic == 1) attributes.push_back("italic");
    if (format.italic == 0) attributes.push_back("italic:off");
    return JoinRule(format.condition, attributes);
  });
}
