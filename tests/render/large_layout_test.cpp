// Layouts large enough to keep their pages' bands in an arena, and section
// heights that change from row to row, which must never be measured once
// for all rows.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_tables.h"

namespace {

constexpr std::int32_t kA4Height = 1068;

void AddSection(Quorvel& report, const char* name, std::int32_t kind, std::int32_t height, const char* group = "") {
  auto* section = new QuorvelSection(name, height, 0, kind, true, 0, *wxWHITE, "", "");
  section->groupId = group;
  report.sections.push_back(section);
}

// rows rows, ids 1.., one group whose key changes every rowsPerRun rows;
// cells[r] when given replaces the id text of row r.
std::unique_ptr<Quorvel> GroupedReport(std::int32_t rows, std::int32_t rowsPerRun,
                                       const std::vector<std::string>& cells = {}, bool breakAfter = false) {
  auto report = std::make_unique<Quorvel>("large");
  AddSection(*report, "RH", SectionKind::ReportHeader, 100);
  AddSection(*report, "PH", SectionKind::PageHeader, 40);
  AddSection(*report, "GH", SectionKind::GroupHeader, 30, "g");
  AddSection(*report, "D", SectionKind::Details, 20);
  AddSection(*report, "GF", SectionKind::GroupFooter, 30, "g");
  AddSection(*report, "RF", SectionKind::ReportFooter, 60);
  AddSection(*report, "PF", SectionKind::PageFooter, 28);
  ReportGroup group;
  group.id = "g";
  group.name = "g";
  group.expression = "{$t.g}";
  group.repeatHeader = true;
  group.orphanRows = 3;
  group.pageBreakAfter = breakAfter;
  report->groups->AddGroup(group);
  report->columnNames = {"id"};
  report->columnTables = {"t"};
  report->columnTypes = {"INTEGER"};
  report->columnKinds = {PreparedColumnKind::DataColumn};
  report->columnExpressions = {""};
  report->dataColumnCount = 1;
  report->rows = NewPreparedRowArray(static_cast<size_t>(rows));
  report->rowCapacity = rows;
  report->groupKeys.Assign(static_cast<size_t>(rows), 1);
  for (std::int32_t r = 0; r < rows; ++r) {
    report->rows[r] = NewPreparedRow(1);
    const std::string text = r < static_cast<std::int32_t>(cells.size()) ? cells[static_cast<size_t>(r)]
                                                                          : std::to_string(r + 1);
    report->rows[r][0].push_back(wxString::FromUTF8(text));
    report->groupKeys.SetKeyUtf8(static_cast<size_t>(r), 0, "k" + std::to_string(r / rowsPerRun));
  }
  report->rowCount = rows;
  report->dataValid = 1;
  return report;
}

std::string Describe(const LayoutBand& band) {
  return band.section->name.utf8_string() + ":" + std::to_string(band.row) + "@" + std::to_string(band.y) + "+" +
         std::to_string(band.height) + "/" + std::to_string(band.group) + (band.startsGroup ? "s" : "") +
         (band.endsGroup ? "e" : "") + (band.repeatedHeader ? "*" : "");
}

std::vector<std::string> Describe(const std::vector<LayoutPage>& pages, size_t count) {
  std::vector<std::string> out;
  for (size_t p = 0; p < count && p < pages.size(); ++p) {
    std::string text = std::to_string(pages[p].firstRow) + ".." + std::to_string(pages[p].lastRow) + " c" +
                       std::to_string(pages[p].contentHeight) + " f" + std::to_string(pages[p].footerHeight) + ":";
    for (const LayoutBand& band : pages[p].bands) text += " " + Describe(band);
    out.push_back(text);
  }
  return out;
}

struct LargeCase {
  const char* name;
  std::int32_t rowsPerRun;
  bool breakAfter;
};

class LargeLayout : public ::testing::TestWithParam<LargeCase> {};

// 60,000 rows take about 2 MB of bands, laid out in the arena; the first
// 2,000 rows alone take 64 KB, laid out on the heap. Pagination only moves
// forward, so the pages before the small report's last run are the same.
// A page per row is many more pages than the heights suggest, so most of
// them go past the room left below the band list.
TEST_P(LargeLayout, PagesInTheArenaMatchTheSameRowsOnTheHeap) {
  auto large = GroupedReport(60000, GetParam().rowsPerRun, {}, GetParam().breakAfter);
  auto small = GroupedReport(2000, GetParam().rowsPerRun, {}, GetParam().breakAfter);
  ASSERT_TRUE(large->BuildLayout(nullptr, kA4Height, false, nullptr, nullptr, nullptr));
  ASSERT_TRUE(small->BuildLayout(nullptr, kA4Height, false, nullptr, nullptr, nullptr));
  size_t same = 0;
  while (same < small->layoutPages.size() && small->layoutPages[same].lastRow < 1900) ++same;
  ASSERT_GT(same, 30u);
  EXPECT_EQ(Describe(large->layoutPages, same), Describe(small->layoutPages, same));
  EXPECT_EQ(std::vector<std::int32_t>(large->groupPageNumbers.begin(), large->groupPageNumbers.begin() + 40),
            std::vector<std::int32_t>(small->groupPageNumbers.begin(), small->groupPageNumbers.begin() + 40));

  // Every row once, in order, and each page's bands stacked without gaps
  // down to its page footer.
  std::int32_t next = 0;
  for (size_t p = 0; p < large->layoutPages.size(); ++p) {
    const LayoutPage& page = large->layoutPages[p];
    std::int32_t y = 0;
    for (const LayoutBand& band : page.bands) {
      if (band.section->kind == SectionKind::PageFooter) {
        EXPECT_EQ(band.y, kA4Height - page.footerHeight);
        continue;
      }
      ASSERT_EQ(band.y, y) << "page " << p;
      y += band.height;
      if (band.section->kind == SectionKind::Details) {
        ASSERT_EQ(band.row, next++);
      }
    }
    EXPECT_EQ(page.contentHeight, y);
    EXPECT_EQ(large->pageFirstRows[p], page.firstRow >= 0 ? page.firstRow : large->rowCount);
  }
  EXPECT_EQ(next, 60000);
}

INSTANTIATE_TEST_SUITE_P(Runs, LargeLayout,
                         ::testing::Values(LargeCase{"RunsOf70", 70, false}, LargeCase{"PagePerRow", 1, true}),
                         [](const ::testing::TestParamInfo<LargeCase>& info) { return std::string(info.param.name); });

TEST(LargeLayoutCopies, CopiedAndMovedPagesOutliveTheLayout) {
  auto report = GroupedReport(60000, 70);
  ASSERT_TRUE(report->BuildLayout(nullptr, kA4Height, false, nullptr, nullptr, nullptr));
  const std::vector<std::string> expected = Describe(report->layoutPages, report->layoutPages.size());
  std::vector<LayoutPage> copied = report->layoutPages;
  std::vector<LayoutPage> moved = std::move(report->layoutPages);
  report->InvalidateLayout();
  EXPECT_EQ(Describe(copied, copied.size()), expected);
  moved.push_back(moved.front());  // growing the page list moves the pages
  moved.pop_back();
  moved[0].bands.push_back(moved[0].bands.front());  // a page grows on the heap
  moved[0].bands.pop_back();
  EXPECT_EQ(Describe(moved, moved.size()), expected);
  // Built again, the report's new pages are the same as the old ones.
  ASSERT_TRUE(report->BuildLayout(nullptr, kA4Height, false, nullptr, nullptr, nullptr));
  moved.clear();
  EXPECT_EQ(Describe(report->layoutPages, report->layoutPages.size()), expected);
}

// A condition hides every even id; a growing data field takes a line per
// line of its cell (without a measuring context a line is 8 pt, 12 units
// high). Neither height may be taken from one row for all.
TEST(RowDependentHeights, ConditionsAndGrowingFieldsAreMeasuredPerRow) {
  auto hidden = GroupedReport(6, 100);
  hidden->sections[3]->hideWhen = "{$t.id} % 2 == 0";
  ASSERT_TRUE(hidden->BuildLayout(nullptr, kA4Height, false, nullptr, nullptr, nullptr));
  std::vector<std::int32_t> rows;
  for (const LayoutBand& band : hidden->layoutPages.at(0).bands)
    if (band.section->kind == SectionKind::Details) rows.push_back(band.row);
  EXPECT_EQ(rows, (std::vector<std::int32_t>{0, 2, 4}));

  auto growing = GroupedReport(4, 100, {"a", "a\nb\nc", "a", "a\nb\nc\nd\ne\nf"});
  QuorvelSection* details = growing->sections[3];
  auto* field = new DragShape(ShapeKind::DataField, "id", "", details);
  field->table = "t";
  field->tableField = "id";
  field->y = 0;
  field->height = 10;
  field->canGrow = true;
  field->font = wxFont(wxFontInfo(8));
  details->shapes.push_back(field);
  growing->shapeColumns[field] = 0;
  ASSERT_TRUE(growing->BuildLayout(nullptr, kA4Height, false, nullptr, nullptr, nullptr));
  std::vector<std::int32_t> heights;
  for (const LayoutBand& band : growing->layoutPages.at(0).bands)
    if (band.section->kind == SectionKind::Details) heights.push_back(band.height);
  ASSERT_EQ(heights.size(), 4u);
  EXPECT_EQ(heights[0], heights[2]);
  EXPECT_GT(heights[1], heights[0]);
  EXPECT_GT(heights[3], heights[1]);
}

}  // namespace
