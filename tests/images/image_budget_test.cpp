// The report's total for decoded images: counted in the loader's calls and
// shared by nested scopes.

#include <gtest/gtest.h>
#include <wx/base64.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include <string>

#include "images/image_budget.h"
#include "images/report_image.h"
#include "support/report_fixture.h"

namespace {

// Encodes a blank w by h image as PNG and returns its base64 text, the form that
// LoadBitmapFromImageData takes.
wxString PngBase64(int w, int h) {
  wxImage image(w, h, true);
  wxMemoryOutputStream out;
  EXPECT_TRUE(image.SaveFile(out, wxBITMAP_TYPE_PNG));
  std::string bytes(out.GetLength(), '\0');
  out.CopyTo(bytes.data(), bytes.size());
  return wxBase64Encode(bytes.data(), bytes.size());
}

TEST(ImageBudget, AdmitsUpToTheLimitThenRefusesWithTheMessage) {
  // The limit is 80000, two 100 by 100 images at 4 bytes a pixel. A 100 by 200 image fills it
  // exactly, so the next 4 bytes are refused, counted by Refused and reported with the limit in
  // bytes; the default limit is reported in MiB.
  ImageBudget budget(4 * 100 * 100 * 2);
  EXPECT_EQ(DecodedImageBytes(100, 100), 40000u);
  EXPECT_EQ(DecodedImageBytes(-1, 100), 0u);
  wxString error;
  EXPECT_TRUE(budget.Admits(100, 200, &error));
  budget.Charge(DecodedImageBytes(100, 200));
  EXPECT_FALSE(budget.Admits(1, 1, &error));
  EXPECT_EQ(budget.Refused(), 1u);
  EXPECT_EQ(error, "The report's images would need more than 80000 bytes of memory.");
  EXPECT_EQ(ImageBudgetMessage(kReportImageBudgetBytes), "The report's images would need more than 512 MiB of memory.");
  // A charge past the limit (the caller's own count) refuses everything after it.
  ImageBudget full(10);
  full.Charge(20);
  EXPECT_FALSE(full.Admits(0, 0));
}

TEST(ImageBudget, StoredImagesPastTheBudgetAreRefusedBeforeDecoding) {
  const wxString image = PngBase64(64, 64);  // 16 KiB decoded
  // The limit is three 16384-byte images plus 100. The fourth is refused before decoding and is
  // not charged, and a 4 by 4 image's 64 bytes still fit in what is left.
  ImageBudget budget(3 * DecodedImageBytes(64, 64) + 100);
  wxBitmap bitmap;
  wxString error;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(LoadBitmapFromImageData(image, "png", &bitmap, &error, &budget)) << error;
  EXPECT_EQ(budget.Used(), 3 * DecodedImageBytes(64, 64));
  EXPECT_FALSE(LoadBitmapFromImageData(image, "png", &bitmap, &error, &budget));
  EXPECT_EQ(error, ImageBudgetMessage(budget.Limit()));
  EXPECT_EQ(budget.Refused(), 1u);
  EXPECT_EQ(budget.Used(), 3 * DecodedImageBytes(64, 64)) << "a refused image is not charged";
  // A smaller one still fits; an empty text takes nothing.
  EXPECT_TRUE(LoadBitmapFromImageData(PngBase64(4, 4), "png", &bitmap, &error, &budget));
  EXPECT_TRUE(LoadBitmapFromImageData("", "png", &bitmap, &error, &budget));
}

TEST(ImageBudget, FilesPastTheBudgetAreRefused) {
  // 10 by 10 allows 400 bytes; the 11 by 10 file needs 440 and leaves the image unset.
  ImageBudget budget(DecodedImageBytes(10, 10));
  const TempFolder folder;
  const wxString path = wxString::FromUTF8(folder.File("past.png"));
  ASSERT_TRUE(wxImage(11, 10, true).SaveFile(path, wxBITMAP_TYPE_PNG));
  wxImage image;
  wxString error;
  EXPECT_FALSE(LoadImageFromFile(path, image, &error, &budget));
  EXPECT_EQ(error, ImageBudgetMessage(budget.Limit()));
  EXPECT_FALSE(image.IsOk());
}

TEST(ImageBudget, NestedScopesShareTheOuterBudget) {
  // A scope given a limit becomes the active budget. A scope without one, opened inside it, reuses
  // the outer budget, and leaving each scope restores what was active before. A scope on its own
  // takes kReportImageBudgetBytes.
  EXPECT_EQ(ActiveImageBudget(), nullptr);
  {
    ImageBudgetScope outer(1000);
    ASSERT_EQ(ActiveImageBudget(), &outer.Budget());
    {
      ImageBudgetScope inner;
      EXPECT_EQ(&inner.Budget(), &outer.Budget());
      EXPECT_EQ(inner.Budget().Limit(), 1000u);
    }
    EXPECT_EQ(ActiveImageBudget(), &outer.Budget());
  }
  EXPECT_EQ(ActiveImageBudget(), nullptr);
  {
    ImageBudgetScope alone;
    EXPECT_EQ(alone.Budget().Limit(), kReportImageBudgetBytes);
  }
}

}  // namespace
