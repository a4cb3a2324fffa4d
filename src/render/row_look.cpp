/*
 * Works out the look an element is drawn with on a given row. The element's own look is
 * overwritten first by the first report style carrying its style name, then by each conditional
 * format whose condition holds on that row. Fonts read from style descriptions, and their bold or
 * italic forms, are cached per thread in maps that are emptied whole once they reach 256 entries.
 * StyledFontOnRow runs the same path but skips formats that change only colours, and keeps the
 * resulting font in the caller's storage.
 */
#include "render/row_look.h"

#include <map>
#include <tuple>
#include <unordered_map>

#include <wx/hashmap.h>

#include "model/quorvel.h"
#include "render/formula_beat.h"
#include "render/text_label.h"

namespace {

// Fonts of styles are read once per description and thread.
bool StyleFont(const wxString& description, wxFont& out) {
  // An unreadable description is cached as an invalid font, so it is parsed only once and returns
  // false on every later call.
  thread_local std::unordered_map<wxString, wxFont, wxStringHash, wxStringEqual> fonts;
  auto found = fonts.find(description);
  if (found == fonts.end()) {
    if (fonts.size() >= 256) fonts.clear();
    wxFont font;
    if (!font.SetNativeFontInfoUserDesc(description) || !font.IsOk()) font = wxFont();
    found = fonts.emplace(description, font).first;
  }
  if (!found->second.IsOk()) return false;
  out = found->second;
  return true;
}

void ApplyStyle(const StyleRule& style, ElementLook& look) {
  wxFont font;
  if (!style.font.empty() && StyleFont(style.font, font)) look.font = font;
  if (style.textColour.IsOk()) look.textColor = style.textColour;
  if (style.backColour.IsOk()) look.backgroundColor = style.backColour;
  if (style.borderColour.IsOk()) look.borderColor = style.borderColour;
  // A negative width or alignment and an invalid colour mean unset, so a style overrides only what
  // it sets.
  if (style.borderWidth >= 0) look.borderWidth = style.borderWidth;
  if (style.align >= 0) look.alignment = style.align;
}

// The bold or italic form of a font, made once per font and thread, so that
// rows that match a format share one font.
wxFont FormattedFont(const wxFont& base, std::int32_t bold, std::int32_t italic) {
  thread_local std::map<std::tuple<int, std::int32_t, std::int32_t>, wxFont> fonts;
  const auto key = std::make_tuple(FontIdentity(base), bold, italic);
  const auto found = fonts.find(key);
  if (found != fonts.end()) return found->second;
  if (fonts.size() >= 256) fonts.clear();
  // For each flag, -1 keeps the base font's setting, 1 turns it on and any other value turns it
  // off. For example bold=1 with italic=-1 gives a bold weight and keeps the base style.
  wxFont font = base.IsOk() ? base : *wxNORMAL_FONT;
  if (bold >= 0) font.SetWeight(bold == 1 ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
  if (italic >= 0) font.SetStyle(italic == 1 ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL);
  return fonts.emplace(key, font).first->second;
}

bool ChangesFont(const ConditionalFormat& format) { return format.bold >= 0 || format.italic >= 0; }

void ApplyConditionalFormat(const ConditionalFormat& format, ElementLook& look) {
  if (format.textColour.IsOk()) look.textColor = format.textColour;
  if (format.backColour.IsOk()) look.backgroundColor = format.backColour;
  if (!ChangesFont(format)) return;
  look.font = FormattedFont(look.font, format.bold, format.italic);
}

}  // namespace

bool ApplyLookOnRow(Quorvel& report, const DragShape& shape, std::int32_t row, LookUse use, ElementLook& look) {
  if (!shape.style.empty()) {
    for (const StyleRule& style : report.styles) {
      // Only the first style with that name applies; later duplicates are ignored.
      if (style.name != shape.style) continue;
      ApplyStyle(style, look);
      break;
    }
  }
  // Later formats over earlier ones.
  for (const ConditionalFormat& format : shape.conditionalFormats) {
    if (format.condition.empty()) continue;
    if (use == LookUse::kFont && !ChangesFont(format)) continue;
    // When a stop comes, the style and any earlier formats are already applied to look.
    if (!FormulaBeat()) return false;
    if (report.EvaluateCondition(row, format.condition, false)) ApplyConditionalFormat(format, look);
  }
  return true;
}

bool FormatsChangeFont(const DragShape& shape) {
  for (const ConditionalFormat& format : shape.conditionalFormats) {
    if (!format.condition.empty() && ChangesFont(format)) return true;
  }
  return false;
}

const wxFont* StyledFontOnRow(Quorvel& report, const DragShape& shape, std::int32_t row,
                              std::optional<wxFont>& storage) {
  // On this path storage is left untouched. Otherwise the returned pointer stays valid only while
  // storage is neither reset nor reassigned.
  if (shape.style.empty() && !FormatsChangeFont(shape)) return &shape.font;
  ElementLook look;
  look.font = shape.font;
  if (!ApplyLookOnRow(report, shape, row, LookUse::kFont, look)) return nullptr;
  storage = look.font;
  return &*storage;
}
