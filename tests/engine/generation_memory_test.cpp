// Regenerating a report again and again in one process must not make the
// process grow: each generation's memory is given back or reused.

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "model/prepared_row_arena.h"
#include "model/quorvel.h"
#include "model/report_tables.h"
#include "support/report_fixture.h"
#include "support/resident_memory.h"

namespace {

using testsupport::StatusKb;

constexpr int kRows = 60000;

class GenerationMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Long texts (kept beside the cells), short ones, REAL columns and a
    // formula whose result is longer than a cell holds inline.
    const std::string script =
        "CREATE TABLE t (id INTEGER PRIMARY KEY, grp TEXT, x REAL, note TEXT);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(kRows) +
        ") INSERT INTO t SELECT i, 'G' || (i / 500), i / 3.0, 'Zażółć gęślą jaźń, note ' || i FROM n;";
    std::string message;
    const std::string file = folder.File("memory.db");
    ASSERT_TRUE(CreateSqliteDatabase(file, script, &message)) << message;
    report.SetConnectionString(SqliteConnectionString(file));
    report.sql = "SELECT id, grp, x, note FROM t ORDER BY id";
    report.variables->Add("label", "return {$data.note} .. ' / ' .. {$data.grp}");
    report.summaries->Add("total", "data.x", kSummarySum, kSummaryScopeReport, "");
    ReportGroup group;
    group.id = "grp";
    group.name = "Group";
    group.expression = "{$data.grp}";
    report.groups->AddGroup(group);
  }

  void Regenerate() {
    report.InvalidateData();
    wxString error;
    ASSERT_TRUE(report.RunGeneration(&error)) << error.utf8_string();
    ASSERT_EQ(report.rowCount, kRows);
  }

  TempFolder folder;
  Quorvel report{"memory"};
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

TEST_F(GenerationMemoryTest, ManyRegenerationsDoNotGrowThePeak) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine, so the resident size grows";
  Regenerate();
  const std::string firstRow = report.rows[0][3].Text().utf8_string() + "|" + report.rows[0][4].Text().utf8_string();
  const std::string lastRow =
      report.rows[kRows - 1][3].Text().utf8_string() + "|" + report.rows[kRows - 1][4].Text().utf8_string();
  EXPECT_EQ(firstRow, "Zażółć gęślą jaźń, note 1|Zażółć gęślą jaźń, note 1 / G0");
  Regenerate();  // the second run settles what stays reused
  const long peakAfterTwo = StatusKb("VmHWM");
  const long residentAfterTwo = StatusKb("VmRSS");
  ASSERT_GT(peakAfterTwo, 0);

  for (int run = 0; run < 25; ++run) Regenerate();
  const long peakAfterMany = StatusKb("VmHWM");
  const long residentAfterMany = StatusKb("VmRSS");
  // One generation here holds about 15 MB; a leak of even a tenth of it per
  // run would pass these bounds several times over.
  EXPECT_LT(peakAfterMany, peakAfterTwo + 12 * 1024) << "peak kB after 2 runs " << peakAfterTwo << ", after 27 "
                                                     << peakAfterMany;
  EXPECT_LT(residentAfterMany, residentAfterTwo + 12 * 1024)
      << "resident kB after 2 runs " << residentAfterTwo << ", after 27 " << residentAfterMany;
  // The data are the same every time.
  EXPECT_EQ(report.rows[0][3].Text().utf8_string() + "|" + report.rows[0][4].Text().utf8_string(), firstRow);
  EXPECT_EQ(report.rows[kRows - 1][3].Text().utf8_string() + "|" + report.rows[kRows - 1][4].Text().utf8_string(),
            lastRow);
}

TEST_F(GenerationMemoryTest, ClosingTheReportLeavesAtMostTheKeptBlocks) {
  Regenerate();
  report.ClearPreparedData();
  EXPECT_GT(PreparedRowArena::KeptBytes(), 0u);
  const long before = StatusKb("VmRSS");
  PreparedRowArena::ReleaseKeptBlocks();
  EXPECT_EQ(PreparedRowArena::KeptBytes(), 0u);
  EXPECT_LT(StatusKb("VmRSS"), before);
}

// A variable whose formula holds a text of 20 MB: the formula, as the report
// holds it, takes 80 MiB (four bytes a character). A generation keeps it in
// its data cache key twice (the formula and the formula in force), in the
// column's expression and in the compiled formula, and holds the cells (of at
// most 64 MiB here) and the formula state (at most 128 MiB, twice its
// limit) besides. It once made copies of the formula at every step and
// peaked past a gigabyte; it still fails the same way.
TEST(GenerationMemory, AFormulaOfMegabytesCostsASmallMultipleOfItsText) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine, so the resident size grows";
  TempFolder folder;
  const std::string file = folder.File("literal.db");
  std::string message;
  ASSERT_TRUE(CreateSqliteDatabase(file, "CREATE TABLE t (id INTEGER); INSERT INTO t VALUES (1), (2), (3);", &message))
      << message;
  Quorvel report("literal");
  report.SetConnectionString(SqliteConnectionString(file));
  report.sql = "SELECT id FROM t";
  report.generation.maxDataMiB = 64;
  constexpr size_t kLiteral = 20u << 20;
  report.variables->Add("big", wxString::FromUTF8("return '" + std::string(kLiteral, 'y') + "'"));
  const testsupport::MemoryGrowth growth = testsupport::MeasureMemoryGrowth([&] {
    wxString error;
    report.RunGeneration(&error);
  });
  const double formulaMiB = 4.0 * kLiteral / (1 << 20);
  EXPECT_GT(growth.peakMiB, 0);
  EXPECT_LT(growth.peakMiB, 4 * formulaMiB + 64 + 128 + 32) << "MiB at the peak";
  wxString error;
  EXPECT_FALSE(report.RunGeneration(&error));
  EXPECT_EQ(error.utf8_string(), "Report data memory limit exceeded (64 MiB).");
}

}  // namespace
