/*
 * Tests the two-dimensional encoders: the Data Matrix steps (ASCII codewords, Reed-Solomon error
 * correction, symbol size table), then whole Data Matrix and QR symbols. Each symbol is painted
 * with a quiet zone and decoded by dmtxread or zbarimg, and the text must match. Refusals must
 * return false and leave the caller's matrix untouched.
 */
#include "render/barcode/barcode_2d.h"

#include <gtest/gtest.h>

#include "barcode_decode.h"
#include "render/barcode/data_matrix.h"

namespace {

// Widens each byte to one code point, as the Data Matrix ASCII step expects.
std::vector<std::uint32_t> Chars(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

TEST(DataMatrixSteps, CodewordsAndErrorCorrectionOf123456) {
  std::vector<std::uint8_t> data;
  ASSERT_TRUE(EncodeDataMatrixAscii(Chars("123456"), &data));
  // Digit pairs pack into one codeword as 130 plus the pair's value: 12 gives 142, 34 gives 164,
  // 56 gives 186.
  EXPECT_EQ(data, (std::vector<std::uint8_t>{142, 164, 186}));
  EXPECT_EQ(ComputeReedSolomonEcc(data, 5), (std::vector<std::uint8_t>{114, 25, 5, 88, 102}));
  EXPECT_TRUE(ComputeReedSolomonEcc(data, 6).empty());
  ASSERT_TRUE(EncodeDataMatrixAscii(Chars("a1b23"), &data));
  // Single characters take their code plus one, so 'a' becomes 98 and '1' becomes 50, while the
  // pair "23" becomes 153.
  EXPECT_EQ(data, (std::vector<std::uint8_t>{98, 50, 99, 153}));
  // 0xE9 lies above ASCII, so encoding fails.
  EXPECT_FALSE(EncodeDataMatrixAscii({'a', 0xE9}, &data));
}

TEST(DataMatrixSteps, SizeTableEnds) {
  const auto& sizes = DataMatrixSymbolSizes();
  ASSERT_EQ(sizes.size(), 24u);
  EXPECT_EQ(sizes.front().dataCodewords, 3);
  EXPECT_EQ(sizes.back().dataCodewords, 1558);
  EXPECT_EQ(sizes.back().eccCodewords, 620);
  // Every entry's side, region size times regions per side, must be even.
  for (const auto& s : sizes) EXPECT_EQ((s.regionSize * s.regionsPerSide) % 2, 0);
}

struct MatrixCase {
  const char* text;
  int side;
};

// From the smallest symbol to interleaved ones; each is read back by dmtxread.
const MatrixCase kDataMatrixCases[] = {
    {"123456", 10}, {"abc", 10}, {"abcd", 12}, {"Hello, World!", 18}, {"Quorvels 2026-12-15 / #42", 20},
    {"tab\there", 14},
};

class DataMatrixTest : public ::testing::TestWithParam<MatrixCase> {};

TEST_P(DataMatrixTest, ReadsBack) {
  BarcodeMatrix m;
  ASSERT_TRUE(EncodeDataMatrix(wxString::FromUTF8(GetParam().text), &m));
  EXPECT_EQ(m.width, GetParam().side);
  EXPECT_EQ(m.height, GetParam().side);
  static int serial = 0;
  const std::string path = WriteMatrixImage(m, 6, 2, "dm" + std::to_string(++serial));
  EXPECT_EQ(DecodeWithDmtx(path), GetParam().text) << path;
}

INSTANTIATE_TEST_SUITE_P(Sizes, DataMatrixTest, ::testing::ValuesIn(kDataMatrixCases));

TEST(DataMatrix, LargeInterleavedSymbolsReadBack) {
  // 52 x 52, 88 x 88 and 144 x 144: two, four and ten blocks, the last two one shorter.
  const std::pair<size_t, int> cases[] = {{200, 52}, {500, 88}, {1500, 144}};
  for (const auto& [length, side] : cases) {
    std::string text;
    // Letters cycle A to Z, one codeword each, so length equals codeword count.
    for (size_t i = 0; i < length; ++i) text += static_cast<char>('A' + i % 26);
    BarcodeMatrix m;
    ASSERT_TRUE(EncodeDataMatrix(text, &m));
    EXPECT_EQ(m.width, side);
    const std::string path = WriteMatrixImage(m, 4, 2, "dm-large" + std::to_string(length));
    EXPECT_EQ(DecodeWithDmtx(path), text) << path;
  }
}

TEST(DataMatrix, CapacityAndRefusals) {
  BarcodeMatrix m;
  // 3116 digits pack into 1558 pairs, exactly the largest symbol's data capacity.
  EXPECT_TRUE(EncodeDataMatrix(wxString(3116, '7'), &m));
  EXPECT_EQ(m.width, 144);
  BarcodeMatrix kept;
  kept.width = 5;
  // One more character overflows the largest symbol.
  EXPECT_FALSE(EncodeDataMatrix(wxString(3116, '7') + "x", &kept));
  EXPECT_EQ(kept.width, 5);  // left as it was
  // Blank text is refused here, unlike EncodeQrCode below.
  EXPECT_FALSE(EncodeDataMatrix("   ", &kept));
  EXPECT_FALSE(EncodeDataMatrix(wxString::FromUTF8("café"), &kept));
  EXPECT_FALSE(EncodeDataMatrix("abc", nullptr));
}

struct QrCase {
  const char* text;
  int side;
};

// 21 and 29 are the first and third QR sizes; 0 leaves the size of the non-ASCII text unchecked.
const QrCase kQrCases[] = {
    {"0123456789", 21}, {"HELLO WORLD", 21}, {"https://example.org/report?id=42", 29}, {"zażółć gęślą jaźń", 0},
};

class QrCodeTest : public ::testing::TestWithParam<QrCase> {};

TEST_P(QrCodeTest, ReadsBack) {
  BarcodeMatrix m;
  ASSERT_TRUE(EncodeQrCode(wxString::FromUTF8(GetParam().text), &m));
  if (GetParam().side != 0) {
    EXPECT_EQ(m.width, GetParam().side);
  }
  EXPECT_EQ(m.width, m.height);
  static int serial = 0;
  const std::string path = WriteMatrixImage(m, 6, 4, "qr" + std::to_string(++serial));
  EXPECT_EQ(DecodeWithZbar(path), GetParam().text) << path;
}

INSTANTIATE_TEST_SUITE_P(Texts, QrCodeTest, ::testing::ValuesIn(kQrCases));

TEST(QrCode, EmptyAndTooLong) {
  BarcodeMatrix m;
  // Blank text still yields the smallest symbol.
  ASSERT_TRUE(EncodeQrCode("  ", &m));
  EXPECT_EQ(m.width, 21);
  BarcodeMatrix kept;
  kept.width = 3;
  EXPECT_FALSE(EncodeQrCode(wxString(8000, 'x'), &kept));
  EXPECT_EQ(kept.width, 3);
  EXPECT_FALSE(EncodeQrCode("x", nullptr));
}

}  // namespace
