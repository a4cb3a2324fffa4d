// Elements drawn into memory bitmaps at scale 1 (one layout unit, one pixel)
// and compared with the same texts and shapes drawn by the toolkit's own
// calls, or checked pixel by pixel where a fault would show.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include <wx/base64.h>
#include <wx/dcmemory.h>
#include <wx/mstream.h>
#include <wx/tokenzr.h>

#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_writer.h"
#include "render/chart_element.h"
#include "render/element_drawing.h"
#include "images/report_image.h"
#include "render/text_label.h"
#include "support/drawing_canvas.h"

namespace {

using rendertest::Canvas;
using rendertest::DifferingPixels;
using rendertest::InkInside;
using rendertest::IsWhite;
using rendertest::PixelAt;
using rendertest::Rgb;

// Size of every canvas here, drawn and reference alike, so the images line up pixel for pixel.
constexpr int kWidth = 400;
constexpr int kHeight = 240;

// A report with one section whose elements the tests draw.
class ElementDrawing : public ::testing::Test {
 protected:
  // One Details section is made per test and put into the report, so Saved serializes every shape
  // Add puts into it.
  ElementDrawing() {
    section_ = new QuorvelSection("Details", 200, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
    report_.sections.push_back(section_);
  }

  // Every shape is named "element", the text an image with nothing to draw shows; the returned
  // reference lets a test change fields before drawing.
  DragShape& Add(std::int32_t kind, const wxString& value, int x, int y, int w, int h) {
    auto* shape = new DragShape(kind, "element", value, section_);
    shape->x = x;
    shape->y = y;
    shape->width = w;
    shape->height = h;
    section_->shapes.push_back(shape);
    return *shape;
  }

  // The report as JSON, for checking that drawing leaves the saved form unchanged; a failed
  // serialization fails the test.
  std::string Saved() const {
    std::string bytes;
    EXPECT_TRUE(SerializeReportJson(&report_, bytes));
    return bytes;
  }

  Quorvel report_{"elements"};
  QuorvelSection* section_;
};

// The text alone, drawn with the toolkit's label drawing in the font.
wxImage Reference(const wxFont& font, const wxString& text, const wxRect& rect, int alignment = 0,
                  const wxColour& colour = *wxBLACK) {
  // Alignment 0 puts the text at the rectangle's top left.
  Canvas canvas(kWidth, kHeight);
  canvas.dc().SetFont(font);
  canvas.dc().SetTextForeground(colour);
  canvas.dc().DrawLabel(text, rect, alignment);
  return canvas.Image();
}

// Measured on a scratch 1x1 context, so element widths can be set to exactly the extent of a text.
wxSize Extent(const wxFont& font, const wxString& text) {
  wxBitmap bitmap(1, 1, 24);
  wxMemoryDC dc(bitmap);
  dc.SetFont(font);
  return dc.GetTextExtent(text);
}

// The last two Draw arguments shift the element: its box lands at (20 + 10, 30 + 5) = (30, 35),
// and the text starts one unit further in, at (31, 36).
TEST_F(ElementDrawing, LabelTextStandsOneUnitInsideItsBoxAtTheBandOffset) {
  DragShape& label = Add(ShapeKind::Label, "Quorvels 123", 20, 30, 200, 40);
  Canvas canvas(kWidth, kHeight);
  label.Draw(canvas.dc(), 100, label.value, 10, 5);
  const wxImage& drawn = canvas.Image();
  // Enough ink first, so the comparison cannot pass with both images blank.
  EXPECT_GT(InkInside(drawn, wxRect(30, 35, 200, 40)), 50);
  // Compared over the whole canvas, so nothing may be drawn outside the text either.
  EXPECT_EQ(DifferingPixels(drawn, Reference(label.font, "Quorvels 123", wxRect(31, 36, 200, 40))), 0);
}

struct AlignmentCase {
  int alignment;
  const char* text;
};

class LabelAlignment : public ::testing::TestWithParam<AlignmentCase> {};

// The label drawing that measures through the cache places every line as the
// toolkit's label drawing does.
TEST_P(LabelAlignment, MatchesTheToolkitsLabelDrawing) {
  const wxFont font(11, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
  const wxRect rect(40, 30, 300, 150);
  Canvas canvas(kWidth, kHeight);
  canvas.dc().SetFont(font);
  canvas.dc().SetTextForeground(*wxBLACK);
  DrawTextLabel(canvas.dc(), wxString::FromUTF8(GetParam().text), rect, GetParam().alignment);
  DrawTextLabel(canvas.dc(), "x", wxRect(0, 0, 1, 1), 0);  // another font table in between does not matter
  const wxImage reference = Reference(font, wxString::FromUTF8(GetParam().text), rect, GetParam().alignment);
  EXPECT_EQ(DifferingPixels(canvas.Image(), reference, rect), 0);
}

// Values are the toolkit's alignment flags, alone and combined, for example 512 | 1024 for right
// and bottom; the multi-line texts add an empty line, a leading and trailing line feed and a
// non-ASCII letter.
INSTANTIATE_TEST_SUITE_P(
    Alignments, LabelAlignment,
    ::testing::Values(AlignmentCase{80, "One line"}, AlignmentCase{256, "One line"}, AlignmentCase{512, "One line"},
                      AlignmentCase{1024, "One line"}, AlignmentCase{2048, "One line"},
                      AlignmentCase{2304, "One line"}, AlignmentCase{512 | 1024, "One line"},
                      AlignmentCase{0, "First\nsecond line\n\nfourth ż"},
                      AlignmentCase{256 | 2048, "First\nsecond line\n\nfourth ż"},
                      AlignmentCase{512 | 1024, "\nsecond line\n"}));

// Lines go to the graphics context without the toolkit's DrawText; under a
// scale, an origin, a clip, a colour and a solid text background they look
// the same as the toolkit draws them.
TEST(LabelDrawing, LooksAsTheToolkitsDrawTextUnderScaleClipAndBackground) {
  const wxFont font(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_ITALIC, wxFONTWEIGHT_BOLD);
  // Each pass draws with a transparent and then a solid text background.
  for (const bool solid : {false, true}) {
    auto prepare = [&](wxDC& dc) {
      dc.SetUserScale(1.5, 1.5);
      dc.SetDeviceOrigin(7, 3);
      dc.SetClippingRegion(20, 20, 150, 40);
      dc.SetFont(font);
      dc.SetTextForeground(wxColour(200, 40, 90));
      if (solid) {
        dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
        dc.SetTextBackground(wxColour(250, 230, 0));
      }
    };
    Canvas drawn(kWidth, kHeight);
    ASSERT_NE(drawn.dc().GetGraphicsContext(), nullptr);  // the direct way is the one tested
    prepare(drawn.dc());
    DrawTextLabel(drawn.dc(), wxString::FromUTF8("Clipped żółw 42"), wxRect(30, 25, 300, 40), 0);
    Canvas reference(kWidth, kHeight);
    prepare(reference.dc());
    // One line at alignment 0 starts at the rectangle's corner, so DrawText at (30, 25) under the
    // same setup is what the label must reproduce.
    reference.dc().DrawText(wxString::FromUTF8("Clipped żółw 42"), 30, 25);
    // Some ink must survive the clip and scale, or matching a blank reference would prove nothing.
    EXPECT_GT(InkInside(drawn.Image(), wxRect(0, 0, kWidth, kHeight)), 100);
    EXPECT_EQ(DifferingPixels(drawn.Image(), reference.Image(), wxRect(0, 0, kWidth, kHeight)), 0) << solid;
  }
}

TEST(FontIdentity, FontsThatDrawAlikeShareOneNumber) {
  const wxFont nine(9, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
  const wxFont nineAgain(9, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
  wxFont nineAndHalf = nine;
  nineAndHalf.SetFractionalPointSize(9.5);
  wxFont bold = nine;
  bold.SetWeight(wxFONTWEIGHT_BOLD);
  wxFont underlined = nine;
  underlined.SetUnderlined(true);
  // Equal construction gives equal fonts and equal identities, while a half-point size change, a
  // bolder weight or underlining each make a different font.
  EXPECT_TRUE(SameFont(nine, nineAgain));
  EXPECT_EQ(FontIdentity(nine), FontIdentity(nineAgain));
  EXPECT_FALSE(SameFont(nine, nineAndHalf));
  EXPECT_FALSE(SameFont(nine, bold));
  EXPECT_FALSE(SameFont(nine, underlined));
  // A default-constructed font matches none of these, and its identity is 0.
  EXPECT_FALSE(SameFont(nine, wxFont()));
  EXPECT_EQ(FontIdentity(wxFont()), 0);
}

struct WrapCase {
  const char* text;
  std::int32_t maxLines;
  const char* wrapped;
};

class Wrapping : public ::testing::TestWithParam<WrapCase> {};

// The width holds "aaaa bbbb" and nothing wider.
TEST_P(Wrapping, JoinsWordsIntoLinesThatFit) {
  const wxFont font(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
  wxBitmap bitmap(1, 1, 24);
  wxMemoryDC dc(bitmap);
  dc.SetFont(font);
  // The width is exactly the extent of "aaaa bbbb", so two of these four-letter words fit on a
  // line and three do not.
  const std::int32_t width = dc.GetTextExtent("aaaa bbbb").x;
  EXPECT_EQ(WrapText(GetParam().text, width, GetParam().maxLines, dc), wxString(GetParam().wrapped));
}

// A maximum of 0 or 1 yields one line; lines past the maximum are dropped; runs of spaces collapse
// and ends are trimmed; a word wider than the line begins after an empty first line, which uses up
// one of the allowed lines; empty text stays empty.
INSTANTIATE_TEST_SUITE_P(
    Texts, Wrapping,
    ::testing::Values(WrapCase{"aaaa bbbb cccc dddd", 0, "aaaa bbbb"},
                      WrapCase{"aaaa bbbb cccc dddd", 1, "aaaa bbbb"},
                      WrapCase{"aaaa bbbb cccc dddd", 3, "aaaa bbbb\ncccc dddd"},
                      WrapCase{"aaaa bbbb cccc dddd eeee ffff gggg", 3, "aaaa bbbb\ncccc dddd\neeee ffff"},
                      WrapCase{"  aaaa    bbbb  ", 2, "aaaa bbbb"},
                      WrapCase{"aaaaaaaaaaaaaaaa bbbb", 2, "\naaaaaaaaaaaaaaaa"},
                      WrapCase{"aaaaaaaaaaaaaaaa bbbb", 3, "\naaaaaaaaaaaaaaaa\nbbbb"},
                      WrapCase{"", 3, ""}));

TEST_F(ElementDrawing, GrowingLabelShowsAtMostItsMaximumLines) {
  const wxString text = "aaaa bbbb cccc dddd eeee ffff gggg hhhh";
  DragShape& label = Add(ShapeKind::Label, text, 10, 10, 0, 20);
  // Wide enough for two words per line, as in Wrapping, while canGrow lets the label wrap its
  // eight words.
  label.width = Extent(label.font, "aaaa bbbb").x;
  label.canGrow = true;
  const wxCoord line = Extent(label.font, "aaaa bbbb").y;

  label.maxLines = 3;
  Canvas three(kWidth, kHeight);
  label.Draw(three.dc(), 200, text, 0, 0);
  // Three lines, drawn from one unit inside the box at (10, 10).
  const wxImage reference = Reference(label.font, "aaaa bbbb\ncccc dddd\neeee ffff", wxRect(11, 11, 300, 200));
  EXPECT_EQ(DifferingPixels(three.Image(), reference), 0);

  // A maximum of 0 shows the first line only: ink above 11 + line and none from the row below it.
  label.maxLines = 0;
  Canvas first(kWidth, kHeight);
  label.Draw(first.dc(), 200, text, 0, 0);
  EXPECT_GT(InkInside(first.Image(), wxRect(0, 0, kWidth, 11 + line)), 20);
  EXPECT_EQ(InkInside(first.Image(), wxRect(0, 11 + line + 1, kWidth, kHeight)), 0);
}

TEST_F(ElementDrawing, FrameHasItsBorderOnItsEdgeAndItsBackgroundInside) {
  DragShape& frame = Add(ShapeKind::Frame, "", 20, 20, 100, 60);
  // Borders follow the box edges, 20 to 119 across (x + width - 1) and 20 to 79 down, with the
  // fill one pixel inside and white one pixel outside.
  frame.borderColor = wxColour(255, 0, 0);
  frame.backgroundColor = wxColour(0, 0, 255);
  const Rgb red{255, 0, 0}, blue{0, 0, 255};
  {
    Canvas canvas(kWidth, kHeight);
    frame.Draw(canvas.dc(), 100, "", 0, 0);
    const wxImage& image = canvas.Image();
    EXPECT_EQ(PixelAt(image, 20, 50), red);
    EXPECT_EQ(PixelAt(image, 119, 50), red);
    EXPECT_EQ(PixelAt(image, 60, 20), red);
    EXPECT_EQ(PixelAt(image, 60, 79), red);
    EXPECT_EQ(PixelAt(image, 60, 50), blue);
    EXPECT_EQ(PixelAt(image, 21, 50), blue);
    EXPECT_TRUE(IsWhite(image, 19, 50));
    EXPECT_TRUE(IsWhite(image, 120, 50));
    EXPECT_TRUE(IsWhite(image, 60, 80));
  }
  // With no border and a fully transparent fill, a frame leaves no ink.
  frame.borderWidth = 0;
  frame.backgroundColor = wxColour(0, 0, 0, 0);  // transparent black: no fill
  {
    Canvas canvas(kWidth, kHeight);
    frame.Draw(canvas.dc(), 100, "", 0, 0);
    EXPECT_EQ(InkInside(canvas.Image(), wxRect(0, 0, kWidth, kHeight)), 0);
  }
}

struct CapCase {
  std::int32_t cap;
  bool projectingCorner;  // (51, 41): inside the square end, outside the round one
  bool beyondEnd;         // (53, 50): past the line's end point at x 60
};

class LineCaps : public ::testing::TestWithParam<CapCase> {};

// A horizontal line 20 units thick from (60, 50) to (160, 50).
TEST_P(LineCaps, LineEndsFollowTheCap) {
  // A section of its own, since this shape is built on the stack outside the fixture.
  QuorvelSection section("D", 200, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
  DragShape line(ShapeKind::Line, "line", "", &section);
  line.x = 60;
  line.y = 50;
  line.width = 100;
  line.height = 20;
  line.lineCap = GetParam().cap;
  Canvas canvas(kWidth, kHeight);
  line.Draw(canvas.dc(), 200, "", 0, 0);
  const wxImage& image = canvas.Image();
  // A 20-unit pen centred on y 50 covers about 40 to 60, so (100, 45) is inside the stroke.
  EXPECT_EQ(PixelAt(image, 100, 45), (Rgb{0, 0, 0}));
  // (51, 41) is 9 before the start and 9 above the centre: inside a square end reaching 10 past
  // the end, outside a round cap of radius 10 since sqrt(81 + 81) is about 12.7.
  EXPECT_EQ(!IsWhite(image, 51, 41), GetParam().projectingCorner);
  EXPECT_EQ(!IsWhite(image, 53, 50), GetParam().beyondEnd);
  // (57, 50), 3 before the start, is inked by any cap that reaches past the end point.
  EXPECT_TRUE(IsWhite(image, 57, 50) != GetParam().beyondEnd);
}

INSTANTIATE_TEST_SUITE_P(Caps, LineCaps,
                         ::testing::Values(CapCase{kLineCapButt, false, false}, CapCase{kLineCapRound, false, true},
                                           CapCase{kLineCapProjecting, true, true}));

TEST_F(ElementDrawing, LinesStretchToTheBandBottom) {
  // Band from 20 to 100; the vertical line starts at 30 and is 20 long.
  DragShape& line = Add(ShapeKind::Line, "Vertical", 50, 10, 1, 20);
  line.lineCap = kLineCapButt;
  auto drawn = [&](bool extend, bool move) {
    line.extendBottom = extend;
    line.moveBottom = move;
    auto canvas = std::make_unique<Canvas>(kWidth, kHeight);
    // Offset 20 moves the element down into the band, so its top at 10 is drawn at 30.
    line.Draw(canvas->dc(), 100, "", 0, 20);
    return canvas->Image();
  };
  // Not stretched, the line spans 30 to 50: ink at 45, white at 55.
  const wxImage plain = drawn(false, false);
  EXPECT_FALSE(IsWhite(plain, 50, 45));
  EXPECT_TRUE(IsWhite(plain, 50, 55));
  // The context centres a one-unit pen on the pixel edge, so the end point's
  // row is half covered: the line reaches 99 when extended (one unit above
  // the bottom) and 100 when moved.
  const wxImage extended = drawn(true, false);
  EXPECT_FALSE(IsWhite(extended, 50, 98));
  EXPECT_TRUE(IsWhite(extended, 50, 100));
  const wxImage moved = drawn(false, true);
  EXPECT_FALSE(IsWhite(moved, 50, 100));
  EXPECT_TRUE(IsWhite(moved, 50, 101));
  EXPECT_FALSE(IsWhite(drawn(true, true), 50, 100));  // moving wins

  // A horizontal line moved down sits at the band bottom minus its height.
  DragShape& rule = Add(ShapeKind::Line, "", 10, 10, 100, 1);
  rule.lineCap = kLineCapButt;
  rule.moveBottom = true;
  Canvas canvas(kWidth, kHeight);
  rule.Draw(canvas.dc(), 100, "", 0, 20);
  const wxImage& image = canvas.Image();
  EXPECT_FALSE(IsWhite(image, 50, 99));
  EXPECT_TRUE(IsWhite(image, 50, 97));
  EXPECT_TRUE(IsWhite(image, 50, 30));
}

struct FormatCase {
  std::int32_t valueType;
  const char* pattern;
  const char* dateFormat;
  const char* text;
  const char* fitsText;  // the element is exactly as wide as this text
  const char* shown;
};

class FieldFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FieldFormats, DataFieldShowsItsFormattedText) {
  QuorvelSection section("D", 200, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
  DragShape field(ShapeKind::DataField, "amount", "", &section);
  field.valueType = GetParam().valueType;
  field.decimalPoint = GetParam().pattern;
  field.dateFormat = GetParam().dateFormat;
  field.x = 20;
  field.y = 20;
  // The field is made exactly as wide as fitsText, so the width alone decides which form of the
  // value is shown.
  field.width = Extent(field.font, GetParam().fitsText).x;
  field.height = 30;
  Canvas canvas(kWidth, kHeight);
  field.Draw(canvas.dc(), 100, GetParam().text, 0, 0);
  // Compared where the element shows anything: its clipped box.
  const wxRect box(21, 22, field.width, field.height);
  const wxImage reference = Reference(field.font, wxString::FromUTF8(GetParam().shown), wxRect(21, 21, 300, 30));
  // Only the clipped box is compared, and it must hold ink, so a field that showed nothing would
  // fail.
  EXPECT_EQ(DifferingPixels(canvas.Image(), reference, box), 0);
  EXPECT_GT(InkInside(canvas.Image(), box), 10);
}

// With pattern "1.00", 1234.5 becomes "1 234,50" when that fits, "1234,50" without grouping when
// only that fits, and seven hashes, one per character of "1234,50", when even that does not; type
// 1 cuts 12.7 to 12 instead of rounding; type 3 reformats the date; type 0 shows the text as
// given.
INSTANTIATE_TEST_SUITE_P(
    Values, FieldFormats,
    ::testing::Values(FormatCase{2, "1.00", "", "1234.5", "1 234,50 and more", "1 234,50"},
                      FormatCase{2, "1.00", "", "1234.5", "1234,50", "1234,50"},
                      FormatCase{2, "1.00", "", "1234.5", "1234,5", "#######"},
                      FormatCase{1, "1", "", "12.7", "123456", "12"},
                      FormatCase{3, "1.00", "DD-MM-YYYY", "2024-01-15 10:00:00", "15-01-2024 and more",
                                 "15-01-2024"},
                      FormatCase{0, "1.00", "", "1234.5", "1234.5 and more", "1234.5"}));

// The image as a base64 PNG data URL, a value the image element decodes.
wxString PngDataUrl(const wxImage& image) {
  wxString base64;
  EXPECT_TRUE(EncodeImageAsPngData(image, nullptr, &base64));
  return "data:image/png;base64," + base64;
}

// An opaque image of one colour, for telling image sources apart by pixel.
wxImage Solid(int w, int h, unsigned char r, unsigned char g, unsigned char b) {
  wxImage image(w, h);
  image.SetRGB(wxRect(0, 0, w, h), r, g, b);
  return image;
}

TEST_F(ElementDrawing, ImageFallsBackFromItsTextToItsBitmapToItsName) {
  DragShape& image = Add(ShapeKind::Image, "", 10, 10, 40, 20);
  image.borderWidth = 0;
  image.bitmap = wxBitmap(Solid(8, 4, 0, 0, 255));
  {
    Canvas canvas(kWidth, kHeight);
    // A decodable value wins over the bitmap: its red image covers the box centre at (30, 20).
    image.Draw(canvas.dc(), 100, PngDataUrl(Solid(20, 10, 255, 0, 0)), 0, 0);
    EXPECT_EQ(PixelAt(canvas.Image(), 30, 20), (Rgb{255, 0, 0}));
  }
  {
    Canvas canvas(kWidth, kHeight);
    image.Draw(canvas.dc(), 100, "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAAB", 0, 0);  // cut short
    // A value that does not decode falls back to the blue bitmap.
    EXPECT_EQ(PixelAt(canvas.Image(), 30, 20), (Rgb{0, 0, 255}));
  }
  image.bitmap = wxBitmap();  // e.g. stored data that did not decode
  image.borderColor = wxColour(255, 0, 0);
  {
    Canvas canvas(kWidth, kHeight);
    // With neither, the element draws a rectangle in its border colour and its name inside.
    image.Draw(canvas.dc(), 100, "not an image", 0, 0);
    const wxImage& drawn = canvas.Image();
    EXPECT_EQ(PixelAt(drawn, 10, 20), (Rgb{255, 0, 0}));  // the rectangle
    EXPECT_GT(InkInside(drawn, wxRect(12, 12, 36, 16)), 10);  // "element" in its centre
  }
}

// An embedded image kept in the file but not decoded (past the report's
// image budget) looks on the page and on the design page as no image does.
TEST_F(ElementDrawing, ImageKeptWithoutDecodingDrawsAsAMissingImage) {
  DragShape& kept = Add(ShapeKind::Image, "", 10, 10, 60, 40);
  // Only imageData and imageFormat are filled, never bitmap, as with an image kept but not
  // decoded.
  ASSERT_TRUE(EncodeImageAsPngData(Solid(30, 20, 0, 0, 255), nullptr, &kept.imageData, &kept.imageFormat));
  DragShape& missing = Add(ShapeKind::Image, "", 10, 10, 60, 40);
  for (const bool design : {false, true}) {
    Canvas withData(kWidth, kHeight);
    Canvas without(kWidth, kHeight);
    if (design) {
      kept.DrawDesign(withData.dc(), withData.dc(), false, false);
      missing.DrawDesign(without.dc(), without.dc(), false, false);
    } else {
      kept.Draw(withData.dc(), 100, "", 0, 0);
      missing.Draw(without.dc(), 100, "", 0, 0);
    }
    // Both must show ink, the missing-image drawing, and match pixel for pixel.
    EXPECT_GT(InkInside(withData.Image(), wxRect(10, 10, 60, 40)), 10) << design;
    EXPECT_EQ(DifferingPixels(withData.Image(), without.Image()), 0) << design;
  }
}

TEST_F(ElementDrawing, ZeroSizedElementsDrawNothing) {
  for (std::int32_t kind : {ShapeKind::Label, ShapeKind::DataField, ShapeKind::SumField, ShapeKind::Frame,
                            ShapeKind::Image}) {
    // A bitmap is set too, so an image kind cannot draw nothing merely for lack of a source.
    DragShape& shape = Add(kind, "text", 30, 30, 0, 0);
    shape.bitmap = wxBitmap(Solid(4, 4, 0, 0, 255));
    Canvas canvas(kWidth, kHeight);
    shape.Draw(canvas.dc(), 100, "text", 0, 0);
    EXPECT_EQ(InkInside(canvas.Image(), wxRect(0, 0, kWidth, kHeight)), 0) << "kind " << kind;
  }
}

// A box whose device size passes 4096 pixels on one side, with an image whose
// halves are red and blue: the bound must scale both sides alike and still
// fill the box.
struct BoundCase {
  bool wide;
};

class ImageBound : public ::testing::TestWithParam<BoundCase> {};

TEST_P(ImageBound, KeepsTheAspectRatioAndFillsTheBox) {
  const bool wide = GetParam().wide;
  // A red image with its second half blue along the long side.
  wxImage halves = wide ? Solid(100, 10, 255, 0, 0) : Solid(10, 100, 255, 0, 0);
  halves.SetRGB(wide ? wxRect(50, 0, 50, 10) : wxRect(0, 50, 10, 50), 0, 0, 255);
  const wxString value = PngDataUrl(halves);
  const wxRect box = wide ? wxRect(0, 0, 100, 10) : wxRect(0, 0, 10, 100);
  // At scale 50 the 100 by 10 box is 5000 by 500 device pixels, past 4096 along its length; the
  // canvas is 100 pixels longer to show where the image stops.
  Canvas canvas(wide ? 5100 : 600, wide ? 600 : 5100);
  canvas.dc().SetUserScale(50, 50);
  EXPECT_TRUE(DrawImageScaled(box, 0, wxColour(), wxColour(), 0, false, 0, nullptr, canvas.dc(), value));
  canvas.dc().SetUserScale(1, 1);
  const wxImage& image = canvas.Image();
  auto at = [&](int along, int across) { return wide ? PixelAt(image, along, across) : PixelAt(image, across, along); };
  const Rgb red{255, 0, 0}, blue{0, 0, 255};
  // Along the length red holds to 2500 and blue from there to 5000; 5050 lies past the box and
  // stays white.
  EXPECT_EQ(at(100, 250), red);
  EXPECT_EQ(at(2400, 250), red);
  EXPECT_EQ(at(2600, 250), blue);
  EXPECT_EQ(at(4900, 250), blue);  // a bound on this side alone left it white
  EXPECT_EQ(at(4900, 480), blue);
  EXPECT_EQ(at(5050, 250), (Rgb{255, 255, 255}));
}

INSTANTIATE_TEST_SUITE_P(Sides, ImageBound, ::testing::Values(BoundCase{true}, BoundCase{false}));

TEST_F(ElementDrawing, RefusedBarcodeDrawsNothingAtRunTimeAndItsValueInTheDesigner) {
  // The value "12AB" is refused for EAN-13: at run time nothing is drawn, while the designer shows
  // the value as plain label text.
  DragShape& code = Add(ShapeKind::Label, "12AB", 20, 20, 200, 40);
  code.barcode = BarcodeType::Ean13;
  {
    Canvas canvas(kWidth, kHeight);
    code.Draw(canvas.dc(), 100, code.value, 0, 0);
    EXPECT_EQ(InkInside(canvas.Image(), wxRect(0, 0, kWidth, kHeight)), 0);
  }
  Canvas canvas(kWidth, kHeight);
  code.DrawDesign(canvas.dc(), canvas.dc(), false, false);
  // Compared one unit in from each edge, leaving out the element's outline.
  const wxRect inside(21, 21, 198, 38);
  EXPECT_EQ(DifferingPixels(canvas.Image(), Reference(code.font, "12AB", wxRect(20, 20, 200, 40)), inside), 0);
}

// Counts pixels of exactly this colour, so anti-aliased edges do not count.
int PixelsOf(const wxImage& image, const Rgb& colour) {
  int n = 0;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x) n += PixelAt(image, x, y) == colour ? 1 : 0;
  return n;
}

TEST_F(ElementDrawing, ChartsDrawTheirDataOrSampleDataInTheDesigner) {
  DragShape& chart = Add(ShapeKind::Chart, "", 20, 20, 300, 200);
  const Rgb first{68, 114, 196};  // the palette's first colour
  {
    Canvas canvas(kWidth, kHeight);
    chart.DrawDesign(canvas.dc(), canvas.dc(), false, false);
    EXPECT_GT(PixelsOf(canvas.Image(), first), 2000);  // four sample columns
  }
  {
    Canvas canvas(kWidth, kHeight);
    DrawChartElement(canvas.dc(), WideRect{20, 20, 300, 200}, chart.chart, nullptr);
    const wxImage image = canvas.Image();
    EXPECT_EQ(PixelsOf(image, first), 0);                         // no data: the empty text only
    EXPECT_GT(InkInside(image, wxRect(120, 110, 100, 20)), 10);   // "No data"
    EXPECT_EQ(PixelAt(image, 20, 100), (Rgb{160, 160, 160}));     // the frame
  }
  auto data = std::make_shared<reportchart::PreparedData>();
  data->seriesNames = {"Sales"};
  // One series with two categories, 5 and 10, enough to draw columns in the first colour.
  data->categories = {{"North", {5}}, {"South", {10}}};
  Canvas canvas(kWidth, kHeight);
  DrawChartElement(canvas.dc(), WideRect{20, 20, 300, 200}, chart.chart, data);
  // With data, columns in the first colour replace the empty text.
  EXPECT_GT(PixelsOf(canvas.Image(), first), 2000);
}

TEST_F(ElementDrawing, DesignerDrawsTheLinesTheValueHoldsAndLeavesItAsItIs) {
  section_->top = 40;
  section_->canvasOffset = 8;
  // A backslash-n read from a file prints as it is, so the design page shows
  // it as it is; a real line break is a second line on both.
  for (const char* value : {"first\\nsecond", "first\nsecond"}) {
    SCOPED_TRACE(value);
    DragShape& label = Add(ShapeKind::Label, value, 20, 12, 200, 60);
    // Saved before drawing, to show the design drawing changed neither the value nor the saved
    // report.
    const std::string before = Saved();
    Canvas canvas(kWidth, kHeight);
    label.DrawDesign(canvas.dc(), canvas.dc(), true, true);
    EXPECT_EQ(label.value, value);
    EXPECT_EQ(Saved(), before);
    // Inside the box, away from the corner ticks.
    const wxImage reference = Reference(label.font, value, wxRect(20, 60, 200, 60));
    EXPECT_EQ(DifferingPixels(canvas.Image(), reference, wxRect(21, 61, 198, 58)), 0);
  }
}

TEST_F(ElementDrawing, ASubreportCaptionBreaksToShowTheWholeNameOfANewElement) {
  struct Case {
    int width;
    const char* shown;
  } cases[] = {{200, "Subreport:\nNew subreport"},  // the size a new element gets
               {400, "Subreport: New subreport"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    // Name and value differ; the caption shows the name.
    DragShape& element = Add(ShapeKind::SubReport, "podraport", 20, 20, c.width, 50);
    element.name = "New subreport";
    wxStringTokenizer lines(c.shown, "\n");
    int height = 0;
    // Each expected line must fit the width and all of them together the height, so the reference
    // is a layout the element can hold.
    while (lines.HasMoreTokens()) {
      const wxSize extent = Extent(element.font, lines.GetNextToken());
      EXPECT_LE(extent.x, c.width);
      height += extent.y;
    }
    EXPECT_LE(height, 50) << "every line inside the element";
    Canvas canvas(kWidth, kHeight);
    element.DrawDesign(canvas.dc(), canvas.dc(), false, false);
    const wxImage reference = Reference(element.font, c.shown, wxRect(20, 20, c.width, 50));
    EXPECT_EQ(DifferingPixels(canvas.Image(), reference, wxRect(21, 21, c.width - 2, 48)), 0);
  }
}

TEST_F(ElementDrawing, GeometryOnTheDesignPageAndOnThePage) {
  section_->top = 100;
  section_->canvasOffset = 8;
  DragShape& shape = Add(ShapeKind::Frame, "", 5, 7, 30, 20);
  // On the design page y = 7 + section top 100 + canvas offset 8 = 115; on the page the offset
  // drops out, giving 107; GetPosition stays relative to the section.
  EXPECT_EQ(shape.GetCanvasRect(), wxRect(5, 115, 30, 20));
  EXPECT_EQ(shape.GetPosition(), wxPoint(5, 7));
  EXPECT_EQ(shape.GetPagePosition(), wxPoint(5, 107));
}

TEST_F(ElementDrawing, SelectionFrameAndHoverEdges) {
  DragShape& frame = Add(ShapeKind::Frame, "", 50, 50, 40, 20);
  {
    Canvas canvas(kWidth, kHeight);
    frame.DrawDesign(canvas.dc(), canvas.dc(), true, false);
    const wxImage& image = canvas.Image();
    // DrawSelectionFrame at (49, 49): rings from x 45 inwards; row 53 is free
    // of handles.
    const Rgb outer{174, 213, 243}, inner{105, 176, 231};
    EXPECT_EQ(PixelAt(image, 45, 53), outer);
    EXPECT_EQ(PixelAt(image, 46, 53), inner);
    EXPECT_EQ(PixelAt(image, 47, 53), inner);
    EXPECT_EQ(PixelAt(image, 48, 53), outer);
    EXPECT_EQ(PixelAt(image, 50, 60), (Rgb{34, 136, 0}));  // the selected outline
  }
  Canvas canvas(kWidth, kHeight);
  frame.DrawDesign(canvas.dc(), canvas.dc(), false, true);
  const wxImage& image = canvas.Image();
  // The hover edge two units outside the frame: strong near the corner,
  // faint in the middle of the edge.
  const Rgb corner = PixelAt(image, 52, 48);
  const Rgb middle = PixelAt(image, 68, 48);
  EXPECT_EQ(corner.r, 255);
  EXPECT_LT(corner.b, 160);
  EXPECT_GT(middle.b, 200);
  EXPECT_LT(middle.b, 255);
  EXPECT_EQ(PixelAt(image, 50, 60), (Rgb{0, 0, 0}));  // the border colour when not selected
}

}  // namespace
