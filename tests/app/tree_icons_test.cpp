/*
 * Checks the tree icons from CreateTreeImageList and MakeTreeIcon. The list must hold 19 bitmaps
 * of 16 by 16 pixels with no masks, and each icon must leave a background corner and draw at least
 * one other pixel. Numbers outside 0 to 18 must give icon 1, and the barcode and folder icons must
 * put given colours at given pixels. The helpers compare RGB pixels with a colour and count
 * matches, using the system window colour as the background.
 */
#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/settings.h>

#include "app/tree_icons.h"

namespace {

// Uses the system window colour, or white when the platform gives no valid colour, so the
// background checks have a colour to compare against.
wxColour Background() {
  const wxColour c = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
  return c.IsOk() ? c : *wxWHITE;
}

// Compares only red, green and blue, so any alpha channel is ignored.
bool IsPixel(const wxImage& image, int x, int y, const wxColour& c) {
  return image.GetRed(x, y) == c.Red() && image.GetGreen(x, y) == c.Green() &&
         image.GetBlue(x, y) == c.Blue();
}

// A 16 by 16 icon has 256 pixels, so a count of 256 means the icon is all that colour.
int CountPixels(const wxImage& image, const wxColour& c) {
  int n = 0;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x) n += IsPixel(image, x, y, c);
  return n;
}

TEST(TreeIcons, ImageListHoldsNineteenIconsOfSixteenPixelsWithoutMasks) {
  std::unique_ptr<wxImageList> list(CreateTreeImageList());
  ASSERT_EQ(list->GetImageCount(), 19);
  int w = 0, h = 0;
  list->GetSize(0, w, h);
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 16);
  for (int i = 0; i < 19; ++i) {
    const wxBitmap bitmap = list->GetBitmap(i);
    ASSERT_TRUE(bitmap.IsOk()) << i;
    EXPECT_EQ(bitmap.GetWidth(), 16) << i;
    EXPECT_EQ(bitmap.GetHeight(), 16) << i;
    EXPECT_FALSE(bitmap.GetMask()) << i;
  }
}

TEST(TreeIcons, EveryIconDrawsSomethingOnItsBackground) {
  const wxColour bg = Background();
  for (int i = 0; i < 19; ++i) {
    const wxImage image = MakeTreeIcon(i).ConvertToImage();
    ASSERT_EQ(image.GetWidth(), 16);
    // Either the bottom-left or the top-right corner must be left as background.
    EXPECT_TRUE(IsPixel(image, 0, 15, bg) || IsPixel(image, 15, 0, bg)) << "icon " << i;
    EXPECT_LT(CountPixels(image, bg), 256) << "icon " << i << " is blank";
  }
}

TEST(TreeIcons, UnknownNumbersGiveIconOne) {
  const wxImage one = MakeTreeIcon(1).ConvertToImage();
  for (int n : {-1, 19, 100}) {
    const wxImage other = MakeTreeIcon(n).ConvertToImage();
    // 16 * 16 * 3 bytes is the whole RGB buffer of one icon, so the two icons must match pixel for
    // pixel.
    EXPECT_EQ(memcmp(one.GetData(), other.GetData(), 16 * 16 * 3), 0) << n;
  }
  const wxImage report = MakeTreeIcon(2).ConvertToImage();
  EXPECT_NE(memcmp(one.GetData(), report.GetData(), 16 * 16 * 3), 0);
}

TEST(TreeIcons, BarcodeTwoDimensionalIsACheckerboardOfEightSquares) {
  const wxImage image = MakeTreeIcon(9).ConvertToImage();
  const wxColour dark(70, 70, 70);
  // Eight filled 3 by 3 cells give 72 dark pixels.
  EXPECT_EQ(CountPixels(image, dark), 8 * 9);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      // The centre of each 3 x 3 cell.
      const bool filled = IsPixel(image, 2 + 3 * c + 1, 3 + 3 * r + 1, dark);
      EXPECT_EQ(filled, (r + c) % 2 == 0) << "row " << r << " column " << c;
    }
  }
}

TEST(TreeIcons, BarcodeOneDimensionalHasFiveTouchingPairsOfBars) {
  const wxImage image = MakeTreeIcon(8).ConvertToImage();
  const wxColour dark(70, 70, 70);
  std::vector<int> columns;
  for (int x = 0; x < 16; ++x)
    if (IsPixel(image, x, 8, dark)) columns.push_back(x);
  // The bars come in touching pairs at columns 2-3, 5-6, 8-9, 11-12 and 14-15, so columns 4, 7, 10
  // and 13 stay background.
  EXPECT_EQ(columns, (std::vector<int>{2, 3, 5, 6, 8, 9, 11, 12, 14, 15}));
  // The bars reach from at least row 4 down to row 12, but not up to row 2.
  EXPECT_TRUE(IsPixel(image, 2, 4, dark));
  EXPECT_TRUE(IsPixel(image, 15, 12, dark));
  EXPECT_TRUE(IsPixel(image, 2, 2, Background()));
  EXPECT_TRUE(IsPixel(image, 4, 8, Background()));
}

TEST(TreeIcons, FolderUsesItsFillColour) {
  const wxImage image = MakeTreeIcon(0).ConvertToImage();
  EXPECT_TRUE(IsPixel(image, 7, 9, wxColour(240, 200, 110)));
  EXPECT_TRUE(IsPixel(image, 1, 9, wxColour(170, 130, 50)));
  // Pixel (10, 3) lies past the folder's tab, so it must still be background.
  EXPECT_TRUE(IsPixel(image, 10, 3, Background())) << "the tab is 6 wide";
}

}  // namespace
