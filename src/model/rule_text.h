#pragma once
// Named report styles and element conditional formats, and their text form:
// one rule a line, "#" lines ignored, a name or condition, "=>", then
// key:value attributes separated by ";".

#include <cstdint>
#include <vector>

#include <wx/colour.h>
#include <wx/string.h>

// Toolkit alignment flags a style can set.
inline constexpr std::int32_t kStyleAlignLeft = 0;
inline constexpr std::int32_t kStyleAlignRight = 512;
inline constexpr std::int32_t kStyleAlignCentre = 2304;

struct StyleRule {
  wxString name;            // never empty once parsed
  wxString font;            // toolkit user description; empty = unset
  wxColour textColour;      // invalid = unset
  wxColour backColour;
  wxColour borderColour;
  std::int32_t align = -1;        // negative = unset
  std::int32_t borderWidth = -1;  // negative = unset
};

struct ConditionalFormat {
  wxString condition;  // never empty once parsed
  wxColour textColour;
  wxColour backColour;
  std::int32_t bold = -1;    // 1 on, 0 off, -1 unset
  std::int32_t italic = -1;  // 1 on, 0 off, -1 unset
};

// The parsers never fail: lines without a name, unknown keys and unreadable
// colours are skipped.
std::vector<StyleRule> ParseStyleRules(const wxString& text);
wxString FormatStyleRules(const std::vector<StyleRule>& rules);
std::vector<ConditionalFormat> ParseConditionalFormats(const wxString& text);
wxString FormatConditionalFormats(const std::vector<ConditionalFormat>& formats);
