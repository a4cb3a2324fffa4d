/*
 * Checks the linear barcode encoder against expected module strings and display text, then paints
 * each result to an image and has zbarimg read it back. The parameterized cases cover EAN-13,
 * EAN-8, UPC-A, Code 39 and Code 128, and a second suite checks that refused input gives false and
 * clears both outputs. A last test probes the helpers directly: check digits, text normalization
 * and raw Code 128 and EAN-13 patterns.
 */
#include "render/barcode/barcode_1d.h"

#include <gtest/gtest.h>

#include "barcode_decode.h"

namespace {

// The element's barcode codes.
constexpr std::int32_t kBarcodeNone = 0, kBarcodeEan13 = 1, kBarcodeCode128 = 2, kBarcodeDataMatrix = 3,
                       kBarcodeCode39 = 4, kBarcodeEan8 = 5, kBarcodeUpcA = 6, kBarcodeQrCode = 7;

// One accepted input: the encoder type, raw text, and the expected display string, module count
// and scanner result.
struct LinearCase {
  std::int32_t type;
  const char* text;
  const char* display;  // the text under the bars
  // Quiet zones included, e.g. EAN-13 is 95 bar modules plus ten light modules at each end, giving
  // 115; 0 skips the length check.
  size_t modules;
  const char* decoded;  // what a scanner reads
};

// Code 128 lengths are 11 modules per symbol plus 33 for the 13-module stop and two quiet zones,
// e.g. "1234" is 4 symbols, so 44 + 33 = 77. For Code 39 each character takes 13 modules, so "
// abc-1 " trimmed and upper-cased to five characters gives 65 + 45 = 110.
const LinearCase kLinearCases[] = {
    {kBarcodeEan13, "590123412345", "5901234123457", 115, "5901234123457"},
    {kBarcodeEan13, "590-1234 12345.7", "5901234123457", 115, "5901234123457"},
    {kBarcodeEan13, "4006381333931", "4006381333931", 115, "4006381333931"},
    {kBarcodeEan8, "9638507", "96385074", 87, "96385074"},
    {kBarcodeUpcA, "03600029145", "036000291452", 115, "036000291452"},
    {kBarcodeCode39, " abc-1 ", "ABC-1", 110, "ABC-1"},
    {kBarcodeCode39, "CODE 39 $/+%.", "CODE 39 $/+%.", 13 * 13 + 45, "CODE 39 $/+%."},
    {kBarcodeCode128, "1234", "1234", 11 * 4 + 33, "1234"},
    {kBarcodeCode128, "123", "123", 11 * 5 + 33, "123"},
    {kBarcodeCode128, "12345", "12345", 11 * 6 + 33, "12345"},
    {kBarcodeCode128, "AB1234", "AB1234", 11 * 7 + 33, "AB1234"},
    {kBarcodeCode128, "1234AB", "1234AB", 11 * 7 + 33, "1234AB"},
    {kBarcodeCode128, " abc ", "abc", 11 * 5 + 33, "abc"},
    {kBarcodeCode128, "Order 00012345/x~", "Order 00012345/x~", 0, "Order 00012345/x~"},
};

class LinearBarcodeTest : public ::testing::TestWithParam<LinearCase> {};

TEST_P(LinearBarcodeTest, EncodesWhatAScannerReadsBack) {
  const LinearCase& c = GetParam();
  wxString modules;
  wxString display;
  ASSERT_TRUE(EncodeBarcode1D(c.type, wxString::FromUTF8(c.text), &modules, &display));
  EXPECT_EQ(display, wxString::FromUTF8(c.display));
  // The long Code 128 case sets 0, so only its decoded text is checked.
  if (c.modules != 0) {
    EXPECT_EQ(modules.length(), c.modules);
  }
  // Ten light modules on each side form the quiet zone the scanner needs.
  EXPECT_TRUE(modules.StartsWith("0000000000") && modules.EndsWith("0000000000"));
  EXPECT_EQ(modules.find_first_not_of("01"), wxString::npos);
  // Shared by all instances of this test, so each case writes its own image file.
  static int serial = 0;
  const std::string path = WriteLinearImage(modules, 3, "linear" + std::to_string(++serial));
  EXPECT_EQ(DecodeWithZbar(path), c.decoded) << path;
}

INSTANTIATE_TEST_SUITE_P(Kinds, LinearBarcodeTest, ::testing::ValuesIn(kLinearCases));

// Input that EncodeBarcode1D must reject.
struct RefusedCase {
  std::int32_t type;
  const char* text;
};

// The EAN cases are too short, too long, carry a wrong check digit, hold a letter or are empty.
// Code 39 and Code 128 reject characters they cannot encode and blank text, and the 1D encoder
// also refuses the none, matrix and unknown (42) types.
const RefusedCase kRefusedCases[] = {
    {kBarcodeEan13, "59012341234"},      {kBarcodeEan13, "59012341234571"}, {kBarcodeEan13, "5901234123458"},
    {kBarcodeEan13, "59012341234A"},     {kBarcodeEan13, ""},               {kBarcodeEan8, "96385075"},
    {kBarcodeUpcA, "036000291453"},      {kBarcodeCode39, "a_b"},           {kBarcodeCode39, "zażółć"},
    {kBarcodeCode39, "   "},             {kBarcodeCode128, "a\tb"},         {kBarcodeCode128, "caf\u00e9"},
    {kBarcodeCode128, ""},               {kBarcodeNone, "123"},             {kBarcodeDataMatrix, "123"},
    {kBarcodeQrCode, "123"},             {42, "123"},
};

class RefusedBarcodeTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedBarcodeTest, GivesFalseAndEmptyOutputs) {
  // Pre-filled so the test proves a refusal clears the outputs rather than leaving them alone.
  wxString modules = "old";
  wxString display = "old";
  EXPECT_FALSE(EncodeBarcode1D(GetParam().type, wxString::FromUTF8(GetParam().text), &modules, &display));
  EXPECT_TRUE(modules.empty());
  EXPECT_TRUE(display.empty());
}

INSTANTIATE_TEST_SUITE_P(Texts, RefusedBarcodeTest, ::testing::ValuesIn(kRefusedCases));

TEST(LinearBarcodeParts, CheckDigitsAndPatterns) {
  EXPECT_EQ(ComputeMod10CheckDigit("590123412345", false), 7);
  EXPECT_EQ(ComputeMod10CheckDigit("9638507", true), 4);
  wxString complete;
  // Eleven digits with 11 expected: the check digit is computed and appended, giving 12.
  EXPECT_TRUE(ValidateCheckDigit(&complete, "03600029145", 11, true));
  EXPECT_EQ(complete, "036000291452");
  EXPECT_EQ(NormalizeBarcodeText("  12-3 4.5 "), "12345");
  // Start C, then the stop with its termination bar.
  const wxString code128 = EncodeCode128("1234");
  // Mid(10) skips the left quiet zone.
  EXPECT_TRUE(code128.Mid(10).StartsWith("11010011100"));
  EXPECT_TRUE(code128.EndsWith("11000111010110000000000"));
  // Digit 1 of an EAN-13 picks the parities; 0 gives six L patterns.
  EXPECT_TRUE(EncodeEan13("0000000000000").Mid(10).StartsWith("101" "0001101"));
  // Null output pointers are accepted when only the validity answer is wanted.
  EXPECT_TRUE(EncodeBarcode1D(kBarcodeEan13, "123456789012", nullptr, nullptr));
}

}  // namespace
