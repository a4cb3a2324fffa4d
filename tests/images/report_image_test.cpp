/*
 * Exercises the report image helpers end to end. They encode a wxImage as single-line base64 PNG,
 * turn stored base64 text, data URLs or file paths back into images and bitmaps, and draw them
 * into a device context. Before anything is decoded, header inspection reads the declared format
 * and size and refuses images past the pixel bound; the tests check that refusal through each
 * loading entry point. Decoded base64 values go into a per-thread cache that keeps the sixteen
 * newest entries and skips large images and file paths. Geometry helpers are checked with small
 * worked sizes, and the drawing tests read pixels back from a memory bitmap once it is deselected.
 */
#include "images/report_image.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/mstream.h>
#include <wx/base64.h>
#include <zlib.h>

#include <fstream>
#include <string>
#include <thread>

#include "support/report_fixture.h"

namespace {

// Builds an opaque w x h image in one colour. Passing false skips clearing, so the SetRGB over the
// full rect is what sets every pixel.
wxImage SolidImage(int w, int h, unsigned char r, unsigned char g, unsigned char b) {
  wxImage image(w, h, false);
  image.SetRGB(wxRect(0, 0, w, h), r, g, b);
  return image;
}

// Encodes through wxWidgets' PNG handler into memory and copies the bytes out. A failed save is
// recorded as a test failure, but the bytes, possibly empty, are still returned.
std::string PngBytes(const wxImage& image) {
  wxMemoryOutputStream out;
  EXPECT_TRUE(image.SaveFile(out, wxBITMAP_TYPE_PNG));
  std::string bytes(out.GetLength(), '\0');
  out.CopyTo(bytes.data(), bytes.size());
  return bytes;
}

// Writes v at offset at as four big-endian bytes, the byte order PNG uses for header fields. The
// caller must keep at + 3 inside s.
void PutBe32(std::string& s, size_t at, std::uint32_t v) {
  s[at] = static_cast<char>(v >> 24);
  s[at + 1] = static_cast<char>(v >> 16);
  s[at + 2] = static_cast<char>(v >> 8);
  s[at + 3] = static_cast<char>(v);
}

// A real PNG whose IHDR declares another size, with the chunk's CRC fixed so
// that only the dimension bound can refuse it.
std::string PngWithDeclaredSize(std::uint32_t width, std::uint32_t height) {
  // A 4 x 4 PNG is the base. After the 8-byte signature, PNG puts the IHDR length at offset 8, its
  // type at 12, the width at 16 and the height at 20, so only those two fields are rewritten.
  std::string bytes = PngBytes(SolidImage(4, 4, 10, 20, 30));
  PutBe32(bytes, 16, width);
  PutBe32(bytes, 20, height);
  // The CRC covers the 4 type bytes plus the 13 data bytes, which is 17 bytes from offset 12, and
  // it is stored right after them at 12 + 17 = 29. Without recomputing it, a decoder could refuse
  // the file for its checksum instead of its size.
  const auto* chunk = reinterpret_cast<const Bytef*>(bytes.data() + 12);
  PutBe32(bytes, 29, static_cast<std::uint32_t>(crc32(0, chunk, 17)));
  return bytes;
}

wxString Base64(const std::string& bytes) { return wxBase64Encode(bytes.data(), bytes.size()); }

TEST(ReportImage, PngRoundTrip) {
  wxString data;
  wxString format;
  wxBitmap bitmap;
  // Encoding also hands back a bitmap and the format name. The data must hold no newline so it can
  // be stored as one text value.
  ASSERT_TRUE(EncodeImageAsPngData(SolidImage(3, 2, 200, 0, 0), &bitmap, &data, &format));
  EXPECT_EQ(format, "png");
  EXPECT_EQ(bitmap.GetWidth(), 3);
  EXPECT_EQ(data.Find('\n'), wxNOT_FOUND);
  wxBitmap loaded;
  // The upper-case format name "PNG" is accepted here, while other calls pass "png".
  ASSERT_TRUE(LoadBitmapFromImageData(data, "PNG", &loaded));
  EXPECT_EQ(loaded.GetSize(), wxSize(3, 2));
  wxImage image;
  // Decodes the same text straight to a wxImage. Pixel (1,1) still holds the red 200 written by
  // SolidImage.
  ASSERT_TRUE(DecodeImageFromBase64(data, image));
  EXPECT_EQ(image.GetRed(1, 1), 200);
}

TEST(ReportImage, InvalidImageIsNotEncoded) {
  wxString error;
  // An invalid image with every output pointer null still fails without crashing and fills the
  // error text.
  EXPECT_FALSE(EncodeImageAsPngData(wxImage(), nullptr, nullptr, nullptr, &error));
  EXPECT_EQ(error, "Nie udalo sie odczytac obrazu.");
}

TEST(ReportImage, EmptyStoredImageLoadsAsEmptyBitmap) {
  wxBitmap bitmap(4, 4);
  // Empty stored data counts as success and leaves the bitmap invalid, although it was a valid 4 x
  // 4 bitmap before the call.
  EXPECT_TRUE(LoadBitmapFromImageData("", "png", &bitmap));
  EXPECT_FALSE(bitmap.IsOk());
}

TEST(ReportImage, UnreadableDataIsRefused) {
  // The first input has characters outside base64; the other two are valid base64 whose bytes are
  // not a loadable image. All three must fail with the same message.
  for (const char* text : {"!!!not base64", "aGVsbG8gd29ybGQ=", "iVBORw0KGgo="}) {
    wxString error;
    wxBitmap bitmap;
    EXPECT_FALSE(LoadBitmapFromImageData(text, "png", &bitmap, &error)) << text;
    EXPECT_EQ(error, "Nie udalo sie odczytac obrazu.") << text;
  }
  // A newline inside base64 text is skipped while decoding. A single non-ASCII character makes the
  // whole result empty instead of partly decoded.
  EXPECT_TRUE(DecodeBase64Text(wxString::FromUTF8("aGVs\nbG8=")) == "hello");
  EXPECT_TRUE(DecodeBase64Text(wxString::FromUTF8("aGVsbG8ą")).empty());
}

struct HugeCase {
  const char* name;
  std::uint32_t width;
  std::uint32_t height;
};

class HugeImageTest : public ::testing::TestWithParam<HugeCase> {};

// The oversized header must be refused by byte inspection, by bitmap loading from base64 and by
// data-URL loading, each with the same message start, and the output image stays invalid.
TEST_P(HugeImageTest, DeclaredSizeIsCheckedBeforeDecoding) {
  const std::string bytes = PngWithDeclaredSize(GetParam().width, GetParam().height);
  wxString error;
  ImageBytesInfo info;
  EXPECT_EQ(InspectImageBytes(bytes.data(), bytes.size(), info, &error), ImageBytesVerdict::kTooLarge);
  EXPECT_TRUE(error.StartsWith("The image is ")) << error;
  wxBitmap bitmap;
  error.clear();
  EXPECT_FALSE(LoadBitmapFromImageData(Base64(bytes), "png", &bitmap, &error));
  EXPECT_TRUE(error.StartsWith("The image is ")) << error;
  wxImage image;
  EXPECT_FALSE(LoadImageFromValue("data:image/png;base64," + Base64(bytes), image));
  EXPECT_FALSE(image.IsOk());
}

// Gigapixel and Wide put a side over 16384. TooManyPixels keeps each side at 10000, but 10000 x
// 10000 = 100000000 exceeds 67108864. MaxUnsigned uses the largest 32-bit value on both sides.
INSTANTIATE_TEST_SUITE_P(Cases, HugeImageTest,
                         ::testing::Values(HugeCase{"Gigapixel", 100000, 100000}, HugeCase{"Wide", 1000000, 1},
                                           HugeCase{"TooManyPixels", 10000, 10000},
                                           HugeCase{"MaxUnsigned", 0xFFFFFFFFu, 0xFFFFFFFFu}),
                         [](const auto& info) { return std::string(info.param.name); });

// Format and size come from the header alone; a 640 x 480 PNG reads back as kPng, 640, 480.
TEST(ReportImage, HeadersGiveFormatAndLargestSize) {
  const std::string normal = PngBytes(SolidImage(640, 480, 1, 2, 3));
  ImageBytesInfo info;
  ASSERT_EQ(InspectImageBytes(normal.data(), normal.size(), info), ImageBytesVerdict::kAccepted);
  EXPECT_EQ(info.format, ImageFormat::kPng);
  EXPECT_EQ(info.width, 640);
  EXPECT_EQ(info.height, 480);
  // The largest allowed image passes; one pixel more does not.
  const std::string edge = PngWithDeclaredSize(16384, 4096);
  // 16384 x 4096 = 67108864 meets both limits exactly. Using 4097 rows adds one more row of 16384
  // pixels and is refused.
  EXPECT_EQ(InspectImageBytes(edge.data(), edge.size(), info), ImageBytesVerdict::kAccepted);
  const std::string over = PngWithDeclaredSize(16384, 4097);
  EXPECT_EQ(InspectImageBytes(over.data(), over.size(), info), ImageBytesVerdict::kTooLarge);
  // info still holds kPng from the accepted calls; a refused call resets the format to kUnknown.
  EXPECT_EQ(info.format, ImageFormat::kUnknown);
  // Null data of length zero counts as unreadable, not as too large.
  EXPECT_EQ(InspectImageBytes(nullptr, 0, info), ImageBytesVerdict::kUnreadable);
  EXPECT_EQ(ImageTooLargeMessage(40000, 40000),
            "The image is 40000 x 40000 pixels; at most 16384 pixels a side and 67108864 pixels in all can be "
            "loaded.");
}

TEST(ReportImage, DataUrlsAndBareBase64) {
  const wxString b64 = Base64(PngBytes(SolidImage(5, 5, 0, 255, 0)));
  wxImage image;
  EXPECT_TRUE(LoadImageFromValue("data:image/png;base64," + b64, image));
  EXPECT_EQ(image.GetWidth(), 5);
  // The data-URL prefix matches without regard to case, but the comma after "base64" is required.
  EXPECT_TRUE(LoadImageFromValue("DATA:IMAGE/PNG;base64," + b64, image));
  EXPECT_FALSE(LoadImageFromValue("data:image/png;base64" + b64, image));
  // Spaces around bare base64 are trimmed; a value made only of spaces fails.
  EXPECT_TRUE(LoadImageFromValue("  " + b64 + "  ", image));
  EXPECT_FALSE(LoadImageFromValue("   ", image));
}

TEST(ReportImage, FilePathValues) {
  const TempFolder folder;
  const wxString path = wxString::FromUTF8(folder.File("picture.png"));
  ASSERT_TRUE(SolidImage(7, 3, 1, 2, 3).SaveFile(path, wxBITMAP_TYPE_PNG));
  wxImage image;
  // A plain path is read from disk.
  EXPECT_TRUE(LoadImageFromValue(path, image));
  EXPECT_EQ(image.GetSize(), wxSize(7, 3));
  // File paths are not cached, unlike base64 values.
  EXPECT_FALSE(ImageCacheContains(path));
  // Appending 3000 'x' characters gives a path that fails to load.
  EXPECT_FALSE(LoadImageFromValue(path + wxString('x', 3000), image));
}

TEST(ReportImage, CacheKeepsSixteenNewestAndSkipsLargeImages) {
  // Runs on its own thread because the cache belongs to a thread, so the counts below start from
  // that thread's empty cache.
  std::thread([] {
    std::vector<wxString> values;
    // Seventeen 2 x 2 images, each with a different red value, so each base64 value is a distinct
    // key.
    for (int i = 0; i < 17; ++i) {
      values.push_back(Base64(PngBytes(SolidImage(2, 2, static_cast<unsigned char>(i), 0, 0))));
      wxImage image;
      ASSERT_TRUE(LoadImageFromValue(values.back(), image));
    }
    // After 17 inserts, 16 remain. The oldest, values[0], is evicted, while values[1] through
    // values[16] stay.
    EXPECT_EQ(ImageCacheEntryCount(), 16u);
    EXPECT_FALSE(ImageCacheContains(values[0]));
    EXPECT_TRUE(ImageCacheContains(values[1]));
    EXPECT_TRUE(ImageCacheContains(values[16]));
    // 2100 x 2100 = 4410000 pixels still decodes but is not stored. It evicts nothing, so the
    // count stays 16.
    const wxString large = Base64(PngBytes(SolidImage(2100, 2100, 9, 9, 9)));
    wxImage image;
    EXPECT_TRUE(LoadImageFromValue(large, image));
    EXPECT_EQ(image.GetWidth(), 2100);
    EXPECT_FALSE(ImageCacheContains(large));
    EXPECT_EQ(ImageCacheEntryCount(), 16u);
  }).join();
  // The other thread's cache is its own.
  EXPECT_LT(ImageCacheEntryCount(), 16u);
}

TEST(ReportImage, NaturalSizeFromResolution) {
  wxImage image = SolidImage(600, 300, 0, 0, 0);
  std::int32_t w = -1;
  std::int32_t h = -1;
  // With no resolution options there is no natural size: the call returns false and writes 0.
  EXPECT_FALSE(ImageNaturalSizeUnits(image, &w, &h));
  EXPECT_EQ(w, 0);
  image.SetOption(wxIMAGE_OPTION_RESOLUTIONUNIT, wxIMAGE_RESOLUTION_INCHES);
  image.SetOption(wxIMAGE_OPTION_RESOLUTIONX, 300);
  image.SetOption(wxIMAGE_OPTION_RESOLUTIONY, 300);
  // At 300 pixels per inch, 600 px is 2 inches and comes back as 203, and 300 px is 1 inch and
  // comes back as 102. That is 101.6 units per inch, rounded to the nearest unit.
  ASSERT_TRUE(ImageNaturalSizeUnits(image, &w, &h));
  EXPECT_EQ(w, 203);
  EXPECT_EQ(h, 102);
}

TEST(ReportImage, HeightForWidthAndFit) {
  // The image is twice as tall as wide, set in a 40 x 20 box. false keeps the box height of 20;
  // true scales the box width to 40 x 2 = 80, and the last two arguments lower that to 60 and to
  // 50.
  const wxImage image = SolidImage(100, 200, 0, 0, 0);
  const wxRect box(0, 0, 40, 20);
  EXPECT_EQ(ImageHeightForWidth(image, box, false, 0, 0), 20);
  EXPECT_EQ(ImageHeightForWidth(image, box, true, 0, 0), 80);
  EXPECT_EQ(ImageHeightForWidth(image, box, true, 3, 0), 60);
  EXPECT_EQ(ImageHeightForWidth(image, box, true, 0, 50), 50);
  // 100 x 50 scaled by 0.5 to fit a width of 50 becomes 50 x 25. It is centred vertically at 10 +
  // (50 - 25) / 2 = 22, with the half pixel dropped. A zero-width source returns the rect
  // unchanged.
  EXPECT_EQ(FitSizeIntoRect(wxSize(100, 50), wxRect(10, 10, 50, 50)), wxRect(10, 22, 50, 25));
  EXPECT_EQ(FitSizeIntoRect(wxSize(0, 50), wxRect(1, 2, 3, 4)), wxRect(1, 2, 3, 4));
}

TEST(ReportImage, FlattenOntoWhiteForTransparentBackground) {
  wxImage image = SolidImage(2, 1, 0, 0, 0);
  image.SetAlpha();
  image.SetAlpha(0, 0, 0);
  image.SetAlpha(1, 0, 255);
  // A fully transparent background colour flattens onto white. The alpha-0 pixel becomes red 255,
  // the opaque black pixel stays 0, and the alpha channel is removed.
  FlattenImageOnBackground(image, wxColour(0, 0, 0, 0));
  EXPECT_FALSE(image.HasAlpha());
  EXPECT_EQ(image.GetRed(0, 0), 255);
  EXPECT_EQ(image.GetRed(1, 0), 0);
}

TEST(ReportImage, DrawScaledImageWithoutBorder) {
  wxBitmap target(100, 100);
  wxMemoryDC dc(target);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  const wxString value = "data:image/png;base64," + Base64(PngBytes(SolidImage(10, 10, 255, 0, 0)));
  std::int32_t height = 0;
  EXPECT_TRUE(DrawImageScaled(wxRect(10, 10, 80, 40), 256 | 2048, wxColour(0, 0, 0, 0), *wxBLACK, 0, false, 0,
                              &height, dc, value));
  // The 10 x 10 image drawn into an 80 x 40 rect reports a height of 40.
  EXPECT_EQ(height, 40);
  // Text that is not image data makes the draw fail.
  EXPECT_FALSE(DrawImageScaled(wxRect(10, 10, 80, 40), 0, wxNullColour, *wxBLACK, 0, false, 0, &height, dc, "zz"));
  // The bitmap must be deselected from the DC before ConvertToImage can read its pixels.
  dc.SelectObject(wxNullBitmap);
  const wxImage out = target.ConvertToImage();
  // (50,30) lies inside the drawn area and is red. (10,10) is the rect's corner and (5,5) lies
  // outside it; both stay white.
  EXPECT_EQ(out.GetRed(50, 30), 255);
  EXPECT_EQ(out.GetGreen(50, 30), 0);
  EXPECT_EQ(out.GetGreen(10, 10), 255);  // no border drawn, corner stays white
  EXPECT_EQ(out.GetGreen(5, 5), 255);
}

TEST(ReportImage, DrawInRectFitsBitmap) {
  wxBitmap target(60, 60);
  wxMemoryDC dc(target);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  // The 4 x 2 bitmap has the same 2:1 ratio as the 60 x 30 rect, so it fills the rect and the
  // centre (30,15) is blue.
  EXPECT_TRUE(DrawImageInRect(dc, wxRect(0, 0, 60, 30), wxBitmap(SolidImage(4, 2, 0, 0, 255)), wxNullColour,
                              *wxBLACK, 0));
  // A zero-width rect with an empty bitmap draws nothing and returns false.
  EXPECT_FALSE(DrawImageInRect(dc, wxRect(0, 0, 0, 30), wxBitmap(), wxNullColour, *wxBLACK, 0));
  dc.SelectObject(wxNullBitmap);
  EXPECT_EQ(target.ConvertToImage().GetBlue(30, 15), 255);
  EXPECT_EQ(target.ConvertToImage().GetRed(30, 15), 0);
}

}  // namespace
