// Page settings with the toolkit running, so its paper database is in use.
#include <gtest/gtest.h>

#include <ostream>

#include <memory>

#include <wx/cmndata.h>
#include <wx/paper.h>

#include "model/quorvel.h"

namespace {

// One row of the table. It holds the paper id, orientation, size in mm and margins passed in, the
// expected error text, and what an accepted call must leave stored: the paper id and the size.
// storedId and storedSize are not read when error is non-empty.
struct PageCase {
  const char* label;
  int paperId;
  int orientation;
  wxSize size;
  wxPoint topLeft;      // (left, top)
  wxPoint bottomRight;  // (right, bottom)
  const char* error;    // empty: accepted
  int storedId;
  wxSize storedSize;
};

// Lets the test framework print a failing case by its label instead of as raw bytes.
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.label; }

class ValidatePageSettingsCases : public ::testing::TestWithParam<PageCase> {};

// A fresh report starts as id 3, 210 x 297 mm, orientation 1 and 15 mm margins; the refusal branch
// checks that these stay. layoutValid is set first, so an accepted call can be seen to clear it
// and to raise layoutRevision by exactly one.
TEST_P(ValidatePageSettingsCases, StoresOrRefusesWithoutChange) {
  const PageCase& c = GetParam();
  Quorvel report("r");
  report.layoutValid = true;
  const std::uint64_t revision = report.layoutRevision;
  // Starts as "stale", so an accepted call is seen to clear the error to an empty string.
  wxString error = "stale";
  const bool ok = report.ValidatePageSettings(c.paperId, c.orientation, c.size, c.topLeft, c.bottomRight, &error);
  EXPECT_EQ(error.utf8_string(), c.error);
  if (std::string(c.error).empty()) {
    ASSERT_TRUE(ok);
    EXPECT_EQ(report.GetPaperId(), c.storedId);
    EXPECT_EQ(report.GetPaperSizeMm(), c.storedSize);
    EXPECT_EQ(report.GetOrientation(), c.orientation);
    EXPECT_EQ(report.GetMarginTopLeft(), c.topLeft);
    EXPECT_EQ(report.GetMarginBottomRight(), c.bottomRight);
    EXPECT_FALSE(report.layoutValid);
    EXPECT_EQ(report.layoutRevision, revision + 1);
  } else {
    ASSERT_FALSE(ok);
    EXPECT_EQ(report.GetPaperId(), 3);
    EXPECT_EQ(report.GetPaperSizeMm(), wxSize(210, 297));
    EXPECT_EQ(report.GetOrientation(), 1);
    EXPECT_EQ(report.GetMarginTopLeft(), wxPoint(15, 15));
    EXPECT_TRUE(report.layoutValid);
    EXPECT_EQ(report.layoutRevision, revision);
  }
}

const char kNoArea[] = "Page margins leave no printable area.";
const char kNegative[] = "Page margins cannot be negative.";
const char kSize[] = "Paper dimensions must be between 1 and 3276 mm.";
const char kOrientation[] = "Orientation must be portrait or landscape.";

// Ids 0 and 9 are both stored as custom id 0, and a custom portrait 300 x 200 is stored as 200 x
// 300. Ids known to the database ignore the size passed in. Margins are checked against the page
// as oriented: on portrait A4, a left margin of 105 plus a right of 105 uses the full 210 mm
// width. In landscape the width is 297 mm, but the height is 210 mm. Orientation is checked before
// size, and size before margins. Sizes from 1 to 3276 mm pass.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidatePageSettingsCases,
    ::testing::Values(
        PageCase{"custom_swapped", 0, 1, {300, 200}, {10, 10}, {10, 10}, "", 0, {200, 300}},
        PageCase{"unknown_id_is_custom", 9, 1, {100, 120}, {0, 0}, {0, 0}, "", 0, {100, 120}},
        PageCase{"letter_from_database", 1, 1, {1, 1}, {10, 10}, {10, 10}, "", 1, {215, 279}},
        PageCase{"legal_from_database", 2, 1, {0, 0}, {10, 10}, {10, 10}, "", 2, {215, 355}},
        PageCase{"a4_ignores_given_size", 3, 1, {5000, 5000}, {15, 15}, {15, 15}, "", 3, {210, 297}},
        PageCase{"a0_from_database", 117, 2, {0, 0}, {0, 0}, {0, 0}, "", 117, {841, 1188}},
        PageCase{"a4_margins_fill_width", 3, 1, {0, 0}, {105, 10}, {105, 10}, kNoArea, 0, {}},
        PageCase{"same_margins_landscape", 3, 2, {0, 0}, {105, 10}, {105, 10}, "", 3, {210, 297}},
        PageCase{"landscape_height_is_short_side", 3, 2, {0, 0}, {10, 105}, {10, 105}, kNoArea, 0, {}},
        PageCase{"margin_minus_one", 3, 1, {0, 0}, {15, -1}, {15, 15}, kNegative, 0, {}},
        PageCase{"size_before_margins", 0, 1, {0, 100}, {-1, 0}, {0, 0}, kSize, 0, {}},
        PageCase{"too_large", 0, 1, {3277, 100}, {0, 0}, {0, 0}, kSize, 0, {}},
        PageCase{"largest", 0, 1, {3276, 3276}, {0, 0}, {0, 0}, "", 0, {3276, 3276}},
        PageCase{"orientation_first", 3, 3, {0, 0}, {-5, 0}, {0, 0}, kOrientation, 0, {}},
        PageCase{"orientation_zero", 0, 0, {-1, -1}, {0, 0}, {0, 0}, kOrientation, 0, {}}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.label); });

// Without the database the Part's own table gives the sizes.
TEST(PageSettings, FallbackTableWhenTheDatabaseIsAbsent) {
  // The global paper database is swapped out and put back right after the two calls, so later
  // tests run with it. The fallback table gives 216 x 279 for Letter and 841 x 1189 for A0, one
  // millimetre more than the database cases above.
  wxPrintPaperDatabase* database = wxThePrintPaperDatabase;
  wxThePrintPaperDatabase = nullptr;
  Quorvel report("r");
  wxString error;
  const bool letter = report.ValidatePageSettings(1, 1, wxSize(), wxPoint(), wxPoint(), &error);
  const wxSize letterSize = report.GetPaperSizeMm();
  const bool a0 = report.ValidatePageSettings(117, 1, wxSize(), wxPoint(), wxPoint(), &error);
  const wxSize a0Size = report.GetPaperSizeMm();
  wxThePrintPaperDatabase = database;
  EXPECT_TRUE(letter);
  EXPECT_EQ(letterSize, wxSize(216, 279));
  EXPECT_TRUE(a0);
  EXPECT_EQ(a0Size, wxSize(841, 1189));
}

// A null error pointer works both for a refusal (orientation 5) and for acceptance (id 14, which
// stores 148 x 210).
TEST(PageSettings, NullErrorIsAllowed) {
  Quorvel report("r");
  EXPECT_FALSE(report.ValidatePageSettings(3, 5, wxSize(), wxPoint(), wxPoint(), nullptr));
  EXPECT_TRUE(report.ValidatePageSettings(14, 1, wxSize(), wxPoint(5, 5), wxPoint(5, 5), nullptr));
  EXPECT_EQ(report.GetPaperSizeMm(), wxSize(148, 210));
}

// Custom id 0 becomes wxPAPER_NONE, and the 250 x 100 request, stored as 100 x 250, is passed on
// as the paper size. Orientation 2 maps to wxLANDSCAPE. With no base, the data prints to the
// printer with one copy.
TEST(PageSettings, MakePrintDataWithoutABase) {
  Quorvel report("r");
  ASSERT_TRUE(report.ValidatePageSettings(0, 2, wxSize(250, 100), wxPoint(1, 2), wxPoint(3, 4), nullptr));
  const std::unique_ptr<wxPrintData> data = report.MakePrintData(nullptr);
  EXPECT_EQ(data->GetPrintMode(), wxPRINT_MODE_PRINTER);
  EXPECT_EQ(data->GetNoCopies(), 1);
  EXPECT_EQ(data->GetOrientation(), wxLANDSCAPE);
  EXPECT_EQ(data->GetPaperId(), wxPAPER_NONE);
  EXPECT_EQ(data->GetPaperSize(), wxSize(100, 250));
}

// Every printer-side setting of the base carries over. The base's landscape orientation and A3
// paper are replaced by the report's defaults: portrait, and id 3 as wxPAPER_A4 at 210 x 297.
TEST(PageSettings, MakePrintDataKeepsThePrinterSideOfTheBase) {
  wxPrintData base;
  base.SetNoCopies(3);
  base.SetCollate(true);
  base.SetOrientationReversed(true);
  base.SetPrinterName("office");
  base.SetColour(false);
  base.SetDuplex(wxDUPLEX_VERTICAL);
  base.SetQuality(wxPRINT_QUALITY_DRAFT);
  base.SetBin(wxPRINTBIN_MANUAL);
  base.SetMedia(7);
  base.SetPrintMode(wxPRINT_MODE_FILE);
  base.SetFilename("/tmp/out.ps");
  base.SetOrientation(wxLANDSCAPE);
  base.SetPaperId(wxPAPER_A3);
  Quorvel report("r");
  const std::unique_ptr<wxPrintData> data = report.MakePrintData(&base);
  EXPECT_EQ(data->GetNoCopies(), 3);
  EXPECT_TRUE(data->GetCollate());
  EXPECT_TRUE(data->IsOrientationReversed());
  EXPECT_EQ(data->GetPrinterName(), "office");
  EXPECT_FALSE(data->GetColour());
  EXPECT_EQ(data->GetDuplex(), wxDUPLEX_VERTICAL);
  EXPECT_EQ(data->GetQuality(), wxPRINT_QUALITY_DRAFT);
  EXPECT_EQ(data->GetBin(), wxPRINTBIN_MANUAL);
  EXPECT_EQ(data->GetMedia(), 7);
  EXPECT_EQ(data->GetPrintMode(), wxPRINT_MODE_FILE);
  EXPECT_EQ(data->GetFilename(), "/tmp/out.ps");
  // The page itself is the report's.
  EXPECT_EQ(data->GetOrientation(), wxPORTRAIT);
  EXPECT_EQ(data->GetPaperId(), wxPAPER_A4);
  EXPECT_EQ(data->GetPaperSize(), wxSize(210, 297));
}

// Report id 14 goes out as wxPAPER_A5 together with the orientation and all four margins.
// ApplyPageSetup maps them back, taking the size from the paper table.
TEST(PageSettings, PageSetupDataRoundTripsThroughApplyPageSetup) {
  Quorvel source("source");
  ASSERT_TRUE(source.ValidatePageSettings(14, 2, wxSize(), wxPoint(7, 8), wxPoint(9, 11), nullptr));
  const std::unique_ptr<wxPageSetupDialogData> data = source.MakePageSetupData(nullptr);
  EXPECT_EQ(data->GetPrintData().GetPaperId(), wxPAPER_A5);
  EXPECT_EQ(data->GetPrintData().GetOrientation(), wxLANDSCAPE);
  EXPECT_EQ(data->GetMarginTopLeft(), wxPoint(7, 8));
  EXPECT_EQ(data->GetMarginBottomRight(), wxPoint(9, 11));

  Quorvel target("target");
  wxString error;
  ASSERT_TRUE(target.ApplyPageSetup(*data, &error)) << error;
  EXPECT_EQ(target.GetPaperId(), 14);
  EXPECT_EQ(target.GetOrientation(), 2);
  EXPECT_EQ(target.GetPaperSizeMm(), wxSize(148, 210));
  EXPECT_EQ(target.GetMarginTopLeft(), wxPoint(7, 8));
  EXPECT_EQ(target.GetMarginBottomRight(), wxPoint(9, 11));
}

// wxPAPER_NONE comes back as custom id 0, with the print data's 120 x 90 stored as 90 x 120. The
// second call asks for 50 + 50 mm of side margins on a 90 mm width, so it is refused and the 1 mm
// margins stay.
TEST(PageSettings, ApplyPageSetupFallsBackToThePrintDataSizeAndReportsErrors) {
  wxPrintData print;
  print.SetPaperId(wxPAPER_NONE);
  print.SetPaperSize(wxSize(120, 90));
  print.SetOrientation(wxPORTRAIT);
  wxPageSetupDialogData data(print);
  data.GetPrintData().SetPaperSize(wxSize(120, 90));
  data.SetMarginTopLeft(wxPoint(1, 1));
  data.SetMarginBottomRight(wxPoint(1, 1));
  Quorvel report("r");
  wxString error;
  ASSERT_TRUE(report.ApplyPageSetup(data, &error)) << error;
  EXPECT_EQ(report.GetPaperId(), 0);
  EXPECT_EQ(report.GetPaperSizeMm(), wxSize(90, 120));

  data.SetMarginTopLeft(wxPoint(50, 0));
  data.SetMarginBottomRight(wxPoint(50, 0));
  EXPECT_FALSE(report.ApplyPageSetup(data, &error));
  EXPECT_EQ(error, "Page margins leave no printable area.");
  EXPECT_EQ(report.GetMarginTopLeft(), wxPoint(1, 1));
}

}  // namespace
