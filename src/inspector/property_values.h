#pragma once
// Values taken from a changed row's variant, as the change handler reads
// them: text, whole numbers, flags, colours and pairs.

#include <cstdint>

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/string.h>
#include <wx/variant.h>

// A decimal whole number at the start of the text: leading blanks and a sign
// allowed, reading stops at the first other character, no digits give 0.
// Values beyond the 64-bit range saturate.
std::int64_t ReadWholeNumber(const wxString& text);

// Whole numbers of number, choice, flag and text rows (text as above).
std::int64_t VariantNumber(const wxVariant& value);
std::int32_t ClampToInt32(std::int64_t number);
// Real numbers of number rows; text is read as ReadRealNumber reads it,
// and text that does not read gives 0.
double VariantReal(const wxVariant& value);
wxString VariantText(const wxVariant& value);
bool VariantFlag(const wxVariant& value);
// An invalid colour for a row left without a value.
wxColour VariantColour(const wxVariant& value);
wxFont VariantFont(const wxVariant& value);
