/*
 * Checks row search and column captions on a report filled by hand. ReportWithCells gives one data
 * column from table orders and one variable column. It pushes each row's given values in order and
 * keeps rowCount in step, so a row given one value has nothing pushed into its second cell.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/quorvel.h"

namespace {

std::unique_ptr<Quorvel> ReportWithCells(const std::vector<std::vector<wxString>>& cells) {
  auto report = std::make_unique<Quorvel>("find");
  report->columnNames = {"id", "{@x}"};
  report->columnTables = {"orders", "variable"};
  report->columnKinds = {PreparedColumnKind::DataColumn, PreparedColumnKind::Variable};
  report->dataColumnCount = 1;
  report->rows = NewPreparedRowArray(cells.size());
  report->rowCapacity = static_cast<std::int32_t>(cells.size());
  for (size_t r = 0; r < cells.size(); ++r) {
    report->rows[r] = NewPreparedRow(2);
    for (size_t c = 0; c < cells[r].size(); ++c) report->rows[r][c].push_back(cells[r][c]);
    report->rowCount = static_cast<std::int32_t>(r + 1);
  }
  return report;
}

TEST(FindRow, MatchesIgnoringCaseFromTheStartRow) {
  auto report = ReportWithCells({{"1", "plain"}, {"2", "xabcx"}, {"3"}, {"4", wxString::FromUTF8("żółw ABC")}});
  EXPECT_EQ(report->FindRow("ABC", 0), 1);
  // A negative start searches from row 0; a start past the last row, an empty text or a text found
  // nowhere gives -1.
  EXPECT_EQ(report->FindRow("ABC", -5), 1);
  EXPECT_EQ(report->FindRow("abc", 2), 3);
  EXPECT_EQ(report->FindRow(wxString::FromUTF8("ŻÓŁW"), 0), 3);
  EXPECT_EQ(report->FindRow("ABC", 4), -1);
  EXPECT_EQ(report->FindRow("", 0), -1);
  EXPECT_EQ(report->FindRow("missing", 0), -1);
}

TEST(FindRow, NoRows) {
  Quorvel report("empty");
  EXPECT_EQ(report.FindRow("a", 0), -1);
}

TEST(ColumnCaption, DataColumnsCarryTheirTable) {
  auto report = ReportWithCells({{"1", "a"}});
  // A data column's caption is table.name and a variable's is its name alone; an index out of
  // range gives an empty text.
  EXPECT_EQ(report->GetColumnCaption(0), "orders.id");
  EXPECT_EQ(report->GetColumnCaption(1), "{@x}");
  EXPECT_EQ(report->GetColumnCaption(2), "");
  EXPECT_EQ(report->GetColumnCaption(-1), "");
}

}  // namespace
