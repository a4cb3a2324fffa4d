// Colour texts from report files and rules; names need the toolkit.
#include <gtest/gtest.h>

#include <ostream>

#include "model/colour_text.h"
#include "model/json_helpers.h"
#include "model/rule_text.h"

namespace {

// One table row: the text given to ReadColourText, whether it should be read, and the channels
// expected when it is.
struct ColourCase {
  const char* text;
  bool readable;
  int red, green, blue, alpha;
};

// Names each instance in gtest output by its text.
void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.text; }

class ColourText : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourText, Reads) {
  const ColourCase& c = GetParam();
  // Starts from a known colour, so a refused text can be shown to leave the output unchanged.
  wxColour colour(9, 9, 9);
  ASSERT_EQ(ReadColourText(c.text, colour), c.readable);
  if (!c.readable) {
    EXPECT_EQ(colour, wxColour(9, 9, 9));  // untouched
    return;
  }
  EXPECT_EQ(colour.Red(), c.red);
  EXPECT_EQ(colour.Green(), c.green);
  EXPECT_EQ(colour.Blue(), c.blue);
  EXPECT_EQ(colour.Alpha(), c.alpha);
}

// Traced: channels are clamped to 0..255, so -5 gives 0, 300 gives 255, and a number too long for
// any integer still gives 255. Alpha is a fraction scaled to 0..255, so 0.502 gives 128, while nan
// and inf are refused. The function name ignores letter case. A missing argument, an extra
// argument or a missing parenthesis is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColourText,
    ::testing::Values(ColourCase{"rgb(1, 2, 3)", true, 1, 2, 3, 255}, ColourCase{"rgb( 1 ,2 , 3 )", true, 1, 2, 3, 255},
                      ColourCase{"rgba(0, 128, 255, 0.502)", true, 0, 128, 255, 128},
                      ColourCase{"rgb(-5, 300, 99999999999999999999)", true, 0, 255, 255, 255},
                      // Alphas the toolkit's own reader asserts on: clipped, or unreadable.
                      ColourCase{"rgba(1,2,3,9999999)", true, 1, 2, 3, 255},
                      ColourCase{"rgba(1,2,3,-1e300)", true, 1, 2, 3, 0}, ColourCase{"rgba(1,2,3,nan)", false},
                      ColourCase{"rgba(1,2,3,inf)", false},
                      ColourCase{"RGBA(1,2,3,-4e12)", true, 1, 2, 3, 0}, ColourCase{"rgBa(1,2,3,1)", true, 1, 2, 3, 255}, ColourCase{"rgba(1,2,3,)", false},
                      ColourCase{"rgb(1,2)", false}, ColourCase{"rgb(1,2,3,4)", false}, ColourCase{"rgb(1,x,3)", false},
                      ColourCase{"rgb 1,2,3", false}, ColourCase{"rgb(1,2,3", false},
                      ColourCase{"#102030", true, 16, 32, 48, 255}, ColourCase{"red", true, 255, 0, 0, 255},
                      ColourCase{"nonsense", false}, ColourCase{"", false}));

// The same clamping holds for colours from report files and from style rules: an alpha of 4e9
// gives 255. A nan alpha leaves that rule colour invalid while the rule's other colour is still
// read.
TEST(ColourText, HugeAlphaInFilesAndRules) {
  wxColour colour;
  EXPECT_TRUE(ColourFromJsonText("rgba(10, 20, 30, 4e9)", colour));
  EXPECT_EQ(colour, wxColour(10, 20, 30, 255));
  const std::vector<StyleRule> rules = ParseStyleRules("a => text:rgba(1,2,3,9999999); back:rgba(1,2,3,nan)");
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(rules[0].textColour, wxColour(1, 2, 3, 255));
  EXPECT_FALSE(rules[0].backColour.IsOk());
}

}  // namespace
