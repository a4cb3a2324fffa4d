#include "render/font_coverage.h"

#include <pango/pangocairo.h>

#include <array>

#include <wx/fontutil.h>

namespace {

// The runs the wrap sums words of: punctuation and digits alone, Latin,
// Greek and Cyrillic (kinds 1 to 4, in the order of CharacterKind).
constexpr std::array<PangoScript, 4> kRunScripts = {PANGO_SCRIPT_COMMON, PANGO_SCRIPT_LATIN, PANGO_SCRIPT_GREEK,
                                                    PANGO_SCRIPT_CYRILLIC};

// The engine's fonts are kept per thread, and so is the context asked.
PangoContext* ThreadContext() {
  struct Holder {
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    ~Holder() { g_object_unref(context); }
  };
  thread_local Holder holder;
  return holder.context;
}

// The language a run of the script is laid out in, as the engine chooses
// it: the context's when that language writes the script, else the
// script's sample language (the fonts it picks may differ).
PangoLanguage* RunLanguage(PangoLanguage* language, PangoScript script) {
  if (language && pango_language_includes_script(language, script)) return language;
  PangoLanguage* sample = pango_script_get_sample_language(script);
  return sample ? sample : pango_language_from_string("xx");
}

// Letters, digits, punctuation and symbols: what takes room of its own.
// Marks, spaces, controls, format characters and separators do not.
bool Spacing(char32_t c) {
  switch (g_unichar_type(c)) {
    case G_UNICODE_LOWERCASE_LETTER:
    case G_UNICODE_MODIFIER_LETTER:
    case G_UNICODE_OTHER_LETTER:
    case G_UNICODE_TITLECASE_LETTER:
    case G_UNICODE_UPPERCASE_LETTER:
    case G_UNICODE_DECIMAL_NUMBER:
    case G_UNICODE_LETTER_NUMBER:
    case G_UNICODE_OTHER_NUMBER:
    case G_UNICODE_CONNECT_PUNCTUATION:
    case G_UNICODE_DASH_PUNCTUATION:
    case G_UNICODE_CLOSE_PUNCTUATION:
    case G_UNICODE_FINAL_PUNCTUATION:
    case G_UNICODE_INITIAL_PUNCTUATION:
    case G_UNICODE_OTHER_PUNCTUATION:
    case G_UNICODE_OPEN_PUNCTUATION:
    case G_UNICODE_CURRENCY_SYMBOL:
    case G_UNICODE_MODIFIER_SYMBOL:
    case G_UNICODE_MATH_SYMBOL:
    case G_UNICODE_OTHER_SYMBOL:
      return true;
    default:
      return false;
  }
}

// The punctuation and signs of no script that are taken as adding up: those
// of Latin-1, general punctuation, currency signs and the numero sign. Not
// those the engine may draw as emoji from another face (copyright, double
// exclamation marks and the like).
bool PlainCommon(char32_t c) {
  if (c == 0xA9 || c == 0xAE || c == 0x203C || c == 0x2049) return false;
  return (c >= 0xA1 && c <= 0xBF) || c == 0xD7 || c == 0xF7 || (c >= 0x2010 && c <= 0x2027) ||
         (c >= 0x2030 && c <= 0x205E) || (c >= 0x20A0 && c <= 0x20C0) || c == 0x2116;
}

}  // namespace

struct FontCoverage::Engine {
  PangoFont* base = nullptr;  // the face the engine loads for the font
  std::array<PangoFontset*, 4> fontsets{};  // the fonts each run picks from
  // Whether each run draws all of printable ASCII from the base face: a
  // character counts only in a run whose punctuation and digits (and in a
  // Latin run, letters) come from the same face as it does.
  std::array<bool, 4> asciiInBase{};

  // Whether the run picks the base face for c.
  bool DrawsFromBase(std::size_t run, char32_t c) const {
    PangoFont* font = pango_fontset_get_font(fontsets[run], c);
    const bool same = font == base;
    if (font) g_object_unref(font);
    return same;
  }

  ~Engine() {
    for (PangoFontset* fontset : fontsets) {
      if (fontset) g_object_unref(fontset);
    }
    if (base) g_object_unref(base);
  }
};

FontCoverage::FontCoverage(const wxFont& font) : engine_(std::make_unique<Engine>()) {
  const wxNativeFontInfo* info = font.IsOk() ? font.GetNativeFontInfo() : nullptr;
  if (!info || !info->description) return;
  PangoContext* context = ThreadContext();
  PangoFontMap* map = pango_context_get_font_map(context);
  engine_->base = pango_font_map_load_font(map, context, info->description);
  if (!engine_->base) return;
  PangoLanguage* language = pango_context_get_language(context);
  for (std::size_t run = 0; run < kRunScripts.size(); ++run) {
    engine_->fontsets[run] =
        pango_font_map_load_fontset(map, context, info->description, RunLanguage(language, kRunScripts[run]));
    bool all = engine_->fontsets[run] != nullptr;
    for (char32_t c = 0x21; all && c < 0x7F; ++c) all = engine_->DrawsFromBase(run, c);
    engine_->asciiInBase[run] = all;
  }
}

FontCoverage::~FontCoverage() = default;

CharacterKind FontCoverage::KindOf(char32_t c) {
  if (!engine_->base || c > 0x10FFFF || !Spacing(c)) return CharacterKind::kApart;
  const GUnicodeScript script = g_unichar_get_script(c);
  if (script == G_UNICODE_SCRIPT_COMMON) {
    // It joins the run of any letters around it.
    if (!PlainCommon(c)) return CharacterKind::kApart;
    for (std::size_t run = 0; run < kRunScripts.size(); ++run) {
      if (!engine_->asciiInBase[run] || !engine_->DrawsFromBase(run, c)) return CharacterKind::kApart;
    }
    return CharacterKind::kCommon;
  }
  for (std::size_t run = 1; run < kRunScripts.size(); ++run) {
    if (static_cast<int>(kRunScripts[run]) != static_cast<int>(script)) continue;
    if (!engine_->asciiInBase[run] || !engine_->DrawsFromBase(run, c)) return CharacterKind::kApart;
    return static_cast<CharacterKind>(run + 1);
  }
  return CharacterKind::kApart;
}
