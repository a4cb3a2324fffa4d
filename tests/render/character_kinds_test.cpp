// Which characters the wrap takes as adding up word by word in a font: those
// the text engine draws from the font's own face in Latin, Greek and
// Cyrillic runs (and the punctuation that joins them), and nothing drawn
// from another face, marks, spaces, controls, or joined or right-to-left
// scripts.

#include <gtest/gtest.h>

#include <ostream>

#include <wx/dcmemory.h>

#include "render/character_kinds.h"
#include "support/case_names.h"

namespace {

struct KindCase {
  const char* what;
  const char* face;
  const wchar_t* characters;
  CharacterKind kind;
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.what; }

const char* KindName(CharacterKind kind) {
  switch (kind) {
    case CharacterKind::kApart:
      return "apart";
    case CharacterKind::kCommon:
      return "common";
    case CharacterKind::kLatin:
      return "Latin";
    case CharacterKind::kGreek:
      return "Greek";
    case CharacterKind::kCyrillic:
      return "Cyrillic";
  }
  return "?";
}

const wchar_t kPolish[] = L"\x0105\x0107\x0119\x0142\x0144\x00F3\x015B\x017A\x017C\x0104\x0106\x0118\x0141\x0143\x00D3"
                          L"\x015A\x0179\x017B";
const wchar_t kAccented[] = L"\x00E9\x00E8\x00EA\x00FC\x00F1\x00E7\x00F8\x00E5\x0153\x00DF\x00C9\x00C5\x1EBF";
const wchar_t kGreek[] = L"\x03B1\x03B2\x03B3\x03B4\x03B5\x03B6\x03B7\x03B8\x03BB\x03BC\x03C0\x03C1\x03C2\x03C3\x03C9"
                         L"\x03AC\x03AD\x03AF\x03CC\x03CE\x0391\x03A9";
const wchar_t kCyrillic[] = L"\x0430\x0431\x0432\x0433\x0434\x0436\x0437\x0438\x0439\x043A\x043B\x044B\x044C\x044E"
                            L"\x044F\x0451\x0416\x042F\x0456\x0491";
const wchar_t kPunctuation[] = L"\x00AB\x00BB\x201E\x201D\x201C\x2013\x2014\x2026\x20AC\x00A3\x00A7\x00B0\x00B1\x00D7"
                               L"\x2116\x2030";
// A tab, a control, no-break and zero-width spaces, a soft hyphen, a line
// separator, combining acute, copyright (drawn as emoji where asked),
// Hebrew, Arabic, Thai, Devanagari, CJK.
const wchar_t kApartEverywhere[] = L"\t\x0001\x007F\x00A0\x200B\x00AD\x2028\x0301\x00A9\x05E9\x0627\x0E01\x0915\x4F60";

const KindCase kCases[] = {
    {"Polish in sans", "DejaVu Sans", kPolish, CharacterKind::kLatin},
    {"accents in sans", "DejaVu Sans", kAccented, CharacterKind::kLatin},
    {"Greek in sans", "DejaVu Sans", kGreek, CharacterKind::kGreek},
    {"Cyrillic in sans", "DejaVu Sans", kCyrillic, CharacterKind::kCyrillic},
    {"punctuation in sans", "DejaVu Sans", kPunctuation, CharacterKind::kCommon},
    {"others in sans", "DejaVu Sans", kApartEverywhere, CharacterKind::kApart},
    {"Polish in mono", "DejaVu Sans Mono", kPolish, CharacterKind::kLatin},
    {"Greek in serif", "DejaVu Serif", kGreek, CharacterKind::kGreek},
    {"Polish in Nimbus Roman", "Nimbus Roman", kPolish, CharacterKind::kLatin},
    {"Greek in Nimbus Sans", "Nimbus Sans", kGreek, CharacterKind::kGreek},
    {"Cyrillic in Nimbus Sans", "Nimbus Sans", kCyrillic, CharacterKind::kCyrillic},
    {"others in Nimbus Sans", "Nimbus Sans", kApartEverywhere, CharacterKind::kApart},
    // The symbol face has some Latin-1 letters but none of these: the
    // engine draws them from another face.
    {"Polish from another face", "Standard Symbols PS", L"\x0105\x0119\x0142\x017C", CharacterKind::kApart},
    {"Cyrillic from another face", "Standard Symbols PS", kCyrillic, CharacterKind::kApart},
};

class CharacterKindsInFonts : public ::testing::TestWithParam<KindCase> {};

TEST_P(CharacterKindsInFonts, AsTheTextEngineDrawsThem) {
  const KindCase& c = GetParam();
  wxBitmap bitmap(1, 1, 24);
  wxMemoryDC dc(bitmap);
  dc.SetFont(wxFont(wxFontInfo(10).FaceName(c.face)));
  ASSERT_EQ(dc.GetFont().GetFaceName(), c.face) << "the font is not installed";
  CharacterKinds kinds(dc);
  for (const wchar_t* ch = c.characters; *ch; ++ch) {
    EXPECT_STREQ(KindName(kinds.Of(*ch)), KindName(c.kind)) << "U+" << std::hex << static_cast<unsigned>(*ch);
    // Asked again, from the thread's table.
    EXPECT_STREQ(KindName(CharacterKinds(dc).Of(*ch)), KindName(c.kind))
        << "U+" << std::hex << static_cast<unsigned>(*ch) << ", asked again";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CharacterKindsInFonts, ::testing::ValuesIn(kCases), testsupport::NameFromWhat());

// Printable ASCII: letters are Latin, the rest joins the letters around it,
// in any font; a line feed keeps a word's sums; code points that are no
// characters stand apart.
TEST(CharacterKinds, AsciiAndCodePointsThatAreNoCharacters) {
  wxBitmap bitmap(1, 1, 24);
  wxMemoryDC dc(bitmap);
  dc.SetFont(wxFont(wxFontInfo(10).FaceName("Standard Symbols PS")));
  CharacterKinds kinds(dc);
  EXPECT_EQ(kinds.Of(L'a'), CharacterKind::kLatin);
  EXPECT_EQ(kinds.Of(L'Z'), CharacterKind::kLatin);
  EXPECT_EQ(kinds.Of(L'1'), CharacterKind::kCommon);
  EXPECT_EQ(kinds.Of(L'('), CharacterKind::kCommon);
  EXPECT_EQ(kinds.Of(L'\n'), CharacterKind::kCommon);
  EXPECT_EQ(kinds.Of(static_cast<wchar_t>(0xD800)), CharacterKind::kApart);
  EXPECT_EQ(kinds.Of(static_cast<wchar_t>(0x110000)), CharacterKind::kApart);
  EXPECT_EQ(kinds.Of(static_cast<wchar_t>(0x10FFFF)), CharacterKind::kApart);
}

}  // namespace
