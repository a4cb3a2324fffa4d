#pragma once
// Shared by the generation run tests: the prepared table as plain texts, and
// the sample orders report that the SQLite and the server tests both run.

#include <string>
#include <vector>

#include <wx/string.h>

#include "model/quorvel.h"
#include "model/report_tables.h"

namespace generationtest {

inline std::vector<std::vector<std::string>> PreparedTable(const Quorvel& report) {
  std::vector<std::vector<std::string>> table;
  for (std::int32_t r = 0; r < report.rowCount; ++r) {
    std::vector<std::string> row;
    for (std::size_t c = 0; c < report.columnNames.size(); ++c) {
      row.push_back(PreparedCellText(report.rows[r][c]).utf8_string());
    }
    table.push_back(row);
  }
  return table;
}

inline std::vector<std::string> Utf8(const std::vector<wxString>& texts) {
  std::vector<std::string> out;
  for (const wxString& text : texts) out.push_back(text.utf8_string());
  return out;
}

// Rows 1 to 6, one statement each; the parameter filter "qty>=" 2 drops row 1.
inline std::vector<std::string> OrdersInserts(const std::string& table) {
  const char* rows[] = {"(1, 'North', 'Gdańsk', 10.5, 1)", "(2, 'North', 'Gdańsk', 4.5, 3)",
                        "(3, 'North', 'Sopot', 5.25, 2)",  "(4, 'South', 'Kraków', 7.25, 4)",
                        "(5, 'South', 'Kraków', 2.75, 2)", "(6, 'South', 'Zakopane', 1, 5)"};
  std::vector<std::string> statements;
  for (const char* row : rows) statements.push_back("INSERT INTO " + table + " VALUES " + row);
  return statements;
}

// Two parameters (one a filter), two variables (one using a summary), SUM
// and COUNT at report scope, SUM by region and COUNT by city.
inline void AddOrdersDefinition(Quorvel& report, const std::string& table = "orders") {
  report.sql = wxString::FromUTF8("SELECT region, city, amount, qty FROM " + table + " ORDER BY id");
  report.parameters->Add("minQty", "1", "qty>=");
  report.parameters->SetCurrentValue(0, "2");
  report.parameters->Add("label", wxString::FromUTF8("Raport łączny"), "");
  report.variables->Add("double", "return {$data.qty} * 2");
  report.variables->Add("withTotal", "return {#total} + 1");
  report.summaries->Add("total", "data.amount", kSummarySum, kSummaryScopeReport, "");
  report.summaries->Add("count", "", kSummaryCount, kSummaryScopeReport, "");
  report.summaries->Add("regionSum", "data.amount", kSummarySum, kSummaryScopeGroup, "region");
  report.summaries->Add("cityCount", "", kSummaryCount, kSummaryScopeGroup, "city");
  ReportGroup region;
  region.id = "region";
  region.name = "Region";
  region.expression = "{$data.region}";
  report.groups->AddGroup(region);
  ReportGroup city;
  city.id = "city";
  city.name = "City";
  city.expression = "{$data.city}";
  report.groups->AddGroup(city);
}

inline const std::vector<std::string> kOrdersColumnNames = {
    "region",    "city",  "amount",      "qty",         "{@double}",  "{@withTotal}",
    "{#total}",  "{#count}", "{#regionSum}", "{#cityCount}", "{?minQty}", "{?label}"};

// The calculated cells of the five rows, after the four data cells.
inline const std::vector<std::vector<std::string>> kOrdersCalculated = {
    {"6", "5.5", "4.50", "1", "9.75", "1", "2", "Raport łączny"},
    {"4", "10.75", "9.75", "2", "9.75", "1", "2", "Raport łączny"},
    {"8", "18", "17.00", "3", "11.00", "2", "2", "Raport łączny"},
    {"4", "20.75", "19.75", "4", "10.00", "2", "2", "Raport łączny"},
    {"10", "21.75", "20.75", "5", "11.00", "1", "2", "Raport łączny"},
};

inline const std::vector<std::vector<std::string>> kOrdersGroupKeys = {
    {"North", "Gdańsk"}, {"North", "Sopot"}, {"South", "Kraków"}, {"South", "Kraków"}, {"South", "Zakopane"}};

}  // namespace generationtest
