// The data exports of reports generated from real SQLite files: each export
// runs the generation first, binds subreports to their parent, and leaves an
// existing file alone when anything fails.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <fstream>
#include <sstream>
#include <string>

#include "model/quorvel.h"
#include "model/report_tables.h"
#include "support/report_fixture.h"

namespace {

// The order notes hold what the exports must escape or keep: the ; separator, double quotes, a CR
// LF line break, only spaces, letters outside ASCII, a control character with a tab and a
// backslash, and a NULL. Order 5 belongs to customer 8 and the rest to 7. The lines give customer
// 7 two items, customer 8 one and customer 9 none.
const char* const kScript =
    "CREATE TABLE orders(id INTEGER PRIMARY KEY, note TEXT, customer_id INTEGER);"
    "INSERT INTO orders VALUES (1, 'a;b', 7), (2, 'say \"hi\"', 7), (3, 'line1' || char(13, 10) || 'line2', 7),"
    " (4, '   ', 7), (5, 'Zażółć € 😀 a/b', 8), (6, char(1) || 'x' || char(9) || 'y\\z', 7), (7, NULL, 7);"
    "CREATE TABLE lines(id INTEGER PRIMARY KEY, customer_id INTEGER, item TEXT);"
    "INSERT INTO lines VALUES (1, 7, 'pen'), (2, 8, 'ink'), (3, 7, 'pad');";

// Binary mode keeps CR LF and every other byte as written, so the comparisons see the exact file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Binary output with truncation, so before an export runs the file holds exactly these bytes.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Written by hand: the orders with a variable, a running count and the
// parameter, in the column order of the generation.
const char* const kOrdersJson = R"json({
  "format": "QuorvelsData",
  "version": 1,
  "report": {
    "name": "Orders",
    "serverType": "SQLite",
    "rowCount": 7,
    "columnCount": 5,
    "parameters": [
      {
        "name": "customer",
        "value": "7",
        "filter": ""
      }
    ],
    "columns": [
      {
        "index": 0,
        "key": "orders.id",
        "table": "orders",
        "name": "id",
        "kind": "data",
        "expression": ""
      },
      {
        "index": 1,
        "key": "orders.note",
        "table": "orders",
        "name": "note",
        "kind": "data",
        "expression": ""
      },
      {
        "index": 2,
        "key": "{@total}",
        "table": "variable",
        "name": "{@total}",
        "kind": "variable",
        "expression": "return {$orders.id} * 10"
      },
      {
        "index": 3,
        "key": "{#cnt}",
        "table": "summary",
        "name": "{#cnt}",
        "kind": "summary",
        "expression": ""
      },
      {
        "index": 4,
        "key": "{?customer}",
        "table": "parameter",
        "name": "{?customer}",
        "kind": "parameter",
        "expression": "7"
      }
    ],
    "rows": [
      [
        "1",
        "a;b",
        "10",
        "1",
        "7"
      ],
      [
        "2",
        "say \"hi\"",
        "20",
        "2",
        "7"
      ],
      [
        "3",
        "line1\r\nline2",
        "30",
        "3",
        "7"
      ],
      [
        "4",
        "   ",
        "40",
        "4",
        "7"
      ],
      [
        "5",
        "Zażółć € 😀 a/b",
        "50",
        "5",
        "7"
      ],
      [
        "6",
        "\u0001x\ty\\z",
        "60",
        "6",
        "7"
      ],
      [
        "7",
        "",
        "70",
        "7",
        "7"
      ]
    ],
    "subreports": []
  }
})json";

// The header is the column keys, with ; between fields and CR LF after every row. Only cells
// holding ;, a double quote or a line break are quoted, with inner quotes doubled. The spaces-only
// cell and the cell with the tab and backslash stay bare, and the NULL note is empty.
const std::string kOrdersCsv = std::string("\xEF\xBB\xBF") +
                               "orders.id;orders.note;{@total};{#cnt};{?customer}\r\n"
                               "1;\"a;b\";10;1;7\r\n"
                               "2;\"say \"\"hi\"\"\";20;2;7\r\n"
                               "3;\"line1\r\nline2\";30;3;7\r\n"
                               "4;   ;40;4;7\r\n"
                               "5;Zażółć € 😀 a/b;50;5;7\r\n"
                               "6;\x01" "x\ty\\z;60;6;7\r\n"
                               "7;;70;7;7\r\n";

class DataExportGenerationTest : public testing::Test {
 protected:
  // The parameter has no filter, so all seven orders are read. The report-scope count summary
  // numbers the rows 1 to 7, and the variable gives id * 10.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(CreateSqliteDatabase(database, kScript, &error)) << error;
    report.SetConnectionString(SqliteConnectionString(database));
    report.sql = "SELECT id AS \"orders.id\", note AS \"orders.note\" FROM orders ORDER BY id";
    report.parameters->Add("customer", "7", "");
    report.variables->Add("total", "return {$orders.id} * 10");
    report.summaries->Add("cnt", "", kSummaryCount, kSummaryScopeReport, "");
  }

  // The subreport's rows depend on the bound parameter through its filter.
  Quorvel* AddLines(const wxString& sql) {
    // The subreport is added to the parent's subReports and also returned, so a test can read it
    // back after the exports.
    auto* lines = new Quorvel("Lines");
    lines->isSubreport = true;
    lines->SetConnectionString(SqliteConnectionString(database));
    lines->sql = sql;
    lines->parameters->Add("customer", "{??customer}", "customer_id");
    report.subReports.push_back(lines);
    return lines;
  }

  // Declared before database, which is initialized from folder.File, because members are
  // initialized in declaration order.
  TempFolder folder;
  std::string database = folder.File("orders.db");
  Quorvel report{"Orders"};
};

TEST_F(DataExportGenerationTest, BothExportsMatchTheHandWrittenFiles) {
  const std::string json = folder.File("orders.json");
  const std::string csv = folder.File("orders.csv");
  wxString error;
  // The export runs the generation itself, so no Generate call comes before it.
  ASSERT_TRUE(report.ExportDataJson(wxString::FromUTF8(json), &error)) << error;
  EXPECT_EQ(ReadFile(json), kOrdersJson);
  // Saved after the first export, so the check below can show that the CSV export reused that
  // data.
  const std::uint64_t revision = report.dataRevision;
  ASSERT_TRUE(report.ExportDataCsv(wxString::FromUTF8(csv), &error)) << error;
  EXPECT_EQ(ReadFile(csv), kOrdersCsv);
  // The second export was served from the data cache.
  EXPECT_EQ(report.dataRevision, revision);

  wxString text;
  // Building the text without a file gives the same document that the JSON export wrote.
  ASSERT_TRUE(report.BuildDataJson(&text, &error)) << error;
  EXPECT_EQ(text, wxString::FromUTF8(kOrdersJson));
}

TEST_F(DataExportGenerationTest, ReportWithoutRows) {
  report.sql = "SELECT id AS \"orders.id\" FROM orders WHERE id < 0";
  // Removing the variable, summary and parameter leaves the single data column, so the parameter
  // list is empty and columnCount is 1.
  report.variables->Remove(0);
  report.summaries->Remove(0);
  report.parameters->Remove(0);
  wxString text, error;
  ASSERT_TRUE(report.BuildDataJson(&text, &error)) << error;
  EXPECT_EQ(text, R"json({
  "format": "QuorvelsData",
  "version": 1,
  "report": {
    "name": "Orders",
    "serverType": "SQLite",
    "rowCount": 0,
    "columnCount": 1,
    "parameters": [],
    "columns": [
      {
        "index": 0,
        "key": "orders.id",
        "table": "orders",
        "name": "id",
        "kind": "data",
        "expression": ""
      }
    ],
    "rows": [],
    "subreports": []
  }
})json");
  const std::string csv = folder.File("empty.csv");
  ASSERT_TRUE(report.ExportDataCsv(wxString::FromUTF8(csv), &error)) << error;
  // With no rows, the CSV holds only the leading bytes and the header line.
  EXPECT_EQ(ReadFile(csv), "\xEF\xBB\xBForders.id\r\n");
}

TEST_F(DataExportGenerationTest, SubreportQueriesWithTheParentsValue) {
  Quorvel* lines = AddLines("SELECT id AS \"lines.id\", item AS \"lines.item\" FROM lines ORDER BY id");
  struct Case {
    const char* customer;
    std::vector<std::string> items;
  };
  // Customer 7 has the lines pen and pad, 8 has ink and 9 has none, which also checks an empty
  // rows array.
  const Case cases[] = {{"7", {"pen", "pad"}}, {"8", {"ink"}}, {"9", {}}};
  for (const Case& c : cases) {
    // Only the parent's current value changes between the cases, while the subreport keeps its
    // reference text.
    report.parameters->SetCurrentValue(0, c.customer);
    wxString text, error;
    ASSERT_TRUE(report.BuildDataJson(&text, &error)) << error;
    const std::string utf8 = text.utf8_string();
    rapidjson::Document doc;
    // The document is parsed so that only the subreport's fields are checked, whatever the rest
    // holds.
    doc.Parse(utf8.c_str());
    ASSERT_FALSE(doc.HasParseError());
    const rapidjson::Value& sub = doc["report"]["subreports"];
    ASSERT_EQ(sub.Size(), 1u);
    EXPECT_EQ(sub[0]["name"].GetString(), std::string("Lines"));
    EXPECT_EQ(sub[0]["parameters"][0]["value"].GetString(), std::string(c.customer));
    const rapidjson::Value& rows = sub[0]["rows"];
    ASSERT_EQ(rows.Size(), c.items.size()) << c.customer;
    // Column 1 is lines.item, which comes after lines.id.
    for (rapidjson::SizeType r = 0; r < rows.Size(); ++r) EXPECT_EQ(rows[r][1].GetString(), c.items[r]);
    // The subreport's column of its parameter shows the bound value too.
    EXPECT_EQ(sub[0]["columns"][2]["expression"].GetString(), std::string(c.customer));
  }
  // After all three builds, the subreport's own stored value is still the reference, so binding
  // does not overwrite the model.
  EXPECT_EQ(lines->parameters->GetValue(0), "{??customer}");
}

TEST_F(DataExportGenerationTest, SubreportLayoutInTheDocument) {
  // Without lines.id, the parameter column moves to index 1 and the subreport has two columns.
  AddLines("SELECT item AS \"lines.item\" FROM lines ORDER BY id");
  wxString text, error;
  ASSERT_TRUE(report.BuildDataJson(&text, &error)) << error;
  // The expected text closes the subreport list, then the report, then the document, so EndsWith
  // also pins subreports as the last member.
  const wxString expected = R"json(    "subreports": [
      {
        "name": "Lines",
        "serverType": "SQLite",
        "rowCount": 2,
        "columnCount": 2,
        "parameters": [
          {
            "name": "customer",
            "value": "7",
            "filter": "customer_id"
          }
        ],
        "columns": [
          {
            "index": 0,
            "key": "lines.item",
            "table": "lines",
            "name": "item",
            "kind": "data",
            "expression": ""
          },
          {
            "index": 1,
            "key": "{?customer}",
            "table": "parameter",
            "name": "{?customer}",
            "kind": "parameter",
            "expression": "7"
          }
        ],
        "rows": [
          [
            "pen",
            "7"
          ],
          [
            "pad",
            "7"
          ]
        ],
        "subreports": []
      }
    ]
  }
})json";
  EXPECT_TRUE(text.EndsWith(expected)) << text;
}

// A generation failure, of the report or of a subreport, fails the export
// with the Part's message and leaves the previous file as it was.
TEST_F(DataExportGenerationTest, FailedGenerationKeepsTheOldFile) {
  struct Case {
    bool failSubreport;
    bool json;
    const char* expected;
  };
  // In the JSON export, a failing subreport and a failing main query both put their report's name
  // before the message. The CSV case gives the message alone.
  const Case cases[] = {
      {true, true, "Lines: Report query returned no tabular result set."},
      {false, true, "Orders: Report query returned no tabular result set."},
      {false, false, "Report query returned no tabular result set."},
  };
  // An UPDATE returns no result set, so using it as a query makes that generation stop with the
  // message above.
  const wxString noRows = "UPDATE orders SET note = note WHERE id < 0";
  for (const Case& c : cases) {
    // Each case builds its own report outside the fixture, where exactly one of the two queries is
    // the UPDATE.
    Quorvel broken("Orders");
    broken.SetConnectionString(SqliteConnectionString(database));
    broken.sql = c.failSubreport ? wxString("SELECT id FROM orders") : noRows;
    auto* lines = new Quorvel("Lines");
    lines->SetConnectionString(SqliteConnectionString(database));
    lines->sql = c.failSubreport ? noRows : wxString("SELECT id FROM lines");
    broken.subReports.push_back(lines);

    const std::string path = folder.File(c.json ? "out.json" : "out.csv");
    // The file is seeded with known text, so the last assertion can tell that it was left
    // untouched.
    WriteFile(path, "previous export");
    wxString error;
    const bool ok = c.json ? broken.ExportDataJson(wxString::FromUTF8(path), &error)
                           : broken.ExportDataCsv(wxString::FromUTF8(path), &error);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, c.expected);
    EXPECT_EQ(ReadFile(path), "previous export");
  }
}

// Cells are exported as the engine's texts whatever the column types, and
// variables whose result does not depend on quoting keep their values: this
// file was written by the build that typed every column TEXT.
TEST(DataExportTypedColumns, CsvBytesDoNotDependOnColumnTypes) {
  TempFolder folder;
  const std::string database = folder.File("items.db");
  std::string scriptError;
  // The columns cover INTEGER, REAL and TEXT, an untyped note, DECIMAL and BLOB, plus computed
  // values, NULLs and an empty blob.
  ASSERT_TRUE(CreateSqliteDatabase(database,
                                   "CREATE TABLE items(id INTEGER PRIMARY KEY, qty INTEGER, price REAL, code TEXT,"
                                   " note, size DECIMAL(8,2), picture BLOB);"
                                   "INSERT INTO items VALUES (1, 40, 2.5, '007', NULL, 1.5, x'4142'),"
                                   " (2, 60, 10.25, '120', 'x;y', 2, NULL), (3, -75, 0.1, '9', 5, NULL, x'')",
                                   &scriptError))
      << scriptError;
  Quorvel report("Items");
  report.SetConnectionString(SqliteConnectionString(database));
  report.sql =
      "SELECT id AS \"items.id\", qty AS \"items.qty\", price AS \"items.price\", code AS \"items.code\","
      " note AS \"items.note\", size AS \"items.size\", picture AS \"items.picture\","
      " qty * price AS \"items.total\", CASE WHEN id > 1 THEN qty + 1 END AS \"items.late\","
      " 1e300 * 10 AS \"items.huge\" FROM items ORDER BY id";
  // tenfold gives 400, 600 and -750, label keeps 007, and half of the totals 100, 615 and -7.5
  // gives 50, 307.5 and -3.75.
  report.variables->Add("tenfold", "return {$items.qty} * 10");
  report.variables->Add("label", "return {$items.code} .. '!'");
  report.variables->Add("half", "return {$items.total} / 2");
  const std::string csv = folder.File("items.csv");
  wxString error;
  ASSERT_TRUE(report.ExportDataCsv(wxString::FromUTF8(csv), &error)) << error;
  // In row 3, qty -75 gives total -75 * 0.1 = -7.5 and late -75 + 1 = -74. The NULL and empty
  // values are empty cells, and only x;y is quoted.
  EXPECT_EQ(ReadFile(csv), std::string("\xEF\xBB\xBF") +
                               "items.id;items.qty;items.price;items.code;items.note;items.size;items.picture;"
                               "items.total;items.late;items.huge;{@tenfold};{@label};{@half}\r\n"
                               "1;40;2.5;007;;1.5;AB;100.0;;1.0e+301;400;007!;50\r\n"
                               "2;60;10.25;120;\"x;y\";2;;615.0;61;1.0e+301;600;120!;307.5\r\n"
                               "3;-75;0.1;9;5;;;-7.5;-74;1.0e+301;-750;9!;-3.75\r\n");
}

TEST_F(DataExportGenerationTest, EmptyPathsAreRefusedBeforeTheGeneration) {
  wxString error;
  // Each empty path is refused with its own message.
  EXPECT_FALSE(report.ExportDataJson("", &error));
  EXPECT_EQ(error, "Report data JSON file path is empty.");
  EXPECT_FALSE(report.ExportDataCsv("", &error));
  EXPECT_EQ(error, "Report data CSV file path is empty.");
  // dataValid is still 0, which shows that neither call ran the generation.
  EXPECT_EQ(report.dataValid, 0);
}

}  // namespace
