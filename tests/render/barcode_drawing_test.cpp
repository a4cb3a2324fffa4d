// Barcode elements drawn into memory bitmaps at whole pixels per module, saved
// as PNG and read back by the real decoders (zbarimg for linear codes and QR,
// dmtxread for Data Matrix).

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdint>
#include <string>

#include "model/drag_shape.h"
#include "model/quorvel_section.h"
#include "render/barcode/barcode_1d.h"
#include "render/barcode/barcode_2d.h"
#include "support/drawing_canvas.h"
#include "support/report_fixture.h"

namespace {

// Modules of a linear symbol, quiet zones included; 0 when refused.
int LinearModuleCount(std::int32_t type, const wxString& text) {
  wxString modules;
  return EncodeBarcode1D(type, text, &modules, nullptr) ? static_cast<int>(modules.length()) : 0;
}

// Modules per side of a matrix symbol, without its quiet zone; 0 when refused.
int MatrixModuleCount(std::int32_t type, const wxString& text) {
  BarcodeMatrix matrix;
  const bool ok = type == BarcodeType::DataMatrix ? EncodeDataMatrix(text, &matrix) : EncodeQrCode(text, &matrix);
  return ok ? matrix.width : 0;
}

using rendertest::Canvas;
using rendertest::InkInside;
using rendertest::IsWhite;
using rendertest::PixelAt;
using rendertest::Rgb;

std::string RunCommand(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  std::array<char, 4096> buffer{};
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
  pclose(pipe);
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  return output;
}

struct CodeCase {
  std::int32_t type;
  const char* text;
  const char* decoded;  // what the decoder reads back
};

class DrawnBarcode : public ::testing::TestWithParam<CodeCase> {
 protected:
  struct UnitsPerModule {
    int numerator;
    int denominator;
  };
  // Draws the case's symbol through a context of the given scale, sized so
  // many units a module, and reads it back with the decoder.
  std::string DrawAndDecode(UnitsPerModule linear, UnitsPerModule matrix, int linearHeight, double scale) {
    const CodeCase& c = GetParam();
    QuorvelSection section("D", 400, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
    DragShape code(ShapeKind::DataField, "code", "", &section);
    code.barcode = c.type;
    code.x = 20;
    code.y = 20;
    if (c.type == BarcodeType::DataMatrix || c.type == BarcodeType::QrCode) {
      const int side = MatrixModuleCount(c.type, c.text);
      EXPECT_GT(side, 0);
      const int quiet = c.type == BarcodeType::DataMatrix ? 2 : 4;
      code.width = code.height = (side + 2 * quiet) * matrix.numerator / matrix.denominator;
    } else {
      const int modules = LinearModuleCount(c.type, c.text);
      EXPECT_GT(modules, 0);
      code.width = modules * linear.numerator / linear.denominator;
      code.height = linearHeight;
    }
    Canvas canvas(static_cast<int>((code.width + 40) * scale), static_cast<int>((code.height + 40) * scale));
    canvas.dc().SetUserScale(scale, scale);
    code.Draw(canvas.dc(), 400, c.text, 0, 0);
    canvas.dc().SetUserScale(1, 1);
    const std::string path = folder_.File("code.png");
    EXPECT_TRUE(canvas.Image().SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG));
    return c.type == BarcodeType::DataMatrix
               ? RunCommand("dmtxread '" + path + "' 2>/dev/null")
               : RunCommand("zbarimg --quiet --raw -Supca.enable=1 '" + path + "' 2>/dev/null");
  }

  TempFolder folder_;
};

// Three units a linear module and four a matrix module, unscaled.
TEST_P(DrawnBarcode, DecodesToItsText) {
  EXPECT_EQ(DrawAndDecode({3, 1}, {4, 1}, 90, 1.0), GetParam().decoded);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DrawnBarcode,
    ::testing::Values(CodeCase{BarcodeType::Ean13, "400638133393", "4006381333931"},
                      CodeCase{BarcodeType::Ean8, "9638507", "96385074"},
                      CodeCase{BarcodeType::UpcA, "03600029145", "036000291452"},
                      CodeCase{BarcodeType::Code39, "QUORVELS-42", "QUORVELS-42"},
                      CodeCase{BarcodeType::Code128, "Quorvels 2024/42", "Quorvels 2024/42"},
                      CodeCase{BarcodeType::DataMatrix, "Quorvels 2024", "Quorvels 2024"},
                      CodeCase{BarcodeType::QrCode, "https://quorvels.example/42", "https://quorvels.example/42"}));

// PDF pages and printouts draw layout units through a scaled context. A
// symbol about 1.1 units per module wide (a 7-character Code 128 on 37.5 mm)
// must still read back: its module edges go on the device's pixels, not on
// whole layout units, which would make modules of one or two units.
TEST_P(DrawnBarcode, ReadsBackThroughAScaledContext) {
  EXPECT_EQ(DrawAndDecode({9, 8}, {13, 10}, 40, 4.0), GetParam().decoded);
}

// The bars fill the rectangle up to 24 units; from 25 a text line under them
// takes the bottom rows.
TEST(BarcodeText, LineUnderTheBarsOnlyAbove24Units) {
  QuorvelSection section("D", 400, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
  DragShape code(ShapeKind::Label, "code", "4006381333931", &section);
  code.barcode = BarcodeType::Ean13;
  code.font = wxFont(6, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
  code.width = LinearModuleCount(BarcodeType::Ean13, code.value) * 2;
  auto rowsDiffer = [&](int height) {
    code.height = height;
    Canvas canvas(code.width, height);
    code.Draw(canvas.dc(), 400, code.value, 0, 0);
    const wxImage& image = canvas.Image();
    int differing = 0;
    // Dark or light, as the bars' fill and outline blend to a near black.
    auto dark = [&](int x, int y) { return PixelAt(image, x, y).r < 128; };
    for (int x = 0; x < code.width; ++x) differing += dark(x, 0) == dark(x, height - 1) ? 0 : 1;
    return differing;
  };
  EXPECT_EQ(rowsDiffer(24), 0);
  EXPECT_GT(rowsDiffer(25), 0);
}

// 21 modules and a quiet zone of 4 make a grid of 29 x 29 over 58 x 29.
TEST(BarcodeMatrixStretch, QrGridFillsTheRectangleBothWays) {
  const wxString text = "Q";
  ASSERT_EQ(MatrixModuleCount(BarcodeType::QrCode, text), 21);
  QuorvelSection section("D", 400, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
  DragShape code(ShapeKind::VarField, "code", "", &section);
  code.barcode = BarcodeType::QrCode;
  code.width = 58;
  code.height = 29;
  Canvas canvas(70, 40);
  code.Draw(canvas.dc(), 400, text, 0, 0);
  const wxImage& image = canvas.Image();
  EXPECT_EQ(InkInside(image, wxRect(0, 0, 8, 29)), 0);    // four modules of two units
  EXPECT_EQ(InkInside(image, wxRect(0, 0, 58, 4)), 0);    // four modules of one unit
  EXPECT_EQ(InkInside(image, wxRect(50, 0, 20, 40)), 0);  // the right quiet zone
  EXPECT_EQ(InkInside(image, wxRect(0, 25, 70, 15)), 0);
  // The top-left finder pattern: a dark ring seven modules across.
  EXPECT_EQ(PixelAt(image, 8, 4), (Rgb{0, 0, 0}));
  EXPECT_EQ(PixelAt(image, 21, 4), (Rgb{0, 0, 0}));
  EXPECT_TRUE(IsWhite(image, 23, 4));
  EXPECT_EQ(PixelAt(image, 8, 10), (Rgb{0, 0, 0}));
  EXPECT_TRUE(IsWhite(image, 10, 5));
}

TEST(BarcodeDesign, DesignerDrawsTheSymbolInTheTextColour) {
  QuorvelSection section("D", 400, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
  DragShape code(ShapeKind::Label, "code", "Quorvels", &section);
  code.barcode = BarcodeType::Code128;
  code.textColor = wxColour(0, 0, 200);
  code.width = LinearModuleCount(BarcodeType::Code128, code.value) * 2;
  code.height = 20;
  code.y = 10;
  Canvas canvas(code.width + 10, 40);
  code.DrawDesign(canvas.dc(), canvas.dc(), false, false);
  const wxImage& image = canvas.Image();
  // The first bar after the ten-module quiet zone, in the text colour.
  const Rgb bar = PixelAt(image, 21, 20);
  EXPECT_LT(bar.r, 32);
  EXPECT_LT(bar.g, 32);
  EXPECT_GT(bar.b, 180);
  EXPECT_TRUE(IsWhite(image, 10, 20));
}

}  // namespace
