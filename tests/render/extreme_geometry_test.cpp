// Report files whose elements and sections sit at the ends of the 32-bit
// range, as the reader accepts them: each is read from its file, generated
// from a real SQLite file and laid out. Measuring adds positions and heights
// in 64 bits, so the bands get the heights worked out here by hand (or the
// overflow message), never a wrapped sum; the sanitizer run checks that no
// sum overflows on the way.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "support/case_names.h"
#include "support/report_fixture.h"

namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kA4Height = 1068;
constexpr const char* kOverflow = "Report section height overflows while measuring a shape.";

std::string JsonText(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    if (c == '\n') {
      quoted += "\\n";
      continue;
    }
    quoted += c;
  }
  return quoted + "\"";
}

// A report of one Details section holding one element, reading two rows
// whose note has two lines.
class ExtremeGeometry : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(CreateSqliteDatabase(database_,
                                     "CREATE TABLE t(id INTEGER, note TEXT);"
                                     "INSERT INTO t VALUES (1, 'one\ntwo'), (2, 'three\nfour');",
                                     &error))
        << error;
  }

  // The file's text: the sections given, in order, as JSON objects.
  std::string ReportFile(const std::vector<std::string>& sections) const {
    std::string json = "{\"fmt\":\"Quorvels\",\"n\":\"extreme\",\"cs\":" +
                       JsonText(SqliteConnectionString(database_).utf8_string()) +
                       ",\"sql\":\"SELECT id AS \\\"t.id\\\", note AS \\\"t.note\\\" FROM t ORDER BY id\",\"s\":[";
    for (size_t i = 0; i < sections.size(); ++i) json += (i ? "," : "") + sections[i];
    return json + "]}";
  }

  // Reads the file, generates and lays it out; false with the layout's
  // error when the layout fails.
  bool Layout(const std::string& json, Quorvel& report) {
    const std::string path = folder_.File("extreme.json");
    std::ofstream(path, std::ios::binary) << json;
    EXPECT_EQ(report.LoadFromFile(wxString::FromUTF8(path), wxString()), 0);
    wxString error;
    EXPECT_TRUE(report.RunGeneration(&error)) << error;
    EXPECT_EQ(report.rowCount, 2);
    report.BindShapesToColumns();
    return report.BuildLayout(nullptr, kA4Height, false, nullptr, nullptr, nullptr);
  }

  static std::vector<std::int32_t> BandHeights(const Quorvel& report, std::int32_t kind) {
    std::vector<std::int32_t> heights;
    for (const LayoutPage& page : report.layoutPages)
      for (const LayoutBand& band : page.bands)
        if (band.section && band.section->kind == kind) heights.push_back(band.height);
    return heights;
  }

  TempFolder folder_;
  std::string database_ = folder_.File("extreme.db");
};

std::string Section(const char* name, std::int32_t kind, std::int64_t height, const std::string& shapes = "") {
  return "{\"n\":\"" + std::string(name) + "\",\"t\":" + std::to_string(kind) + ",\"h\":" + std::to_string(height) +
         ",\"sh\":[" + shapes + "]}";
}

struct GeometryCase {
  const char* what;
  std::int32_t sectionHeight;
  const char* kind;  // Frame, Label (text "a\nb\nc") or DataField (bound to t.note)
  std::int32_t y;
  std::int32_t height;
  bool grow;
  std::int32_t expected;  // each Details band; 0: no band
  const char* error;      // the layout fails with it instead
};

// Without a measuring context a line is (12 x 1016 + 719) / 720 = 17 units;
// a growing text is its lines times that, plus 4.
const GeometryCase kCases[] = {
    {"negative y and height", 40, "Frame", -2000000000, -2000000000, false, 40, nullptr},
    {"lowest y and height", 40, "Frame", kMin, kMin, false, 40, nullptr},
    {"highest y and lowest height", 40, "Frame", kMax, kMin, false, 40, nullptr},
    {"lowest y and highest height", 40, "Frame", kMin, kMax, false, 40, nullptr},
    {"bottom at the largest height", 40, "Frame", kMax - 10, 10, false, kMax, nullptr},
    {"bottom past the largest height", 40, "Frame", kMax - 5, 10, false, 0, kOverflow},
    {"halves past the largest height", 40, "Frame", 1100000000, 1100000000, false, 0, kOverflow},
    {"element far below an empty section", 0, "Frame", 2000000000, 100000000, false, 2100000000, nullptr},
    {"lowest section height", kMin, "Frame", 0, 0, false, 0, nullptr},
    {"largest section height, element far above", kMax, "Frame", -2000000000, -2000000000, false, kMax, nullptr},
    {"growing label of lowest y and height", 40, "Label", kMin, kMin, true, 40, nullptr},
    {"growing label of negative height below the section", 40, "Label", 100, -2000000000, true, 100 + 55, nullptr},
    {"growing label grown past the largest height", 40, "Label", kMax - 40, 1, true, 0, kOverflow},
    {"growing field of negative y and height", 40, "DataField", -2000000000, -2000000000, true, 40, nullptr},
    {"growing field grown to the largest height", 40, "DataField", kMax - 38, 1, true, kMax, nullptr},
};

class ExtremeElement : public ExtremeGeometry, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(ExtremeElement, MeasuresInRangeOrSaysItOverflows) {
  const GeometryCase& c = GetParam();
  std::string shape = "{\"k\":\"" + std::string(c.kind) + "\",\"n\":\"e\",\"x\":0,\"y\":" + std::to_string(c.y) +
                      ",\"w\":200,\"h\":" + std::to_string(c.height) + ",\"cg\":" + (c.grow ? "true" : "false");
  if (std::string(c.kind) == "Label") shape += ",\"v\":\"a\\nb\\nc\"";
  if (std::string(c.kind) == "DataField") shape += ",\"v\":\"{$t.note}\",\"t\":\"t\",\"tf\":\"note\"";
  shape += "}";
  Quorvel report("extreme");
  const bool built = Layout(ReportFile({Section("Details", SectionKind::Details, c.sectionHeight, shape)}), report);
  if (c.error) {
    EXPECT_FALSE(built);
    EXPECT_EQ(report.layoutError, c.error);
    return;
  }
  ASSERT_TRUE(built) << report.layoutError;
  const std::vector<std::int32_t> expected =
      c.expected > 0 ? std::vector<std::int32_t>{c.expected, c.expected} : std::vector<std::int32_t>{};
  EXPECT_EQ(BandHeights(report, SectionKind::Details), expected);
}

INSTANTIATE_TEST_SUITE_P(Files, ExtremeElement, ::testing::ValuesIn(kCases), testsupport::NameFromWhat());

// Every kind of section at the largest and lowest heights at once: the
// bands of a page and of the report are summed without wrapping.
TEST_F(ExtremeGeometry, SectionsOfExtremeHeightsGetAPageEach) {
  const std::string far = "{\"k\":\"Frame\",\"n\":\"f\",\"x\":0,\"y\":-2000000000,\"w\":10,\"h\":-2000000000}";
  Quorvel report("extreme");
  ASSERT_TRUE(Layout(ReportFile({Section("RH", SectionKind::ReportHeader, kMax, far),
                                 Section("PH", SectionKind::PageHeader, kMin, far),
                                 Section("D", SectionKind::Details, kMax, far),
                                 Section("D2", SectionKind::Details, kMax),
                                 Section("RF", SectionKind::ReportFooter, kMax, far),
                                 Section("PF", SectionKind::PageFooter, kMin)}),
                     report))
      << report.layoutError;
  EXPECT_EQ(BandHeights(report, SectionKind::ReportHeader), std::vector<std::int32_t>{kMax});
  EXPECT_EQ(BandHeights(report, SectionKind::Details), (std::vector<std::int32_t>{kMax, kMax, kMax, kMax}));
  EXPECT_EQ(BandHeights(report, SectionKind::ReportFooter), std::vector<std::int32_t>{kMax});
  EXPECT_TRUE(BandHeights(report, SectionKind::PageHeader).empty());
  // Each band is taller than a page, so each gets a page of its own.
  ASSERT_EQ(report.layoutPages.size(), 6u);
  for (const LayoutPage& page : report.layoutPages) {
    ASSERT_EQ(page.bands.size(), 1u);
    EXPECT_EQ(page.bands[0].y, 0);
  }
}

}  // namespace
