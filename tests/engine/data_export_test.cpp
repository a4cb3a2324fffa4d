// The data exports on reports whose prepared data the tests fill by hand;
// the generation is a stand-in that fills (or fails) them.
#include "engine/data_export.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/data_export_output.h"
#include "engine/data_json_writer.h"
#include "model/quorvel.h"
#include "model/report_tables.h"
#include "platform/process_start.h"
#include "platform/replacing_file.h"
#include "support/child_process.h"
#include "support/report_fixture.h"

namespace {

using Cells = std::vector<wxString>;

// Converts a UTF-8 literal into a wxString, so test text with non-ASCII characters gets the same
// code points whatever the local encoding is.
wxString U8(const char* text) { return wxString::FromUTF8(text); }

// One column as Fill takes it. The expected document below labels kind 4 as "data", 5 as
// "variable", 6 as "parameter" and 7 as "summary"; only kind 4 gets the type "TEXT" and counts as
// a data column.
struct Column {
  const char* table;
  const char* name;
  std::int32_t kind;
  const char* expression;
};

// Replaces the report's prepared data; an empty text leaves the cell without
// text, as a NULL is stored.
void Fill(Quorvel& report, const std::vector<Column>& columns, const std::vector<Cells>& rows) {
  // The column vectors below are only appended to, so every call starts from the cleared report; a
  // report filled again, as on a repeated export, does not keep the columns of the last fill.
  report.ClearPreparedData();
  // Counts kind-4 columns only: for kOrderColumns this ends at 2, while the exported "columnCount"
  // is 5, one per column of any kind.
  report.dataColumnCount = 0;
  for (const Column& c : columns) {
    report.columnTables.push_back(U8(c.table));
    report.columnNames.push_back(U8(c.name));
    report.columnTypes.push_back(c.kind == 4 ? "TEXT" : "string");
    report.columnKinds.push_back(c.kind);
    report.columnExpressions.push_back(U8(c.expression));
    if (c.kind == 4) ++report.dataColumnCount;
  }
  // The array holds one slot per row, and rowCount advances as rows are stored. A cell list
  // shorter than the columns leaves the remaining cells without text.
  report.rows = NewPreparedRowArray(rows.size());
  for (const Cells& cells : rows) {
    PreparedRow row = NewPreparedRow(columns.size());
    for (size_t i = 0; i < cells.size(); ++i)
      if (!cells[i].empty()) row[i].push_back(cells[i]);
    report.rows[report.rowCount++] = row;
  }
  // Capacity equals the count because the array was sized to exactly the given rows.
  report.rowCapacity = report.rowCount;
  // Marks the data as prepared, after every row is in place.
  report.dataValid = 1;
}

// Two data columns and one each of the other kinds. The export keys data columns as "table.name"
// and other columns by name alone, and the CSV header line uses these keys.
const std::vector<Column> kOrderColumns = {
    {"orders", "id", 4, ""},
    {"orders", "note", 4, ""},
    {"variable", "{@total}", 5, "return {$orders.id} * 10"},
    {"parameter", "{?customer}", 6, "7"},
    {"summary", "{#cnt}", 7, "orders.id"},
};

// One cell per case the formats must carry: the delimiter, quotes, line
// breaks, spaces only, non-ASCII (one character above U+FFFF), "/" and
// control characters, and a cell without text.
std::vector<Cells> OrderRows() {
  // Ids run 1 to 6, and "{@total}" is id * 10, except in row 3, whose empty cell is stored without
  // text and must come out as "" in JSON and as nothing between two delimiters in CSV.
  return {
      {"1", "a;b", "10", "7", "1"},
      {"2", "say \"hi\"", "20", "7", "2"},
      {"3", "line1\r\nline2", "", "7", "3"},
      {"4", "   ", "40", "7", "4"},
      {"5", U8("Zażółć € \xF0\x9F\x98\x80 a/b"), "50", "7", "5"},
      {"6", wxString("\x01") + "x\ty\\z", "60", "7", "6"},
  };
}

// The connection string is what the export turns into "serverType": "SQLite"; a report without
// one, like "Empty" below, gets "". The parameter's value and filter appear as the single entry of
// "parameters".
void MakeOrders(Quorvel& report) {
  report.connectionString = "Data Source=/tmp/orders.db;Version=3";
  report.parameters->Add("customer", "7", "orders.customer_id");
  report.variables->Add("total", "return {$orders.id} * 10");
  report.summaries->Add("cnt", "orders.id", kSummaryCount, kSummaryScopeReport, "");
}

// Stand-in generation: fills each report from a table of prepared data by
// name, or fails with the message given for that name.
struct FakeGeneration {
  // Prepared columns and rows by report name; a report whose name is missing here is left exactly
  // as it was.
  std::map<wxString, std::pair<std::vector<Column>, std::vector<Cells>>> data;
  // Checked before data, so a name listed in both fails.
  std::map<wxString, wxString> failures;
  // Names in call order, so tests can see that a parent is generated before its subreports.
  std::vector<wxString> calls;
  // Called after the data of a report are filled, to derive cells from its
  // current parameter values.
  std::function<void(Quorvel&)> after;

  // The closure captures this, so the FakeGeneration must outlive every call; as a fixture member
  // it lives for the whole test.
  ReportGeneration Callable() {
    return [this](Quorvel& report, wxString* error) {
      calls.push_back(report.name);
      auto failure = failures.find(report.name);
      if (failure != failures.end()) {
        // The message is written only when the caller passed a place for it; the result is false
        // either way.
        if (error) *error = failure->second;
        return false;
      }
      auto found = data.find(report.name);
      if (found != data.end()) Fill(report, found->second.first, found->second.second);
      // Runs for every report that did not fail, including a report with no entry in data.
      if (after) after(report);
      return true;
    };
  }
};

// EXPECT rather than ASSERT, so a failed build still returns its bytes (which may be empty), and
// the message is printed with the failure.
std::string Bytes(Quorvel& report, const ReportGeneration& generate, wxString* error = nullptr) {
  std::string bytes;
  wxString message;
  EXPECT_TRUE(BuildDataJsonBytes(report, generate, &bytes, &message)) << message;
  if (error) *error = message;
  return bytes;
}

// A missing file reads as an empty string, so a comparison fails instead of throwing.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Captures only standard output. If popen fails the result is empty, so the caller's comparison
// fails.
std::string RunCommand(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  ::pclose(pipe);
  return output;
}

// Takes the buffer's byte length instead of looking for a terminating zero, so every byte of the
// text is kept.
std::string Utf8(const wxString& text) {
  const wxScopedCharBuffer bytes = text.utf8_str();
  return std::string(bytes.data(), bytes.length());
}

// Written by hand: two spaces per level, one member or element a line.
const char* const kOrdersJson = R"json({
  "format": "QuorvelsData",
  "version": 1,
  "report": {
    "name": "Orders",
    "serverType": "SQLite",
    "rowCount": 6,
    "columnCount": 5,
    "parameters": [
      {
        "name": "customer",
        "value": "7",
        "filter": "orders.customer_id"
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
        "key": "{?customer}",
        "table": "parameter",
        "name": "{?customer}",
        "kind": "parameter",
        "expression": "7"
      },
      {
        "index": 4,
        "key": "{#cnt}",
        "table": "summary",
        "name": "{#cnt}",
        "kind": "summary",
        "expression": "orders.id"
      }
    ],
    "rows": [
      [
        "1",
        "a;b",
        "10",
        "7",
        "1"
      ],
      [
        "2",
        "say \"hi\"",
        "20",
        "7",
        "2"
      ],
      [
        "3",
        "line1\r\nline2",
        "",
        "7",
        "3"
      ],
      [
        "4",
        "   ",
        "40",
        "7",
        "4"
      ],
      [
        "5",
        "Zażółć € 😀 a/b",
        "50",
        "7",
        "5"
      ],
      [
        "6",
        "\u0001x\ty\\z",
        "60",
        "7",
        "6"
      ]
    ],
    "subreports": []
  }
})json";

// Byte order mark, then ";" between fields and CRLF after every line, the last one included. Only
// cells holding the delimiter, a quote or a line break are quoted, with inner quotes doubled. The
// spaces of row 4 and the tab, backslash and control character of row 6 stay bare, and row 3's
// empty cell is nothing between two delimiters.
const std::string kOrdersCsv = std::string("\xEF\xBB\xBF") +
                               "orders.id;orders.note;{@total};{?customer};{#cnt}\r\n"
                               "1;\"a;b\";10;7;1\r\n"
                               "2;\"say \"\"hi\"\"\";20;7;2\r\n"
                               "3;\"line1\r\nline2\";;7;3\r\n"
                               "4;   ;40;7;4\r\n"
                               "5;Zażółć € 😀 a/b;50;7;5\r\n"
                               "6;\x01" "x\ty\\z;60;7;6\r\n";

// Each test gets a fresh "Orders" report, its prepared data and an empty temporary folder.
class DataExportTest : public testing::Test {
 protected:
  void SetUp() override {
    MakeOrders(report);
    generation.data["Orders"] = {kOrderColumns, OrderRows()};
  }
  // The name is the key that FakeGeneration looks up in data and failures.
  Quorvel report{"Orders"};
  FakeGeneration generation;
  TempFolder folder;
};

// Byte-for-byte comparison, so indentation, member order and every escape are checked together.
TEST_F(DataExportTest, JsonMatchesTheHandWrittenDocument) {
  EXPECT_EQ(Bytes(report, generation.Callable()), kOrdersJson);
}

// The file equals the in-memory document exactly, so unlike the CSV it starts with "{" and has no
// byte order mark.
TEST_F(DataExportTest, JsonFileHoldsTheSameBytesWithoutByteOrderMark) {
  const std::string path = folder.File("orders.json");
  wxString error;
  ASSERT_TRUE(ExportDataJsonFile(report, path, generation.Callable(), &error)) << error;
  EXPECT_EQ(ReadFile(path), kOrdersJson);
  EXPECT_TRUE(error.empty());
}

TEST_F(DataExportTest, CsvMatchesTheHandWrittenFile) {
  const std::string path = folder.File("orders.csv");
  wxString error;
  ASSERT_TRUE(ExportDataCsvFile(report, path, generation.Callable(), &error)) << error;
  EXPECT_EQ(ReadFile(path), kOrdersCsv);
}

// Parsing back proves that the escapes decode to the original cells, byte for byte, as UTF-8.
TEST_F(DataExportTest, JsonReadsBackWithEveryCellIntact) {
  const std::string bytes = Bytes(report, generation.Callable());
  rapidjson::Document doc;
  doc.Parse(bytes.data(), bytes.size());
  ASSERT_FALSE(doc.HasParseError());
  const rapidjson::Value& rows = doc["report"]["rows"];
  const std::vector<Cells> expected = OrderRows();
  ASSERT_EQ(rows.Size(), expected.size());
  for (rapidjson::SizeType r = 0; r < rows.Size(); ++r) {
    ASSERT_EQ(rows[r].Size(), 5u);
    for (rapidjson::SizeType c = 0; c < 5; ++c)
      EXPECT_EQ(std::string(rows[r][c].GetString(), rows[r][c].GetStringLength()), Utf8(expected[r][c]))
          << "row " << r << " column " << c;
  }
  // A variable column is keyed by its name alone, without the "variable." prefix.
  EXPECT_EQ(doc["report"]["columns"][2]["key"].GetString(), std::string("{@total}"));
}

// Needs python3 on the PATH. The "utf-8-sig" encoding drops the byte order mark, and newline=''
// lets the reader keep the CRLF inside row 3's quoted cell.
TEST_F(DataExportTest, CsvReadsBackWithPythonsReader) {
  const std::string path = folder.File("orders.csv");
  ASSERT_TRUE(ExportDataCsvFile(report, path, generation.Callable(), nullptr));
  // The reader prints the rows as JSON (ASCII escapes only) for RapidJSON.
  const std::string script = folder.File("read.py");
  WriteFile(script,
            "import csv, json, sys\n"
            "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
            "    print(json.dumps(list(csv.reader(f, delimiter=';'))))\n");
  const std::string output = RunCommand("python3 '" + script + "' '" + path + "'");
  rapidjson::Document doc;
  doc.Parse(output.c_str());
  ASSERT_TRUE(doc.IsArray()) << output;
  // Seven rows: the header line plus the six data rows.
  ASSERT_EQ(doc.Size(), 7u);
  const char* const headers[] = {"orders.id", "orders.note", "{@total}", "{?customer}", "{#cnt}"};
  for (rapidjson::SizeType c = 0; c < 5; ++c) EXPECT_EQ(doc[0][c].GetString(), std::string(headers[c]));
  const std::vector<Cells> expected = OrderRows();
  for (rapidjson::SizeType r = 1; r < doc.Size(); ++r) {
    ASSERT_EQ(doc[r].Size(), 5u);
    for (rapidjson::SizeType c = 0; c < 5; ++c)
      EXPECT_EQ(std::string(doc[r][c].GetString(), doc[r][c].GetStringLength()), Utf8(expected[r - 1][c]))
          << "row " << r << " column " << c;
  }
}

// Needs the sqlite3 shell. The import creates table t and takes its column names from the header
// line, hence "orders.id". The notes are compared as hex, so spaces, CR, LF and control characters
// cannot be lost in the shell's list output.
TEST_F(DataExportTest, CsvImportsIntoSqlite) {
  const std::string path = folder.File("orders.csv");
  ASSERT_TRUE(ExportDataCsvFile(report, path, generation.Callable(), nullptr));
  const std::string output =
      RunCommand("sqlite3 :memory: '.mode csv' '.separator ;' '.import " + path +
                 " t' '.mode list' '.separator |' 'select \"orders.id\", hex(\"orders.note\") from t order by 1'");
  std::string expected;
  for (const Cells& row : OrderRows()) {
    std::string hex;
    // Upper-case hex of each UTF-8 byte, two digits a byte; for example "a;b" becomes "613B62".
    for (unsigned char c : Utf8(row[1])) {
      char two[3];
      std::snprintf(two, sizeof two, "%02X", c);
      hex += two;
    }
    expected += Utf8(row[0]) + "|" + hex + "\n";
  }
  EXPECT_EQ(output, expected);
}

// With no rows, JSON still has every member, with empty arrays for "parameters" and "rows"; the
// CSV holds only the byte order mark and the header line.
TEST_F(DataExportTest, EmptyReportWritesEmptyArraysAndTheHeaderLineOnly) {
  Quorvel empty("Empty");
  generation.data["Empty"] = {{{"orders", "id", 4, ""}}, {}};
  EXPECT_EQ(Bytes(empty, generation.Callable()), R"json({
  "format": "QuorvelsData",
  "version": 1,
  "report": {
    "name": "Empty",
    "serverType": "",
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
  const std::string path = folder.File("empty.csv");
  ASSERT_TRUE(ExportDataCsvFile(empty, path, generation.Callable(), nullptr));
  EXPECT_EQ(ReadFile(path), "\xEF\xBB\xBForders.id\r\n");
}

// The name "" has no entry in generation.data, so the report keeps no columns. The CSV then has an
// empty header line that still ends in CRLF.
TEST_F(DataExportTest, ReportWithoutColumnsWritesAnEmptyHeaderLine) {
  Quorvel bare("");
  const std::string path = folder.File("bare.csv");
  ASSERT_TRUE(ExportDataCsvFile(bare, path, generation.Callable(), nullptr));
  EXPECT_EQ(ReadFile(path), "\xEF\xBB\xBF\r\n");
  const std::string bytes = Bytes(bare, generation.Callable());
  // Looks for the tail of the document, where the empty arrays are written inline as [].
  EXPECT_NE(bytes.find("\"columns\": [],\n    \"rows\": [],\n    \"subreports\": []\n  }\n}"), std::string::npos)
      << bytes;
}

// A subreport "Lines" whose parameters are bound to the parent: one to a
// parameter, one to a variable, one that only looks like a binding.
class SubreportExportTest : public DataExportTest {
 protected:
  void SetUp() override {
    DataExportTest::SetUp();
    // Stored in report.subReports below, so lines stays valid for the test's whole life.
    lines = new Quorvel("Lines");
    lines->isSubreport = true;
    lines->parameters->Add("customer", "{??customer}", "lines.customer_id");
    lines->parameters->Add("formula", "{@@total}", "");
    lines->parameters->Add("text", "id={??customer}", "");
    report.subReports.push_back(lines);
    // The subreport's data show the values it was generated with.
    generation.after = [](Quorvel& r) {
      // The hook runs for every report; the parent's data must stay as set up.
      if (r.name != "Lines") return;
      Fill(r, {{"parameter", "{?customer}", 6, ""}, {"parameter", "{?formula}", 6, ""}, {"parameter", "{?text}", 6, ""}},
           {{r.parameters->GetCurrentValue(0), r.parameters->GetCurrentValue(1), r.parameters->GetCurrentValue(2)}});
      // Fill took empty expressions, so they are set afterwards to the same current values.
      for (int i = 0; i < 3; ++i) r.columnExpressions[i] = r.parameters->GetCurrentValue(i);
    };
  }
  Quorvel* lines = nullptr;  // owned by the report
};

// The parent's current customer value becomes 42. The subreport's "customer" takes that value, and
// "formula" takes the variable's expression text, not a computed number.
TEST_F(SubreportExportTest, SubreportIsNestedWithItsBoundParameters) {
  report.parameters->SetCurrentValue(0, "42");
  const std::string bytes = Bytes(report, generation.Callable());
  const std::string expected = R"json(    "subreports": [
      {
        "name": "Lines",
        "serverType": "",
        "rowCount": 1,
        "columnCount": 3,
        "parameters": [
          {
            "name": "customer",
            "value": "42",
            "filter": "lines.customer_id"
          },
          {
            "name": "formula",
            "value": "return {$orders.id} * 10",
            "filter": ""
          },
          {
            "name": "text",
            "value": "id={??customer}",
            "filter": ""
          }
        ],
        "columns": [
          {
            "index": 0,
            "key": "{?customer}",
            "table": "parameter",
            "name": "{?customer}",
            "kind": "parameter",
            "expression": "42"
          },
          {
            "index": 1,
            "key": "{?formula}",
            "table": "parameter",
            "name": "{?formula}",
            "kind": "parameter",
            "expression": "return {$orders.id} * 10"
          },
          {
            "index": 2,
            "key": "{?text}",
            "table": "parameter",
            "name": "{?text}",
            "kind": "parameter",
            "expression": "id={??customer}"
          }
        ],
        "rows": [
          [
            "42",
            "return {$orders.id} * 10",
            "id={??customer}"
          ]
        ],
        "subreports": []
      }
    ]
  }
})json";
  ASSERT_GE(bytes.size(), expected.size());
  // Only the tail is compared; the parent's part is checked by the tests above.
  EXPECT_EQ(bytes.substr(bytes.size() - expected.size()), expected);
  // The parent is generated first, then its subreport, each exactly once.
  EXPECT_EQ(generation.calls, (std::vector<wxString>{"Orders", "Lines"}));
  // Defined values stay; only the current values were bound.
  EXPECT_EQ(lines->parameters->GetValue(0), "{??customer}");
}

// Binding runs on every export. Had the first bound value been kept, the current value would still
// be 42.
TEST_F(SubreportExportTest, RepeatedExportBindsTheParentsNewValue) {
  report.parameters->SetCurrentValue(0, "42");
  Bytes(report, generation.Callable());
  report.parameters->SetCurrentValue(0, "43");
  Bytes(report, generation.Callable());
  EXPECT_EQ(lines->parameters->GetCurrentValue(0), "43");
}

TEST_F(SubreportExportTest, CurrentValueBindsWhenTheDefinedValueIsPlain) {
  // The defined value is plain, but the current value holds a binding, and that binding alone is
  // resolved, here to the parent's value 7.
  lines->parameters->values[0] = "5";
  lines->parameters->SetCurrentValue(0, "{??customer}");
  BindSubreportParameters(*lines, report);
  EXPECT_EQ(lines->parameters->GetCurrentValue(0), "7");
  // A name the parent does not have binds nothing.
  lines->parameters->values[0] = "{??Customer}";
  // Binding names are matched by case, so "Customer" does not find the parent's "customer".
  lines->parameters->SetCurrentValue(0, "{??Customer}");
  BindSubreportParameters(*lines, report);
  EXPECT_EQ(lines->parameters->GetCurrentValue(0), "{??Customer}");
}

// A failure message is prefixed with the name of the report that failed, the subreport as well as
// the parent. An unnamed report gets no prefix and no ": ".
TEST_F(SubreportExportTest, FailingGenerationNamesTheReport) {
  struct Case {
    const char* failing;
    const char* reportName;
    const char* expected;
  };
  const Case cases[] = {
      {"Lines", "Orders", "Lines: Cannot connect to report database."},
      {"Orders", "Orders", "Orders: Cannot connect to report database."},
      {"", "", "Cannot connect to report database."},
  };
  for (const Case& c : cases) {
    report.name = c.reportName;
    generation.failures.clear();
    generation.failures[c.failing] = "Cannot connect to report database.";
    // Gives the unnamed report of the last case the same prepared data as "Orders".
    generation.data[""] = generation.data["Orders"];
    // Preset so the test proves that a failed build empties the output, not only that it leaves it
    // alone.
    std::string bytes = "stale";
    wxString error;
    EXPECT_FALSE(BuildDataJsonBytes(report, generation.Callable(), &bytes, &error)) << c.failing;
    EXPECT_EQ(error, c.expected);
    EXPECT_TRUE(bytes.empty());
  }
}

// The parent's data were already built when the subreport fails, yet nothing reaches the target
// file.
TEST_F(SubreportExportTest, FailingSubreportLeavesAnExistingFileUntouched) {
  const std::string path = folder.File("orders.json");
  WriteFile(path, "previous export");
  generation.failures["Lines"] = "Report query returned no tabular result set.";
  wxString error;
  EXPECT_FALSE(ExportDataJsonFile(report, path, generation.Callable(), &error));
  EXPECT_EQ(error, "Lines: Report query returned no tabular result set.");
  EXPECT_EQ(ReadFile(path), "previous export");
  // No temporary file is left behind.
  EXPECT_EQ(RunCommand("ls -A '" + folder.Path() + "'"), "orders.json\n");
}

// Unlike the JSON export, where the parent's failure reads "Orders: …", the CSV export passes the
// generation message on without the report's name.
TEST_F(DataExportTest, CsvGenerationFailureKeepsItsMessageAndTheOldFile) {
  const std::string path = folder.File("orders.csv");
  WriteFile(path, "previous export");
  generation.failures["Orders"] = "Report generation timed out.";
  wxString error;
  EXPECT_FALSE(ExportDataCsvFile(report, path, generation.Callable(), &error));
  EXPECT_EQ(error, "Report generation timed out.");
  EXPECT_EQ(ReadFile(path), "previous export");
}

// Four ways to fail: an empty path, a parent folder that does not exist, a regular file used as a
// parent folder, and a folder standing at the target path.
TEST_F(DataExportTest, PathAndOutputFailuresGiveTheirMessages) {
  WriteFile(folder.File("plain"), "x");
  ::mkdir(folder.File("folder").c_str(), 0755);
  struct Case {
    bool json;
    std::string path;
    const char* expected;
  };
  const Case cases[] = {
      {true, "", "Report data JSON file path is empty."},
      {false, "", "Report data CSV file path is empty."},
      {true, folder.File("missing/out.json"), "Cannot create report data JSON file."},
      {false, folder.File("missing/out.csv"), "Cannot create report data CSV file."},
      {true, folder.File("plain/out.json"), "Cannot create report data JSON file."},
      // A folder in the way of the target is not replaced.
      {true, folder.File("folder"), "Cannot create report data JSON file."},
      {false, folder.File("folder"), "Cannot create report data CSV file."},
  };
  for (const Case& c : cases) {
    wxString error;
    const bool ok = c.json ? ExportDataJsonFile(report, c.path, generation.Callable(), &error)
                           : ExportDataCsvFile(report, c.path, generation.Callable(), &error);
    EXPECT_FALSE(ok) << c.path;
    EXPECT_EQ(error, c.expected) << c.path;
  }
  struct stat info {};
  // The folder target must still be a folder afterwards, and empty, so neither export left a file
  // inside it.
  ASSERT_EQ(::stat(folder.File("folder").c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(RunCommand("ls -A '" + folder.File("folder") + "'"), "");
}

// The member builder and the free function refuse a null output with the same message, and they
// still fill in the error.
TEST_F(DataExportTest, NullJsonOutputIsRefused) {
  wxString error;
  EXPECT_FALSE(report.BuildDataJson(nullptr, &error));
  EXPECT_EQ(error, "JSON output pointer is null.");
  EXPECT_FALSE(BuildDataJsonBytes(report, generation.Callable(), nullptr, &error));
  EXPECT_EQ(error, "JSON output pointer is null.");
}

// A write that the system refuses half way (the file size limit here) fails
// the export and leaves the old file as it was. Each export runs in a child
// set up as the program sets itself up at start, so a limit that ended the
// process would end only the child.
TEST_F(DataExportTest, WriteFailureLeavesTheOldFile) {
  // 40000 rows with a 26-character note each come well past the 200000-byte limit set below.
  std::vector<Cells> rows;
  for (int i = 0; i < 40000; ++i) rows.push_back({wxString::Format("%d", i), "some text to fill the file", "", "", ""});
  generation.data["Orders"] = {kOrderColumns, rows};
  struct Case {
    bool json;
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {true, "big.json", "Cannot write complete report data JSON file."},
      {false, "big.csv", "Cannot write complete report data CSV file."},
  };
  for (const Case& c : cases) {
    const std::string path = folder.File(c.name);
    WriteFile(path, "previous export");
    const testsupport::ChildOutcome outcome = testsupport::RunInChild([&] {
      platform::PrepareProcessAtStart();
      struct rlimit small {};
      if (::getrlimit(RLIMIT_FSIZE, &small) != 0) return std::string("getrlimit failed");
      // Only the soft limit is lowered; the hard limit stays as getrlimit returned it.
      small.rlim_cur = 200000;
      if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return std::string("setrlimit failed");
      wxString error;
      const bool ok = c.json ? ExportDataJsonFile(report, path, generation.Callable(), &error)
                             : ExportDataCsvFile(report, path, generation.Callable(), &error);
      // The child returns its error text or "exported", and the parent checks it as
      // outcome.output.
      return std::string(ok ? "exported" : error.utf8_str().data());
    });
    // Needs the export to end in a failed write and its message, not in the signal that POSIX
    // sends when a write goes past the file size limit.
    EXPECT_TRUE(outcome.exited) << c.name << " ended by signal " << outcome.signal;
    EXPECT_EQ(outcome.output, c.expected);
    EXPECT_EQ(ReadFile(path), "previous export");
  }
  // Only the two targets remain, so each failed export removed its temporary file.
  EXPECT_EQ(RunCommand("ls -A '" + folder.Path() + "'"), "big.csv\nbig.json\n");
}

// Outputs past the buffer size are written in chunks; the file must equal
// the text built in memory byte for byte.
TEST_F(DataExportTest, LargeOutputsStreamTheSameBytes) {
  // Every note holds a quote, a semicolon and a line break, so every CSV row needs quoting. The
  // last column grows from 0 to 99 characters, so rows differ in length.
  std::vector<Cells> rows;
  for (int i = 0; i < 30000; ++i)
    rows.push_back({wxString::Format("%d", i), U8("żółw \"x\";y\n") + wxString::Format("%d", i * 7), "", "7",
                    wxString('a', i % 100)});
  generation.data["Orders"] = {kOrderColumns, rows};
  const std::string memory = Bytes(report, generation.Callable());
  // More than three chunk sizes, so the file output goes through at least four chunks.
  ASSERT_GT(memory.size(), 3 * ExportBuffer::kChunkBytes);
  const std::string path = folder.File("big.json");
  ASSERT_TRUE(ExportDataJsonFile(report, path, generation.Callable(), nullptr));
  // EXPECT_TRUE on == instead of EXPECT_EQ, so a mismatch does not print several megabytes.
  EXPECT_TRUE(ReadFile(path) == memory);
  rapidjson::Document doc;
  doc.Parse(memory.data(), memory.size());
  ASSERT_FALSE(doc.HasParseError());
  EXPECT_EQ(doc["report"]["rows"].Size(), 30000u);
  EXPECT_EQ(doc["report"]["rows"][29999][1].GetString(), Utf8(rows[29999][1]));

  const std::string csvPath = folder.File("big.csv");
  ASSERT_TRUE(ExportDataCsvFile(report, csvPath, generation.Callable(), nullptr));
  std::string csv = "\xEF\xBB\xBForders.id;orders.note;{@total};{?customer};{#cnt}\r\n";
  for (const Cells& row : rows) {
    // CsvQuote with no delimiter given must match the export's ";" for this comparison to hold.
    for (size_t c = 0; c < row.size(); ++c) csv += (c ? ";" : "") + Utf8(CsvQuote(row[c]));
    csv += "\r\n";
  }
  EXPECT_TRUE(ReadFile(csvPath) == csv);
}

TEST_F(DataExportTest, FilePermissionsAndLinksAreKept) {
  const std::string path = folder.File("kept.csv");
  WriteFile(path, "old");
  ::chmod(path.c_str(), 0640);
  ASSERT_TRUE(ExportDataCsvFile(report, path, generation.Callable(), nullptr));
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  const std::string fresh = folder.File("fresh.csv");
  // With umask 022 a new file comes out 0644. The old mask is put back at once, so later code does
  // not run with it.
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(ExportDataCsvFile(report, fresh, generation.Callable(), nullptr));
  ::umask(mask);
  ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);

  // Writing through a link replaces the file it points to.
  const std::string link = folder.File("link.csv");
  ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
  // A JSON export through the link overwrites the CSV written above; lstat then proves that the
  // link itself is still a link.
  ASSERT_TRUE(ExportDataJsonFile(report, link, generation.Callable(), nullptr));
  struct stat linkInfo {};
  ASSERT_EQ(::lstat(link.c_str(), &linkInfo), 0);
  EXPECT_TRUE(S_ISLNK(linkInfo.st_mode));
  EXPECT_EQ(ReadFile(path), kOrdersJson);
}

TEST_F(DataExportTest, StaleTemporaryOfTheTargetGoesWithTheNextExport) {
  const std::string path = folder.File("orders.json");
  // Built from TemporaryFilePrefix for this target, so the export treats it as its own temporary
  // file and removes it.
  WriteFile(folder.File(platform::TemporaryFilePrefix("orders.json") + "k1lLed"), "left by a killed export");
  // Starts like the target's name but lacks the temporary prefix, so it must survive.
  WriteFile(folder.File(".orders.json.keep"), "a user's file");
  ASSERT_TRUE(ExportDataJsonFile(report, path, generation.Callable(), nullptr));
  EXPECT_EQ(ReadFile(path), kOrdersJson);
  EXPECT_EQ(RunCommand("ls -A '" + folder.Path() + "'"), ".orders.json.keep\norders.json\n");
}

// A field is quoted only when it holds the given delimiter, a quote, CR or LF. Inner quotes are
// doubled, so "hi" in quotes becomes six quotes around hi. The other delimiter, a tab, spaces and
// an empty field stay bare.
TEST(CsvQuoteTest, QuotesOnlyWhenNeeded) {
  struct Case {
    const char* field;
    char delimiter;
    const char* expected;
  };
  const Case cases[] = {
      {"", ';', ""},
      {"abc", ';', "abc"},
      {"   ", ';', "   "},
      {"a,b", ';', "a,b"},
      {"a;b", ';', "\"a;b\""},
      {"a;b", ',', "a;b"},
      {"a,b", ',', "\"a,b\""},
      {"\"hi\"", ';', "\"\"\"hi\"\"\""},
      {"\"", ';', "\"\"\"\""},
      {"a\nb", ';', "\"a\nb\""},
      {"a\rb", ';', "\"a\rb\""},
      {"tab\there", ';', "tab\there"},
      {"ż;ó", ';', "\"ż;ó\""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CsvQuote(U8(c.field), c.delimiter), U8(c.expected)) << c.field;
}

// Returns the escaped text with its enclosing quotes, exactly as the JSON export would append it.
std::string JsonString(const wxString& text) {
  ExportBuffer buffer;
  AppendJsonString(buffer, text);
  return std::string(buffer.Data(), buffer.Size());
}

// Every ASCII character and a few others against RapidJSON's writer, which
// escapes exactly what JSON requires.
TEST(DataJsonWriterTest, StringsEscapeLikeRapidJson) {
  // Code points 0 to 127, then several non-ASCII characters whose UTF-8 forms use two, three and
  // four bytes.
  wxString all;
  for (wchar_t c = 0; c < 128; ++c) all += wxUniChar(c);
  all += U8("ł€\xF0\x9F\x98\x80\xC2\x80");
  const std::string utf8 = Utf8(all);
  rapidjson::StringBuffer expected;
  rapidjson::Writer<rapidjson::StringBuffer> writer(expected);
  // RapidJSON's writer is given the UTF-8 bytes with their length, so the leading zero character
  // is escaped rather than ending the string.
  writer.String(utf8.data(), static_cast<rapidjson::SizeType>(utf8.size()));
  EXPECT_EQ(JsonString(all), std::string(expected.GetString(), expected.GetSize()));
  // RapidJSON does not escape "/" either; checked on its own so that the two writers agreeing
  // cannot hide a change.
  EXPECT_EQ(JsonString(U8("a/b")), "\"a/b\"");
}

TEST(DataJsonWriterTest, UnencodableCodePointsBecomeReplacementCharacters) {
  wxString text;
  // Lone surrogate code points have no UTF-8 form, and each must become one replacement character
  // while the "x" between them stays as it is.
  text += wxUniChar(0xD800);
  text += 'x';
  text += wxUniChar(0xDFFF);
  EXPECT_EQ(JsonString(text), "\"\xEF\xBF\xBDx\xEF\xBF\xBD\"");
}

// Nesting, empty containers and separators, against RapidJSON's pretty
// writer with an indent of two spaces.
TEST(DataJsonWriterTest, LayoutMatchesRapidJsonsPrettyWriter) {
  // Empty containers and nested ones, a key followed by each kind of value, and the largest 64-bit
  // unsigned number, which must be written exactly.
  ExportBuffer buffer;
  DataJsonWriter json(buffer);
  json.StartObject();
  json.Key("a");
  json.StartArray();
  json.EndArray();
  json.Key("b");
  json.StartObject();
  json.EndObject();
  json.Key("c");
  json.StartArray();
  json.StartArray();
  json.String("x");
  json.EndArray();
  json.StartObject();
  json.Key("n");
  json.Unsigned(18446744073709551615ull);
  json.EndObject();
  json.String("");
  json.EndArray();
  json.EndObject();
  // Complete only once the root object is closed.
  EXPECT_TRUE(json.Complete());

  rapidjson::Document doc;
  doc.Parse(R"({"a":[],"b":{},"c":[["x"],{"n":18446744073709551615},""]})");
  rapidjson::StringBuffer expected;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> pretty(expected);
  // Two spaces per level, the layout that kOrdersJson is written in by hand.
  pretty.SetIndent(' ', 2);
  doc.Accept(pretty);
  EXPECT_EQ(std::string(buffer.Data(), buffer.Size()), std::string(expected.GetString(), expected.GetSize()));
}

}  // namespace
