// A new report made the way a new user makes one: columns dragged from the
// explorer's database tree onto Details, a variable whose formula comes from
// the formula catalogue, a chart of the dragged columns, then a generation
// through the progress dialog and the pages as printing draws them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/dcmemory.h>

#include "app/explorer_tree.h"
#include "frame_inspector_fixture.h"
#include "app/quorvels_frame.h"
#include "app/report_generation.h"
#include "canvas/canvas.h"
#include "canvas/design_page.h"
#include "canvas/report_drop_target.h"
#include "inspector/formula_catalogue.h"
#include "model/drag_shape.h"
#include "model/layout_types.h"
#include "model/prepared_columns.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "modal_script.h"
#include "shown_frame_fixture.h"
#include "tree_items.h"
#include "support/report_fixture.h"

namespace {

using apptest::ChildNamed;

class NewReportRoad : public apptest::FrameInspectorTest {
 protected:
  // A sales table as the example's, queried without aliases: its columns
  // reach the report with the table "data". moreRows: statements run after
  // the three rows are in.
  Quorvel* NewSalesReport(const std::string& moreRows = std::string()) {
    const std::string file = folder_.File("sales.db");
    std::string error;
    EXPECT_TRUE(CreateSqliteDatabase(file,
                                     "CREATE TABLE sales (region TEXT, product TEXT, qty INTEGER, amount REAL);"
                                     "INSERT INTO sales VALUES ('East', 'Pen', 3, 10), ('West', 'Ink', 1, 2.5),"
                                     " ('North', 'Pad', 2, 4);" +
                                         moreRows,
                                     &error))
        << error;
    frame_->NewReport();
    Quorvel* report = frame_->GetCurrentDesignPage()->canvas->report;
    report->SetConnectionString(SqliteConnectionString(file));
    report->sql = "SELECT region, product, qty, amount FROM sales";
    frame_->FillTree(report);
    return report;
  }

  // Drops the column of the database tree at a point of the Details band.
  void DropColumn(Quorvel* report, const wxString& table, const wxString& column, int x) {
    DropTreeItem(report, {"Database", table, column}, x);
  }

  // Drops the explorer item at the end of the path (below the root) at a
  // point of the Details band.
  void DropTreeItem(Quorvel* report, const std::vector<wxString>& path, int x) {
    wxTreeCtrl& tree = *frame_->GetExplorerTree();
    wxTreeItemId item = tree.GetRootItem();
    for (const wxString& text : path) {
      tree.Expand(item);
      item = ChildNamed(tree, item, text);
      ASSERT_TRUE(item.IsOk()) << text;
    }
    MyCanvas* canvas = frame_->GetCurrentDesignPage()->canvas;
    const QuorvelSection* details = nullptr;
    for (const QuorvelSection* section : report->sections)
      if (section->kind == SectionKind::Details) details = section;
    ASSERT_NE(details, nullptr);
    canvas->LayoutSections();  // as the drop does before it looks
    int y = 0;
    while (y < 5000 && canvas->SectionAtPoint(canvas->DeviceToLogical(wxPoint(x, y))) != details) ++y;
    ASSERT_LT(y, 5000) << "no point of the window lies in Details";
    ReportDropTarget target(canvas);
    ASSERT_TRUE(target.OnDropText(x, y + 2, ExplorerDragText(tree, item)));
  }

  // The text each element prints on each Details row, as printing draws it.
  std::map<wxString, std::vector<wxString>> PrintedDetails(Quorvel* report) {
    std::map<wxString, std::vector<wxString>> printed;
    std::int32_t pages = 0, footer = 0, header = 0;
    EXPECT_GE(report->PreparePrinting(1000, &pages, &footer, &header, false), 0) << report->lastError;
    wxBitmap bitmap(1, 1, 24);
    wxMemoryDC dc(bitmap);
    for (std::int32_t page = 0; page < pages; ++page) {
      for (const LayoutBand& band : report->layoutPages.at(page).bands) {
        if (band.section->kind != SectionKind::Details) continue;
        PreparedSubreport recording;
        report->RenderBand(dc, band, band.y + band.height, page + 1, pages, &recording, 0, band.y);
        for (const RecordedDrawItem& item : recording.items) printed[item.element->name].push_back(item.text);
      }
    }
    return printed;
  }
};

TEST_F(NewReportRoad, DraggedColumnsAndACatalogueFormulaPrintOnEveryRow) {
  Quorvel* report = NewSalesReport();
  DropColumn(report, "sales", "region", 20);
  DropColumn(report, "sales", "amount", 240);

  // The catalogue offers the dropped field as the editor would insert it.
  wxString amount;
  const std::vector<FormulaSymbolCategory> catalogue = ReportFormulaCategories(report);
  for (const FormulaSymbol& symbol : catalogue[0].symbols)
    if (symbol.label == "sales.amount") amount = symbol.insertText;
  ASSERT_EQ(amount, "{$sales.amount}");
  report->variables->Add("vat", "return " + amount + " * 2");

  GenerationDialogsAtOnce dialogsAtOnce;
  ModalScript script;
  ASSERT_TRUE(EnsureReportDataPrepared(report, frame_, true)) << report->lastError;
  EXPECT_EQ(script.generationDialogs, 1);
  const auto printed = PrintedDetails(report);
  ASSERT_EQ(printed.count("sales.region"), 1u);
  ASSERT_EQ(printed.count("sales.amount"), 1u);
  EXPECT_EQ(printed.at("sales.region"), (std::vector<wxString>{"East", "West", "North"}));
  EXPECT_EQ(printed.at("sales.amount"), (std::vector<wxString>{"10.0", "2.5", "4.0"}));
  const std::int32_t vat = FindPreparedColumn("{@vat}", report->columnTables, report->columnNames,
                                              report->columnKinds);
  ASSERT_GE(vat, 0);
  std::vector<wxString> vats;
  for (std::int32_t r = 0; r < report->rowCount; ++r) vats.push_back(report->rows[r][vat].Text());
  EXPECT_EQ(vats, (std::vector<wxString>{"20", "5", "8"}));
  EXPECT_TRUE(messages_.empty());
}

TEST_F(NewReportRoad, AChartOfDroppedColumnsSumsTheirRows) {
  Quorvel* report = NewSalesReport("INSERT INTO sales VALUES ('East', 'Ink', 2, 3);");
  DropColumn(report, "sales", "region", 20);
  DropColumn(report, "sales", "amount", 240);
  DropTreeItem(report, {"Standards", "Chart"}, 460);
  DragShape* chart = nullptr;
  for (DragShape* shape : Canvas()->CollectAllShapes())
    if (shape->kind == ShapeKind::Chart) chart = shape;
  ASSERT_NE(chart, nullptr);

  // The category as the dropped field is named, the series value as the
  // formula catalogue offers the other.
  wxString amount;
  const std::vector<FormulaSymbolCategory> catalogue = ReportFormulaCategories(report);
  for (const FormulaSymbol& symbol : catalogue[0].symbols)
    if (symbol.label == "sales.amount") amount = symbol.insertText;
  ASSERT_EQ(amount, "{$sales.amount}");
  Click(chart);
  ASSERT_EQ(Inspector()->GetCurrentElement(), chart);
  ASSERT_NE(Shape("sales.region"), nullptr);
  EXPECT_TRUE(Change("Category expression", wxVariant(Shape("sales.region")->name)));
  EXPECT_TRUE(Change("Series 1 value", wxVariant(amount)));
  ASSERT_EQ(chart->chart.categoryExpression, "sales.region");
  ASSERT_EQ(chart->chart.series.at(0).valueExpression, "{$sales.amount}");

  ModalScript script;
  ASSERT_TRUE(EnsureReportDataPrepared(report, frame_, true)) << report->lastError;
  ASSERT_EQ(report->columnTables.at(0), "data");
  const auto data = report->FindPreparedChartData(chart, 0);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->message.utf8_string(), "");
  std::vector<std::pair<std::string, std::vector<double>>> sums;
  for (const auto& category : data->categories) sums.emplace_back(category.label.utf8_string(), category.values);
  EXPECT_EQ(sums, (std::vector<std::pair<std::string, std::vector<double>>>{
                      {"East", {13}}, {"West", {2.5}}, {"North", {4}}}));
  EXPECT_TRUE(messages_.empty());
}

TEST_F(NewReportRoad, AFormulaNamingNoColumnSaysWhichReference) {
  Quorvel* report = NewSalesReport();
  report->variables->Add("cost", "return {$sales.cost} * 2");
  ModalScript script;
  ASSERT_TRUE(EnsureReportDataPrepared(report, frame_, true)) << report->lastError;
  const std::int32_t cost = FindPreparedColumn("{@cost}", report->columnTables, report->columnNames,
                                               report->columnKinds);
  ASSERT_GE(cost, 0);
  ASSERT_EQ(report->rowCount, 3);
  EXPECT_EQ(report->rows[0][cost].Text(), "No column of the report data matches {$sales.cost}.");
}

}  // namespace
