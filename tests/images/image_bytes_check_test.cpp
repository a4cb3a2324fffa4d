// Hostile image bytes are refused before any decoder sees them; the formats
// the program decodes still load, each through its own decoder.

#include <gtest/gtest.h>
#include <wx/base64.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <zlib.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "images/report_image.h"

namespace {

// Stands in for every registered handler and records which decoder was asked
// to load. With decode off it never decodes, so a wrong refusal cannot make
// the test itself allocate gigabytes.
class RecordingHandler : public wxImageHandler {
 public:
  // Copies the inner handler's name, extension, type and MIME type, so a lookup by any of them
  // lands on the wrapper.
  RecordingHandler(wxImageHandler* inner, std::vector<wxBitmapType>* calls, bool decode)
      : inner_(inner), calls_(calls), decode_(decode) {
    SetName(inner->GetName());
    SetExtension(inner->GetExtension());
    SetType(inner->GetType());
    SetMimeType(inner->GetMimeType());
  }
  // Records the type before anything else. With decode off, the && skips the inner handler and the
  // load fails.
  bool LoadFile(wxImage* image, wxInputStream& stream, bool verbose, int index) override {
    calls_->push_back(GetType());
    return decode_ && inner_->LoadFile(image, stream, verbose, index);
  }
  bool SaveFile(wxImage* image, wxOutputStream& stream, bool verbose) override {
    return inner_->SaveFile(image, stream, verbose);
  }

 protected:
  // Detection is forwarded, so sniffing the format still works without being counted as a load.
  bool DoCanRead(wxInputStream& stream) override { return inner_->CanRead(stream); }
  int DoGetImageCount(wxInputStream& stream) override { return inner_->GetImageCount(stream); }

 private:
  wxImageHandler* inner_;
  std::vector<wxBitmapType>* calls_;
  bool decode_;
};

// While it lives, every handler in wxImage's global list is swapped for a RecordingHandler. The
// destructor deletes each wrapper and puts the original back by position, so the list must keep
// its order and length in the meantime, and only one spy should exist at a time.
class DecoderSpy {
 public:
  explicit DecoderSpy(bool decode) {
    for (wxList::compatibility_iterator node = wxImage::GetHandlers().GetFirst(); node; node = node->GetNext()) {
      auto* inner = static_cast<wxImageHandler*>(node->GetData());
      originals_.push_back(inner);
      node->SetData(new RecordingHandler(inner, &calls, decode));
    }
  }
  ~DecoderSpy() {
    size_t i = 0;
    for (wxList::compatibility_iterator node = wxImage::GetHandlers().GetFirst(); node; node = node->GetNext()) {
      delete static_cast<wxImageHandler*>(node->GetData());
      node->SetData(originals_[i++]);
    }
  }
  std::vector<wxBitmapType> calls;

 private:
  std::vector<wxImageHandler*> originals_;
};

void PutLe16(std::string& s, size_t at, unsigned v) {
  s[at] = static_cast<char>(v);
  s[at + 1] = static_cast<char>(v >> 8);
}
void PutLe32(std::string& s, size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}
// Writes the high byte first, as PNG fields are stored.
void PutBe32(std::string& s, size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (24 - 8 * i));
}
std::string Le16(unsigned v) {
  std::string s(2, '\0');
  PutLe16(s, 0, v);
  return s;
}
std::string Le32(std::uint32_t v) {
  std::string s(4, '\0');
  PutLe32(s, 0, v);
  return s;
}

// Encodes through the toolkit's own encoder and returns the raw bytes.
std::string Saved(const wxImage& image, wxBitmapType type) {
  wxMemoryOutputStream out;
  EXPECT_TRUE(image.SaveFile(out, type));
  std::string bytes(out.GetLength(), '\0');
  out.CopyTo(bytes.data(), bytes.size());
  return bytes;
}

wxImage Solid(int w, int h, unsigned char r, unsigned char g, unsigned char b) {
  wxImage image(w, h, false);
  image.SetRGB(wxRect(0, 0, w, h), r, g, b);
  return image;
}

// A real PNG whose IHDR declares another size, its CRC fixed.
std::string PngDeclaring(std::uint32_t width, std::uint32_t height) {
  std::string bytes = Saved(Solid(4, 4, 1, 2, 3), wxBITMAP_TYPE_PNG);
  // Width and height sit at 16 and 20, after the 8-byte signature, the IHDR length at 8 and its
  // type at 12. The CRC at 29 covers the type and the 13 data bytes, 17 bytes from offset 12, so
  // the changed header still passes its checksum.
  PutBe32(bytes, 16, width);
  PutBe32(bytes, 20, height);
  PutBe32(bytes, 29, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + 12), 17)));
  return bytes;
}

// A 40-byte information header.
std::string DibHeader(std::int32_t width, std::int32_t height, int bpp, int compression, std::uint32_t colours) {
  // Header size 40 and planes 1, with compression at 16 and colours used at 32; every other field
  // stays zero.
  std::string h(40, '\0');
  PutLe32(h, 0, 40);
  PutLe32(h, 4, static_cast<std::uint32_t>(width));
  PutLe32(h, 8, static_cast<std::uint32_t>(height));
  PutLe16(h, 12, 1);
  PutLe16(h, 14, bpp);
  PutLe32(h, 16, compression);
  PutLe32(h, 32, colours);
  return h;
}

std::string Bmp(std::int32_t width, std::int32_t height, int bpp, int compression, std::uint32_t colours,
                const std::string& palette, const std::string& pixels) {
  // The file header is "BM", the file size (patched once the whole file is built), two reserved
  // zero fields, and the pixel offset: 54 (14 + 40) plus the palette.
  std::string s = "BM" + Le32(0) + Le32(0) + Le32(54 + palette.size()) +
                  DibHeader(width, height, bpp, compression, colours) + palette + pixels;
  PutLe32(s, 2, s.size());
  return s;
}

// An icon directory (type 1) or cursor directory (type 2) over the entries.
std::string IconFile(int type, const std::vector<std::string>& images) {
  // The directory takes 6 bytes plus 16 per entry. Each entry leaves width, height, colour count
  // and reserved at zero, sets planes 1 and 32 bits, and counts its offset from the file start, so
  // a single entry's data starts at 22.
  std::string dir = Le16(0) + Le16(type) + Le16(images.size());
  std::uint32_t offset = 6 + 16 * images.size();
  std::string data;
  for (const std::string& image : images) {
    dir += std::string(4, '\0') + Le16(1) + Le16(32) + Le32(image.size()) + Le32(offset);
    offset += image.size();
    data += image;
  }
  return dir + data;
}

// The colour image and the mask of an icon entry: the header's height is twice the image's.
std::string IconDib(std::int32_t width, std::int32_t height) {
  // Rows are padded to 4 bytes: width 2 gives 8 bytes of colour and 4 bytes of mask per row.
  const size_t row = ((width * 24 + 31) / 32) * 4;
  const size_t maskRow = ((width + 31) / 32) * 4;
  return DibHeader(width, 2 * height, 24, 0, 0) + std::string(row * height, '\x40') + std::string(maskRow * height, '\0');
}

std::string Chunk(const char* id, const std::string& data) {
  // An odd-sized chunk gets one zero pad byte, which its size does not count.
  return std::string(id, 4) + Le32(data.size()) + data + (data.size() % 2 ? std::string(1, '\0') : "");
}

std::string Ani(const std::vector<std::string>& icons, std::uint32_t frames, std::uint32_t steps,
                const std::string& sequence = "") {
  // The 36-byte anih header holds its own size, the frame count at 4 and the step count at 8. A
  // seq chunk is added only when a sequence is given.
  std::string header(36, '\0');
  PutLe32(header, 0, 36);
  PutLe32(header, 4, frames);
  PutLe32(header, 8, steps);
  std::string list = "fram";
  for (const std::string& icon : icons) list += Chunk("icon", icon);
  const std::string body =
      "ACON" + Chunk("anih", header) + (sequence.empty() ? "" : Chunk("seq ", sequence)) + Chunk("LIST", list);
  // The RIFF size covers everything after it.
  return "RIFF" + Le32(body.size()) + body;
}

wxString Base64(const std::string& bytes) { return wxBase64Encode(bytes.data(), bytes.size()); }

// kUnreadable expects the fixed unreadable-image message; kTooLarge expects, when no format is
// named, a message beginning "The image is ".
enum class Refusal { kUnreadable, kTooLarge };

// The bytes are made when a test runs: the toolkit (and its encoders) starts
// only after the tests are registered.
struct HostileCase {
  const char* name;
  std::function<std::string()> bytes;
  Refusal refusal;
};
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

std::vector<HostileCase> HostileCases() {
  // A 2 by 2 icon entry, small enough to be valid next to a hostile one.
  const auto smallIcon = [] { return IconDib(2, 2); };
  return {
      {"GifFrameLargerThanScreen",
       [] {
         return std::string("GIF89a") + Le16(1) + Le16(1) + std::string("\0\0\0", 3) + "\x2C" + Le16(0) + Le16(0) +
                Le16(40000) + Le16(40000) + std::string("\0\x02\x02\x4C\x01\0\x3B", 7);
       },
       Refusal::kUnreadable},
      {"JpegStrayByteBeforeFrame",
       [] {
         return std::string(
             "\xFF\xD8\x00\xFF\xC0\x00\x11\x08\x9C\x40\x9C\x40\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01\xFF\xD9", 24);
       },
       Refusal::kUnreadable},
      {"Pgm40000", [] { return std::string("P5\n40000 40000\n255\n") + std::string(16, '\0'); },
       Refusal::kUnreadable},
      {"Tga",
       [] {
         return std::string("\0\0\x02", 3) + std::string(9, '\0') + Le16(0xFFFF) + Le16(0xFFFF) + "\x18" +
                std::string(33, '\0');
       },
       Refusal::kUnreadable},
      {"Pcx",
       [] {
         return std::string("\x0A\x05\x01\x08", 4) + Le16(0) + Le16(0) + Le16(0xFFFE) + Le16(0xFFFE) +
                std::string(53, '\0') + "\x03" + Le16(0xFFFF) + std::string(60, '\0');
       },
       Refusal::kUnreadable},
      {"Tiff",
       [] {
         return std::string("II*\0", 4) + Le32(8) + Le16(2) + Le16(256) + Le16(4) + Le32(1) + Le32(100000) +
                Le16(257) + Le16(4) + Le32(1) + Le32(100000) + Le32(0);
       },
       Refusal::kUnreadable},
      {"Xpm",
       [] { return std::string("/* XPM */\nstatic const char *x[] = {\n\"40000 40000 1 1\",\n\". c #000000\",\n};\n"); },
       Refusal::kUnreadable},
      {"PngHugeIhdr", [] { return PngDeclaring(100000, 100000); }, Refusal::kTooLarge},
      {"PngTooManyPixels", [] { return PngDeclaring(10000, 10000); }, Refusal::kTooLarge},
      {"BmpHuge", [] { return Bmp(50000, 50000, 24, 0, 0, "", std::string(64, '\0')); }, Refusal::kTooLarge},
      {"BmpHugeTopDown", [] { return Bmp(16, -0x7FFFFFFF - 1, 24, 0, 0, "", std::string(64, '\0')); },
       Refusal::kTooLarge},
      {"BmpRunPastTheImage",
       [] {
         std::string run("\0\xFF", 2);  // an absolute run of 255 pixels into a 1 x 1 image
         return Bmp(1, 1, 8, 1, 0, std::string(256 * 4, '\0'), run + std::string(256, '\x01'));
       },
       Refusal::kUnreadable},
      {"BmpHugePaletteCount", [] { return Bmp(4, 1, 8, 0, 0x7FFFFFFF, "", std::string(4, '\0')); },
       Refusal::kUnreadable},
      {"BmpNegativePaletteCount", [] { return Bmp(4, 1, 8, 0, 0xFFFFFFF0u, "", std::string(4, '\0')); },
       Refusal::kUnreadable},
      {"BmpIndexPastShortPalette",
       [] { return Bmp(4, 1, 8, 0, 1, std::string(4, '\x10'), std::string(4, '\xFA')); }, Refusal::kUnreadable},
      {"BmpNegativeWidth", [] { return Bmp(-4, 1, 24, 0, 0, "", std::string(16, '\0')); }, Refusal::kUnreadable},
      {"IcoEntryClaimsHugeSize",
       [] { return IconFile(1, {DibHeader(20000, 40000, 24, 0, 0) + std::string(64, '\0')}); }, Refusal::kTooLarge},
      {"IcoSecondEntryHuge",
       [=] { return IconFile(1, {smallIcon(), DibHeader(30000, 60000, 32, 0, 0) + std::string(64, '\0')}); },
       Refusal::kTooLarge},
      {"IcoPngEntryHuge", [] { return IconFile(1, {PngDeclaring(100000, 100000)}); }, Refusal::kTooLarge},
      {"CurEntryHuge", [] { return IconFile(2, {DibHeader(20000, 40000, 24, 0, 0) + std::string(64, '\0')}); },
       Refusal::kTooLarge},
      {"IcoOffsetPastTheEnd",
       [=] {
         std::string file = IconFile(1, {smallIcon()});
         // Byte 18 is the first entry's offset field, 6 directory bytes plus 12 into the entry,
         // and it now points far past the end of the file.
         PutLe32(file, 18, 0x7FFFFFFF);
         return file;
       },
       Refusal::kUnreadable},
      {"AniFrameIndexPastTheIcons", [=] { return Ani({IconFile(1, {smallIcon()})}, 1, 1, Le32(100000)); },
       Refusal::kUnreadable},
      {"AniIconHuge",
       [] { return Ani({IconFile(1, {DibHeader(20000, 40000, 24, 0, 0) + std::string(64, '\0')})}, 1, 1); },
       Refusal::kTooLarge},
      {"AniWithoutIcons", [] { return Ani({}, 1, 1); }, Refusal::kUnreadable},
  };
}

class HostileImage : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileImage, IsRefusedBeforeAnyDecoder) {
  const HostileCase& c = GetParam();
  // The bytes are built before the spy exists, so the spy sees only the loads under test.
  const std::string bytes = c.bytes();
  DecoderSpy spy(false);
  for (const wxString format : {"", "png", "bmp"}) {
    wxBitmap bitmap;
    wxString error;
    // Every format word, none, png or bmp, must fail and leave no bitmap.
    EXPECT_FALSE(LoadBitmapFromImageData(Base64(bytes), format, &bitmap, &error)) << format;
    EXPECT_FALSE(bitmap.IsOk());
    if (c.refusal == Refusal::kUnreadable) {
      EXPECT_EQ(error, "Nie udalo sie odczytac obrazu.") << format;
    } else if (format.empty()) {
      EXPECT_TRUE(error.StartsWith("The image is ")) << error;
      EXPECT_TRUE(error.EndsWith(".")) << error;
    }
  }
  wxImage image;
  // The data URL form through LoadImageFromValue must fail too, and no wrapped decoder may have
  // been asked to load.
  EXPECT_FALSE(LoadImageFromValue("data:image/png;base64," + Base64(bytes), image));
  EXPECT_TRUE(spy.calls.empty()) << "a decoder was asked to load " << c.name << " (type " << spy.calls.front()
                                 << ")";
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileImage, ::testing::ValuesIn(HostileCases()),
                         [](const auto& info) { return std::string(info.param.name); });

struct GoodCase {
  const char* name;
  std::function<std::string()> bytes;
  wxSize size;
  // The handler type expected to do the single load.
  wxBitmapType decoder;
};
void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }

// Palette of two colours; every index inside it.
std::string ShortPaletteBmp() {
  // Two palette entries, and pixels that use only indexes 0 and 1.
  return Bmp(4, 1, 8, 0, 2, std::string("\0\0\xFF\0\0\xFF\0\0", 8), std::string("\0\x01\x01\0", 4));
}

std::vector<GoodCase> GoodCases() {
  // Icons are written by the toolkit's ICO encoder at the given side.
  const auto icon = [](int side) { return Saved(Solid(side, side, 9, 9, 9), wxBITMAP_TYPE_ICO); };
  return {
      {"Png", [] { return Saved(Solid(5, 3, 1, 2, 3), wxBITMAP_TYPE_PNG); }, wxSize(5, 3), wxBITMAP_TYPE_PNG},
      {"Bmp", [] { return Saved(Solid(3, 2, 1, 2, 3), wxBITMAP_TYPE_BMP); }, wxSize(3, 2), wxBITMAP_TYPE_BMP},
      {"BmpShortPalette", ShortPaletteBmp, wxSize(4, 1), wxBITMAP_TYPE_BMP},
      {"BmpTopDown", [] { return Bmp(2, -2, 24, 0, 0, "", std::string(16, '\x33')); }, wxSize(2, 2),
       wxBITMAP_TYPE_BMP},
      {"Ico", [=] { return icon(4); }, wxSize(4, 4), wxBITMAP_TYPE_ICO},
      {"IcoHoldingPng", [=] { return icon(130); }, wxSize(130, 130), wxBITMAP_TYPE_ICO},
      {"Cur", [] { return Saved(Solid(3, 3, 9, 9, 9), wxBITMAP_TYPE_CUR); }, wxSize(3, 3), wxBITMAP_TYPE_CUR},
      // The frame counts of the header are never used to size anything.
      {"AniHugeFrameCounts", [=] { return Ani({icon(2)}, 0x7FFFFFFF, 0x7FFFFFFF); }, wxSize(2, 2),
       wxBITMAP_TYPE_ICO},
      {"AniSequencePicksTheFirstShown", [=] { return Ani({icon(2), icon(4)}, 2, 2, Le32(1) + Le32(0)); },
       wxSize(4, 4), wxBITMAP_TYPE_ICO},
  };
}

class SupportedImage : public ::testing::TestWithParam<GoodCase> {};

TEST_P(SupportedImage, LoadsThroughItsOwnDecoder) {
  const GoodCase& c = GetParam();
  const std::string bytes = c.bytes();
  // Here the spy decodes. Exactly one handler load must happen, by the expected type, and the ANI
  // cases are expected to load through the ICO handler.
  DecoderSpy spy(true);
  wxImage image;
  ASSERT_TRUE(DecodeImageFromBase64(Base64(bytes), image));
  EXPECT_EQ(image.GetSize(), c.size);
  ASSERT_EQ(spy.calls.size(), 1u);
  EXPECT_EQ(spy.calls[0], c.decoder);
}

INSTANTIATE_TEST_SUITE_P(Cases, SupportedImage, ::testing::ValuesIn(GoodCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SupportedImage, ShortPaletteKeepsItsColours) {
  // Pixel 0 takes the first palette entry and pixel 1 the second, so a palette shorter than 256
  // entries must still give the colours it lists.
  const std::string bytes = ShortPaletteBmp();
  wxImage image;
  ASSERT_TRUE(DecodeImageFromBase64(Base64(bytes), image));
  EXPECT_EQ(image.GetRed(0, 0), 0xFF);
  EXPECT_EQ(image.GetGreen(1, 0), 0xFF);
  EXPECT_EQ(image.GetRed(1, 0), 0);
}

TEST(SupportedImage, FormatWordMustAgreeWithTheBytes) {
  // The format word is matched without regard to case, and an unknown word puts no limit on the
  // bytes. A known word that names another format fails.
  const wxString png = Base64(Saved(Solid(2, 2, 1, 2, 3), wxBITMAP_TYPE_PNG));
  const wxString bmp = Base64(Saved(Solid(2, 2, 1, 2, 3), wxBITMAP_TYPE_BMP));
  wxBitmap bitmap;
  EXPECT_TRUE(LoadBitmapFromImageData(png, "PNG", &bitmap));
  EXPECT_TRUE(LoadBitmapFromImageData(bmp, "bmp", &bitmap));
  EXPECT_TRUE(LoadBitmapFromImageData(bmp, "whatever", &bitmap));
  EXPECT_FALSE(LoadBitmapFromImageData(bmp, "png", &bitmap));
  EXPECT_FALSE(LoadBitmapFromImageData(png, "jpg", &bitmap));
  EXPECT_FALSE(LoadBitmapFromImageData(png, "gif", &bitmap));
}

}  // namespace
