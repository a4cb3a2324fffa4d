/*
 * Checks the PDF writer from number formatting up to whole files on disk. Page makes a small grey
 * RGB image and compresses it with DeflatePageImage, the page form that every writer call takes.
 * PdfDocumentBuilder is driven as Build, then Finish, then Bytes, and its output is searched for
 * exact object texts and cross-reference offsets. WritePdfDocument and PdfStreamedFile (Begin,
 * WritePage, Finish) are checked on real files in a TempFolder, including that a refused or failed
 * write leaves the old file and no other entries behind.
 */
#include "render/pdf_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "render/pdf_deflate.h"
#include "support/report_fixture.h"

namespace {

struct RealCase {
  double value;
  const char* text;
};

// The expected texts round to at most three decimals and drop trailing zeros and a bare point. So
// 595.2755… becomes 595.276 and 2.5000001 becomes 2.5, 0.0004 becomes 0 while 0.0005 becomes
// 0.001, and 1e12 is written out in digits with no exponent.
const RealCase kRealCases[] = {
    {595.2755905511812, "595.276"}, {42.5196850393701, "42.52"}, {720, "720"},  {0.0004, "0"},
    {1.125, "1.125"},               {2.5000001, "2.5"},          {-3.75, "-3.75"}, {0.0005, "0.001"},
    {841.8897637795277, "841.89"},  {1e12, "1000000000000"},
};

class PdfRealTest : public ::testing::TestWithParam<RealCase> {};

TEST_P(PdfRealTest, Formats) { EXPECT_EQ(FormatPdfReal(GetParam().value), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(Values, PdfRealTest, ::testing::ValuesIn(kRealCases));

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

PdfPageImage Page(int width, int height) {
  // The image has three bytes per pixel, all 200. The width is widened to size_t before the
  // product, so the multiplication is not done in int.
  std::vector<std::uint8_t> rgb(static_cast<size_t>(width) * height * 3, 200);
  PdfPageImage page;
  page.width = width;
  page.height = height;
  wxString error;
  // EXPECT_TRUE is not fatal: a failed compression marks the test failed, but the page is still
  // returned.
  EXPECT_TRUE(DeflatePageImage(rgb.data(), rgb.size(), &page.compressed, &error)) << error;
  return page;
}

TEST(PdfDocument, OnePageLayoutAndOffsets) {
  // A4 portrait with 15 mm margins.
  const double mm = 72.0 / 25.4;
  PdfDocumentBuilder builder;
  wxString error;
  ASSERT_TRUE(builder.Build(210 * mm, 297 * mm, 15 * mm, 15 * mm, 15 * mm, 15 * mm, {Page(4, 3)}, &error)) << error;
  builder.Finish();
  const std::string& pdf = builder.Bytes();
  EXPECT_EQ(pdf.rfind("%PDF-1.4\n% Quorvels PDF\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n", 0), 0u);
  EXPECT_NE(pdf.find("2 0 obj\n<< /Type /Pages /Kids [3 0 R ] /Count 1 >>\nendobj\n"), std::string::npos);
  EXPECT_NE(pdf.find("/MediaBox [0 0 595.276 841.89] /Resources << /ProcSet [/PDF /ImageC] /XObject << /Im1 5 0 R "
                     ">> >> /Contents 4 0 R >>"),
            std::string::npos);
  // The matrix stretches the image's unit square to the printable area, 595.276 - 2 x 42.52 =
  // 510.236 wide and 841.89 - 85.04 = 756.85 high, and offsets it by 42.52 from the lower-left
  // corner.
  EXPECT_NE(pdf.find("stream\nq\n510.236 0 0 756.85 42.52 42.52 cm\n/Im1 Do\nQ\nendstream"), std::string::npos);
  EXPECT_NE(pdf.find("/Width 4 /Height 3 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode"),
            std::string::npos);
  // Objects 1 to 5 are the catalog, pages, page, content stream and image; /Size 6 counts object 0
  // as well.
  EXPECT_NE(pdf.find("trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n"), std::string::npos);
  EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");

  // Every xref entry points at its "N 0 obj".
  const size_t xref = pdf.find("xref\n0 6\n0000000000 65535 f \n");
  ASSERT_NE(xref, std::string::npos);
  const size_t start = std::stoul(pdf.substr(pdf.find("startxref\n") + 10));
  EXPECT_EQ(start, xref);
  for (int object = 1; object < 6; ++object) {
    // "xref\n0 6\n" is 9 bytes and the free entry 20 more, so object N's fixed 20-byte entry
    // starts at xref + 29 + 20 x (N - 1). Its first 10 digits are the byte offset where "N 0 obj"
    // must begin.
    const std::string entry = pdf.substr(xref + 29 + 20 * (object - 1), 20);
    ASSERT_EQ(entry.substr(10), " 00000 n \n");
    const size_t offset = std::stoul(entry.substr(0, 10));
    const std::string head = std::to_string(object) + " 0 obj\n";
    EXPECT_EQ(pdf.compare(offset, head.size(), head), 0) << object;
  }
}

TEST(PdfDocument, PagesAndRefusals) {
  PdfDocumentBuilder builder;
  wxString error;
  ASSERT_TRUE(builder.Build(600, 800, 10, 10, 10, 10, {Page(2, 2), Page(2, 2)}, &error));
  // Each page takes three objects (page, contents and image), so the second page object is number
  // 6.
  EXPECT_NE(builder.Bytes().find("/Kids [3 0 R 6 0 R ] /Count 2"), std::string::npos);
  EXPECT_FALSE(builder.Build(600, 800, 10, 10, 10, 10, {}, &error));
  EXPECT_EQ(error, "PDF has no pages.");
  EXPECT_FALSE(builder.Build(600, 800, 300, 300, 10, 10, {Page(1, 1)}, &error));
  EXPECT_EQ(error, "PDF page margins leave no printable area.");
}

TEST(PdfFile, WritesTheFileAndAFailureLeavesTheOldOne) {
  const TempFolder temp;
  const std::string& folder = temp.Path();
  const std::string target = folder + "/out.pdf";
  wxString error;
  ASSERT_TRUE(WritePdfDocument(600, 800, 10, 10, 10, 10, &error, wxString::FromUTF8(target), {Page(8, 8)})) << error;
  const std::string first = ReadAll(target);
  EXPECT_EQ(first.rfind("%PDF-1.4", 0), 0u);
  const int checked = std::system(("qpdf --check '" + target + "' >/dev/null 2>&1").c_str());
  EXPECT_EQ(checked, 0);

  // A refused document never touches the file.
  EXPECT_FALSE(WritePdfDocument(600, 800, 10, 10, 10, 10, &error, wxString::FromUTF8(target), {}));
  EXPECT_EQ(ReadAll(target), first);

  // A folder that cannot take the temporary file: its parent is a regular file.
  std::ofstream(folder + "/plain") << "x";
  const wxString blocked = wxString::FromUTF8(folder + "/plain/out.pdf");
  EXPECT_FALSE(WritePdfDocument(600, 800, 10, 10, 10, 10, &error, blocked, {Page(8, 8)}));
  // The message has the path on its first line, the system's reason in between, and the viewer
  // hint as its last line.
  EXPECT_TRUE(error.StartsWith("Cannot create the PDF file: " + blocked + "\n")) << error;
  EXPECT_TRUE(error.EndsWith("\nIf the file is open in a PDF viewer, close it and try again.")) << error;

  // Nothing but the target is left in its folder.
  int entries = 0;
  for (const char* name : {"out.pdf", "plain"}) {
    struct stat st;
    if (stat((folder + "/" + name).c_str(), &st) == 0) ++entries;
  }
  EXPECT_EQ(entries, 2);
  // ls -A lists hidden names too, so a count of exactly two shows that no temporary file was left
  // beside out.pdf and plain.
  EXPECT_EQ(std::system(("test $(ls -A '" + folder + "' | wc -l) -eq 2").c_str()), 0);
}

// A folder that takes the target's name while the pages are written: the
// file cannot be put there, which is the create message, not a write failure.
TEST(PdfFile, AFolderAtTheTargetWhenTheFileIsCompleteGetsTheCreateMessage) {
  const TempFolder temp;
  const std::string& folder = temp.Path();
  const std::string target = folder + "/late.pdf";
  const wxString path = wxString::FromUTF8(target);
  PdfStreamedFile file(path);
  wxString error;
  ASSERT_TRUE(file.Begin(600, 800, 10, 10, 10, 10, 1, &error)) << error;
  ASSERT_TRUE(file.WritePage(Page(8, 8), &error)) << error;
  ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
  EXPECT_FALSE(file.Finish(&error));
  EXPECT_EQ(error.utf8_string(), "Cannot create the PDF file: " + target + "\n" + std::strerror(EISDIR) +
                                     "\nIf the file is open in a PDF viewer, close it and try again.");
  EXPECT_EQ(std::system(("test $(ls -A '" + folder + "' | wc -l) -eq 1 && test -d '" + target + "'").c_str()), 0);
}

}  // namespace
