#pragma once
// Values taken from a changed row's variant, as the change handler reads
// them: text, whole numbers, flags, colours and pairs.

#include <cstdint>

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>
#include <wx/variant.h>

// A typed whole number read whole: decimal digits with one sign at most and
// blanks around them, within the 32-bit range. False for anything else
// ("12x", "1 2", "", "1.5", "0x10", "2147483648"), and the number is left
// as it was.
bool ReadWholeNumber(const wxString& text, std::int32_t& number);
// Two such numbers separated by ";" ("10; 20").
bool ReadWholeNumberPair(const wxString& text, wxSize& pair);
// Why a typed text is refused, naming it.
wxString NotWholeNumberMessage(const wxString& typed);
wxString NotWholeNumberPairMessage(const wxString& typed);

// The value a row of numbers takes for a typed text that does not read as
// its number, instead of a part of it or of no value: it carries the
// message, and the change handler refuses it whole.
wxVariant UnreadNumberValue(const wxString& message);
bool IsUnreadNumber(const wxVariant& value);
wxString UnreadNumberMessage(const wxVariant& value);

// Whole numbers of number, choice, flag and text rows; a text that does not
// read whole gives 0.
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
