// Embedded images the build does not decode: opened from a file, they keep
// their stored text and format through every save, until an image is picked.

#include <gtest/gtest.h>

#include <string>

#include <wx/base64.h>
#include <wx/image.h>

#include "base/debug_log.h"
#include "images/report_image.h"
#include "model/drag_shape.h"
#include "model/json_helpers.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_reader.h"
#include "model/report_writer.h"
#include "report_file_test_support.h"

namespace {

std::string PngBytes(int width, int height) {
  wxImage image(width, height);
  // Uneven pixels, so that the compressed data is long enough to cut.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.SetRGB(x, y, static_cast<unsigned char>(x * 7 + y * 3), static_cast<unsigned char>(x * y),
                   static_cast<unsigned char>(255 - x));
  wxString base64;
  EXPECT_TRUE(EncodeImageAsPngData(image, nullptr, &base64));
  return DecodeBase64Text(base64);
}

std::string Base64(const std::string& bytes) { return wxBase64Encode(bytes.data(), bytes.size()).ToStdString(); }

// The signature and header chunk of a real PNG, then bytes that are no
// image data.
std::string PngHeaderThenGarbage() {
  return PngBytes(16, 16).substr(0, 33) + "these bytes are not a compressed image at all";
}

std::string TruncatedPng() {
  const std::string png = PngBytes(64, 64);
  return png.substr(0, png.size() / 2);
}

// The smallest GIF there is: a format no handler here reads.
constexpr char kGif1x1[] = "R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7";

// An element's image as the file stores it.
struct StoredImage {
  std::string format;
  std::string base64;  // UTF-8, nothing to escape
};

struct UndecodedCase {
  const char* label;
  const char* format;  // as the file writes it
  // Made when the test runs: encoding needs the image handlers.
  std::string (*base64)();
};

void PrintTo(const UndecodedCase& item, std::ostream* os) { *os << item.label; }

class UndecodedImages : public ::testing::TestWithParam<UndecodedCase> {
 protected:
  void SetUp() override {
    const UndecodedCase& param = GetParam();
    stored.format = param.format;
    stored.base64 = param.base64();
  }

  StoredImage stored;
};

// The element in the report's first section and in its subreport's, with
// the stored texts written as they are.
std::string ReportWithImage(const StoredImage& stored) {
  const std::string element = R"({"k":"Image","n":"photo","x":8,"y":4,"w":60,"h":40,"d":{"fmt":")" + stored.format +
                              R"(","b64":")" + stored.base64 + R"("}})";
  return R"({"n":"kept","s":[{"n":"Details","h":120,"sh":[)" + element + R"(]}],"sr":[{"n":"inner","s":[{"sh":[)" +
         element + "]}]}]}";
}

// The "d" objects of the saved file: the report's element, then the
// subreport's; null where one is missing.
struct SavedData {
  const JsonValue* top = nullptr;
  const JsonValue* inner = nullptr;
};

const JsonValue* FirstElementData(const JsonValue* report) {
  const JsonValue* sections = FindJsonArray(report, "s");
  if (!sections || sections->Empty()) return nullptr;
  const JsonValue* shapes = FindJsonArray(&(*sections)[0], "sh");
  if (!shapes || shapes->Empty()) return nullptr;
  return FindJsonObject(&(*shapes)[0], "d");
}

SavedData FindSavedData(const JsonDocument& document) {
  SavedData data;
  data.top = FirstElementData(&document);
  const JsonValue* subs = FindJsonArray(&document, "sr");
  if (subs && !subs->Empty()) data.inner = FirstElementData(&(*subs)[0]);
  return data;
}

std::string Text(const JsonValue* object, const char* key) {
  const JsonValue* value = FindJsonMember(object, key);
  if (!value || !value->IsString()) return "<no text " + std::string(key) + ">";
  return std::string(value->GetString(), value->GetStringLength());
}

void ExpectKept(const Quorvel& report, const StoredImage& stored) {
  ASSERT_EQ(report.subReports.size(), 1u);
  for (const Quorvel* owner : {&report, static_cast<const Quorvel*>(report.subReports[0])}) {
    const DragShape* image = owner->sections.at(0)->shapes.at(0);
    EXPECT_FALSE(image->bitmap.IsOk());
    EXPECT_EQ(image->imageData.utf8_string(), stored.base64);
    EXPECT_EQ(image->imageFormat.utf8_string(), stored.format);
  }
}

void ExpectSavedAsStored(const wxString& path, const StoredImage& stored) {
  JsonDocument document;
  document.Parse(ReadWholeFile(path).c_str());
  ASSERT_FALSE(document.HasParseError());
  const SavedData data = FindSavedData(document);
  for (const JsonValue* d : {data.top, data.inner}) {
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Text(d, "fmt"), stored.format);
    EXPECT_EQ(Text(d, "b64"), stored.base64);
  }
}

// Opened, saved, opened again and saved again: both files hold the stored
// text and format of each element exactly, and the two saves are the same
// file. Opening says nothing about these images.
TEST_P(UndecodedImages, KeepTheirTextAndFormatThroughEverySave) {
  ASSERT_FALSE(LoadBitmapFromImageData(wxString::FromUTF8(stored.base64), wxString::FromUTF8(stored.format)))
      << "the case must be one this build does not decode";
  TempFolder folder;
  const wxString path = folder.Path("report.json");
  WriteFile(path, ReportWithImage(stored));

  Quorvel report("x");
  const std::string log = LoadLogged(report, path, folder);
  EXPECT_EQ(log.find("but not shown."), std::string::npos) << log;
  ExpectKept(report, stored);

  const wxString once = folder.Path("once.json");
  wxString error;
  ASSERT_TRUE(SaveReportJson(once, &report, &error)) << error;
  ExpectSavedAsStored(once, stored);

  Quorvel again("y");
  ASSERT_EQ(again.LoadFromFile(once, ""), 0);
  ExpectKept(again, stored);
  const wxString twice = folder.Path("twice.json");
  ASSERT_TRUE(SaveReportJson(twice, &again, &error)) << error;
  ExpectSavedAsStored(twice, stored);
  EXPECT_EQ(ReadWholeFile(twice), ReadWholeFile(once));
}

// A picked image replaces the kept text and format, in the element and in
// the saved file; the subreport's element keeps its own.
TEST_P(UndecodedImages, APickedImageReplacesThem) {
  TempFolder folder;
  const wxString path = folder.Path("report.json");
  WriteFile(path, ReportWithImage(stored));
  Quorvel report("x");
  ASSERT_EQ(report.LoadFromFile(path, ""), 0);
  DragShape* element = report.sections.at(0)->shapes.at(0);
  ASSERT_EQ(element->imageData.utf8_string(), stored.base64);

  const wxString picked = folder.Path("picked.png");
  wxImage image(8, 6);
  image.SetRGB(wxRect(0, 0, 8, 6), 200, 10, 10);
  ASSERT_TRUE(image.SaveFile(picked, wxBITMAP_TYPE_PNG));
  wxString error;
  ASSERT_TRUE(element->LoadImageFile(picked, &error, &report)) << error;
  ASSERT_TRUE(element->bitmap.IsOk());
  EXPECT_EQ(element->bitmap.GetSize(), wxSize(8, 6));

  const wxString saved = folder.Path("saved.json");
  ASSERT_TRUE(SaveReportJson(saved, &report, &error)) << error;
  JsonDocument document;
  document.Parse(ReadWholeFile(saved).c_str());
  ASSERT_FALSE(document.HasParseError());
  const SavedData data = FindSavedData(document);
  ASSERT_NE(data.top, nullptr);
  ASSERT_NE(data.inner, nullptr);
  EXPECT_EQ(Text(data.top, "fmt"), "png");
  EXPECT_EQ(Text(data.top, "b64"), element->imageData.utf8_string());
  EXPECT_NE(Text(data.top, "b64"), stored.base64);
  EXPECT_EQ(Text(data.inner, "b64"), stored.base64);

  Quorvel reopened("z");
  ASSERT_EQ(reopened.LoadFromFile(saved, ""), 0);
  const DragShape* shown = reopened.sections.at(0)->shapes.at(0);
  ASSERT_TRUE(shown->bitmap.IsOk());
  EXPECT_EQ(shown->bitmap.ConvertToImage().GetRed(3, 3), 200);
}

INSTANTIATE_TEST_SUITE_P(
    DamagedOrUnread, UndecodedImages,
    ::testing::Values(
        UndecodedCase{"png_header_then_garbage", "png", [] { return Base64(PngHeaderThenGarbage()); }},
        UndecodedCase{"truncated_png", "png", [] { return Base64(TruncatedPng()); }},
        UndecodedCase{"png_bytes_declared_jpeg", "jpeg", [] { return Base64(PngBytes(4, 4)); }},
        UndecodedCase{"gif_image", "gif", [] { return std::string(kGif1x1); }},
        UndecodedCase{"unknown_format", "xyz", [] { return Base64("bytes of a format nothing here reads"); }},
        // The format word stays as written, not lower-cased.
        UndecodedCase{"not_base64", "PNG", [] { return std::string("!!!not base64 \xc2\xb1"); }}),
    [](const ::testing::TestParamInfo<UndecodedCase>& info) { return std::string(info.param.label); });

}  // namespace
