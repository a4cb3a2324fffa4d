/*
 * Drives ReportStreamingSink, which copies the first result set that has columns into a
 * WorkingTable while charging a byte budget. Two feeding paths must agree: Stream hands rows over
 * cell by cell, as a streaming driver does, and Buffer builds the matching QueryResult for
 * FeedQueryResultToSink. Each SinkCase runs through both paths, and ExpectTable checks both
 * against the same taken texts and used bytes. The costs in the cases follow ByteBudget: a row
 * costs 4 plus 20 per column, counting data and calculated columns, and a text costs 2 bytes per
 * UTF-16 unit. Further tests cover column limits, bad rows, progress batches, cancellation,
 * handing over the row array and splitting field references.
 */
#include "engine/row_sink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/connection_info.h"
#include "db/driver_registry.h"
#include "support/report_fixture.h"

namespace {

// nullptr stands for a database NULL.
using Cells = std::vector<const char*>;

// One statement's outline: its column names and its rows of cells. Both feeders build their input
// from it, so the streamed and buffered runs see the same data.
struct SetOutline {
  std::vector<const char*> columns;  // empty: a statement without columns
  std::vector<Cells> rows;
};

// extra is the number of calculated columns after the data columns, so a row costs 4 + 20 * (data
// columns + extra). taken lists the rows expected in the table, which end where a limit or a
// cancel stopped the sink. bytes is the expected usedBytes.
struct SinkCase {
  const char* name;
  std::vector<SetOutline> sets;
  std::uint32_t extra;
  std::uint32_t maxRows;
  std::uint64_t maxBytes;
  int cancelAtRow;  // cancel once the table holds this many rows; -1 never
  bool ok;
  const char* error;                          // expected text after a false result
  std::vector<std::vector<std::string>> taken;  // UTF-8 of the data cells taken
  std::uint64_t bytes;
};

// Every column is typed TEXT; an outline without columns gives an empty list.
std::vector<ResultColumn> Columns(const SetOutline& set) {
  std::vector<ResultColumn> columns;
  for (const char* name : set.columns) columns.push_back({wxString::FromUTF8(name), "TEXT"});
  return columns;
}

// The fifth argument is the progress batch size, here 1. The cancel callback reads the table's row
// count at each check, so cancelAtRow 0 cancels before anything is taken and 2 cancels once two
// rows are in. The case is captured by value, so the callback does not depend on the caller's
// copy.
ReportStreamingSink MakeSink(WorkingTable* table, const SinkCase& c) {
  return ReportStreamingSink(
      table, c.extra, c.maxRows, c.maxBytes, 1,
      [table, c] { return c.cancelAtRow >= 0 && table->rows.size() >= static_cast<size_t>(c.cancelAtRow); }, {});
}

// Feeds the sets as a streaming driver does: it stops at the first false.
bool Stream(ReportStreamingSink& sink, const std::vector<SetOutline>& sets, wxString* error) {
  for (const SetOutline& set : sets) {
    if (!sink.BeginResultSet(Columns(set), error)) return false;
    for (const Cells& row : set.rows) {
      std::vector<StreamCell> cells;
      for (const char* text : row) {
        StreamCell cell;
        // A null pointer becomes a NULL cell with no data; any other text passes its bytes without
        // the terminator.
        if (!text) {
          cell.isNull = true;
        } else {
          cell.data = text;
          cell.length = static_cast<std::uint32_t>(std::strlen(text));
        }
        cells.push_back(cell);
      }
      if (!sink.Row(cells.data(), static_cast<std::uint32_t>(cells.size()), error)) return false;
    }
    // EndResultSet gets 0 for a statement without columns and -1 for one with columns.
    if (!sink.EndResultSet(set.columns.empty() ? 0 : -1, error)) return false;
  }
  return true;
}

// The buffered result of the same statements: only sets with columns.
QueryResult Buffer(const std::vector<SetOutline>& sets) {
  QueryResult result;
  for (const SetOutline& outline : sets) {
    // Outlines without columns give no set here, so only the sets that carry columns are handed
    // over.
    if (outline.columns.empty()) continue;
    ResultSet set;
    set.columns = Columns(outline);
    for (const Cells& row : outline.rows) {
      for (const char* text : row) {
        // A NULL cell keeps the default ref. A text is appended to the set's arena, and the ref
        // records where it starts: "x" then "yz" in one set give offsets 0 and 1 with lengths 1
        // and 2.
        ResultCellRef ref;
        if (text) {
          ref.offset = static_cast<std::uint32_t>(set.arena.size());
          ref.length = static_cast<std::int32_t>(std::strlen(text));
          set.arena.insert(set.arena.end(), text, text + std::strlen(text));
        }
        set.cells.push_back(ref);
      }
      // rowCount counts rows, while cells stays one flat list of rows times columns.
      ++set.rowCount;
    }
    result.sets.push_back(std::move(set));
  }
  return result;
}

// ASSERT_EQ on the row count stops before rows that were never taken are indexed. Only the data
// columns in taken are compared; the cells from table.columns.size() up to columnCount are the
// calculated ones.
void ExpectTable(const WorkingTable& table, const SinkCase& c) {
  ASSERT_EQ(table.rows.size(), c.taken.size());
  for (size_t r = 0; r < c.taken.size(); ++r) {
    for (size_t col = 0; col < c.taken[r].size(); ++col)
      EXPECT_EQ(GetPreparedCellText(table, static_cast<int>(r), static_cast<int>(col)),
                wxString::FromUTF8(c.taken[r][col]))
          << "row " << r << " column " << col;
    // Calculated cells are left without text.
    for (std::int32_t col = static_cast<std::int32_t>(table.columns.size()); col < table.columnCount; ++col)
      EXPECT_TRUE(table.rows[r][col].empty());
  }
  // usedBytes can include the cost of a row that was charged but then not kept, as
  // MemoryLimitPassedByTheLastText shows.
  EXPECT_EQ(table.usedBytes, c.bytes);
}

const char kSmile[] = "\xF0\x9F\x98\x80";  // U+1F600, two UTF-16 units

// One data column and one calculated column: a row costs 4 + 20 * 2 = 44.
const SinkCase kCases[] = {
    {"SecondStatementTakenWhenFirstHasNoColumns",
     {{{}, {}}, {{"a"}, {{"x"}, {"yz"}}}},
     1, 10, 1000, -1, true, "", {{"x"}, {"yz"}}, 44 + 2 + 44 + 4},
    {"OnlyFirstResultSetWithColumnsTaken",
     {{{"a"}, {{"1"}}}, {{"b", "c"}, {{"2", "3"}, {"4", "5"}}}},
     1, 10, 1000, -1, true, "", {{"1"}}, 44 + 2},
    {"NullAndEmptyBothReadAsEmptyAndCostNothing",
     {{{"a", "b"}, {{nullptr, ""}}}},
     0, 10, 1000, -1, true, "", {{"", ""}}, 4 + 40},
    {"RowLimitReachedExactly",
     {{{"a"}, {{"1"}, {"2"}, {"3"}}}},
     1, 3, 1000, -1, true, "", {{"1"}, {"2"}, {"3"}}, 3 * 46},
    {"RowLimitPassedByOne",
     {{{"a"}, {{"1"}, {"2"}, {"3"}, {"4"}}}},
     1, 3, 1000, -1, false, "Report row limit exceeded.", {{"1"}, {"2"}, {"3"}}, 3 * 46},
    {"MemoryLimitMetExactly",
     {{{"a"}, {{"ab"}, {"cd"}}}},
     1, 10, 96, -1, true, "", {{"ab"}, {"cd"}}, 96},
    {"MemoryLimitPassedByTheLastText",
     {{{"a"}, {{"ab"}, {"cd"}}}},
     1, 10, 95, -1, false, "Report data memory limit exceeded.", {{"ab"}}, 48 + 44},
    {"MemoryLimitPassedByTheRowItself",
     {{{"a"}, {{"ab"}, {"cd"}}}},
     1, 10, 91, -1, false, "Report data memory limit exceeded.", {{"ab"}}, 48},
    {"CharsetCostsInUtf16Units",
     {{{"a", "b", "c"}, {{kSmile, "\xC5\x82", "\xE2\x82\xAC"}}}},
     0, 10, 1000, -1, true, "", {{kSmile, "\xC5\x82", "\xE2\x82\xAC"}}, 64 + 4 + 2 + 2},
    {"InvalidUtf8BecomesReplacementCharacters",
     {{{"a", "b", "c"}, {{"a\xFF" "b", "\xC0\xAF", "x\xF0\x9F\x98"}}}},
     0, 10, 1000, -1, true, "", {{"a\xEF\xBF\xBD" "b", "\xEF\xBF\xBD\xEF\xBF\xBD", "x\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}},
     64 + 6 + 4 + 8},
    {"LongAsciiAndMixedText",
     {{{"a"}, {{"0123456789abcdefghij\xC5\x82klmnopqrstuvwxyz0123"}}}},
     0, 10, 1000, -1, true, "", {{"0123456789abcdefghij\xC5\x82klmnopqrstuvwxyz0123"}}, 24 + 2 * 41},
    {"CancelMidStream",
     {{{"a"}, {{"1"}, {"2"}, {"3"}}}},
     1, 10, 1000, 2, false, "", {{"1"}, {"2"}}, 2 * 46},
    {"CancelBeforeTheFirstResultSet",
     {{{"a"}, {{"1"}}}},
     1, 10, 1000, 0, false, "", {}, 0},
};

// Lets gtest print a failing case by its name.
void PrintTo(const SinkCase& c, std::ostream* out) { *out << c.name; }

class SinkCases : public testing::TestWithParam<SinkCase> {};

// The error starts as "stale", so a false result must overwrite it, and the cancel cases expect it
// emptied. In MemoryLimitPassedByTheLastText the first row costs 44 + 4 = 48 and the second row's
// 44 brings the total to 92. Its text "cd" would make 96 > 95, so the sink fails with 92 used and
// one row kept. With limit 91 the row cost itself fails and 48 stays.
TEST_P(SinkCases, Streamed) {
  const SinkCase& c = GetParam();
  WorkingTable table;
  ReportStreamingSink sink = MakeSink(&table, c);
  wxString error = "stale";
  EXPECT_EQ(Stream(sink, c.sets, &error), c.ok);
  if (!c.ok) {
    EXPECT_EQ(error, wxString::FromUTF8(c.error));
  }
  ExpectTable(table, c);
}

// The buffered path must give the same result, error and bytes. In the row limit cases maxRows 3
// keeps three rows at 46 each, and the fourth fails without adding a cost. In
// CharsetCostsInUtf16Units the row costs 64, the character outside the BMP costs 4 and the other
// two cost 2 each.
TEST_P(SinkCases, Buffered) {
  const SinkCase& c = GetParam();
  WorkingTable table;
  ReportStreamingSink sink = MakeSink(&table, c);
  wxString error = "stale";
  EXPECT_EQ(FeedQueryResultToSink(Buffer(c.sets), &sink, &error), c.ok);
  if (!c.ok) {
    EXPECT_EQ(error, wxString::FromUTF8(c.error));
  }
  ExpectTable(table, c);
}

// Each test is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(RowSink, SinkCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SinkCase>& info) { return std::string(info.param.name); });

// Three calculated columns after two data columns give columnCount 5, while table.columns keeps
// only the two data columns, with names and types as given.
TEST(RowSink, TakenColumnsAndCountIncludeCalculatedColumns) {
  WorkingTable table;
  ReportStreamingSink sink(&table, 3, 10, 1000, 1, {}, {});
  ASSERT_TRUE(sink.BeginResultSet({{"orders|id", "INTEGER"}, {"name", "TEXT"}}, nullptr));
  EXPECT_TRUE(table.hasColumns);
  EXPECT_EQ(table.columnCount, 5);
  ASSERT_EQ(table.columns.size(), 2u);
  EXPECT_EQ(table.columns[0].name, "orders|id");
  EXPECT_EQ(table.columns[0].type, "INTEGER");
}

TEST(RowSink, RefusesTooManyColumns) {
  WorkingTable table;
  // 2147483646 + 2 columns would make 2147483648, one past the largest int32, so the set is
  // refused and the table stays without columns.
  ReportStreamingSink sink(&table, 2147483646u, 10, 1000, 1, {}, {});
  wxString error;
  EXPECT_FALSE(sink.BeginResultSet({{"a", ""}, {"b", ""}}, &error));
  EXPECT_EQ(error, "Report column count exceeds the supported limit.");
  EXPECT_FALSE(table.hasColumns);

  WorkingTable fits;
  // 2147483645 + 2 reaches exactly 2147483647 and is taken.
  ReportStreamingSink exact(&fits, 2147483645u, 10, 1000, 1, {}, {});
  EXPECT_TRUE(exact.BeginResultSet({{"a", ""}, {"b", ""}}, &error));
  EXPECT_EQ(fits.columnCount, 2147483647);
}

TEST(RowSink, RefusesBadRows) {
  WorkingTable table;
  ReportStreamingSink sink(&table, 0, 10, 1000, 1, {}, {});
  // A row before any taken result set belongs to nothing and is passed over.
  StreamCell one;
  EXPECT_TRUE(sink.Row(&one, 1, nullptr));
  ASSERT_TRUE(sink.BeginResultSet({{"a", ""}, {"b", ""}}, nullptr));

  wxString error;
  StreamCell cells[2];
  // Two columns were taken, so a row of one cell fails, and so does a null cell array that claims
  // two cells.
  EXPECT_FALSE(sink.Row(cells, 1, &error));
  EXPECT_EQ(error, "Streamed report row has an invalid column count.");
  error.clear();
  EXPECT_FALSE(sink.Row(nullptr, 2, &error));
  EXPECT_EQ(error, "Streamed report row has an invalid column count.");

  cells[1].length = 3;  // a length but no bytes
  error.clear();
  EXPECT_FALSE(sink.Row(cells, 2, &error));
  EXPECT_EQ(error, "Streamed report cell data is null.");
  // None of the refused rows reached the table.
  EXPECT_TRUE(table.rows.empty());
}

TEST(RowSink, WithoutTarget) {
  // Without a table, the first result set already fails.
  ReportStreamingSink sink(nullptr, 0, 10, 1000, 1, {}, {});
  wxString error;
  EXPECT_FALSE(sink.BeginResultSet({{"a", ""}}, &error));
  EXPECT_EQ(error, "Prepared report row target is null.");
}

// Batch size 2, one column and no calculated ones: a row costs 24 and a one-letter text 2. After x
// and y the total is 52. After z and the NULL (24 alone) it is 102. Row w adds 26 for 128, and
// that is reported at the end although it does not fill a batch.
TEST(RowSink, ProgressEveryBatchAndAtTheEnd) {
  WorkingTable table;
  std::vector<std::pair<std::uint32_t, std::uint64_t>> calls;
  ReportStreamingSink sink(&table, 0, 100, 1000, 2, {},
                           [&calls](std::uint32_t rows, std::uint64_t bytes) { calls.push_back({rows, bytes}); });
  const SetOutline set{{"a"}, {{"x"}, {"y"}, {"z"}, {nullptr}, {"w"}}};
  wxString error;
  ASSERT_TRUE(Stream(sink, {set}, &error));
  const std::vector<std::pair<std::uint32_t, std::uint64_t>> expected = {{2, 52}, {4, 102}, {5, 128}};
  EXPECT_EQ(calls, expected);
}

// Batch size 0 acts as 1: one call after each of the two rows and one at the end, three in all.
TEST(RowSink, BatchRowsZeroCountsAsOne) {
  WorkingTable table;
  int calls = 0;
  ReportStreamingSink sink(&table, 0, 100, 1000, 0, {}, [&calls](std::uint32_t, std::uint64_t) { ++calls; });
  ASSERT_TRUE(Stream(sink, {SetOutline{{"a"}, {{"x"}, {"y"}}}}, nullptr));
  EXPECT_EQ(calls, 3);
}

// Cancel is checked when a set ends as well. A cancelled end fails and clears the error instead of
// setting a message.
TEST(RowSink, CancelAtTheEndOfTheResultSet) {
  WorkingTable table;
  bool cancel = false;
  ReportStreamingSink sink(&table, 0, 100, 1000, 1, [&cancel] { return cancel; }, {});
  ASSERT_TRUE(sink.BeginResultSet({{"a", ""}}, nullptr));
  cancel = true;
  wxString error = "stale";
  EXPECT_FALSE(sink.EndResultSet(-1, &error));
  EXPECT_TRUE(error.empty());
}

TEST(RowSink, BufferedEdgeCases) {
  wxString error;
  // A null sink fails with a message, while an empty result succeeds and takes no columns.
  EXPECT_FALSE(FeedQueryResultToSink(QueryResult(), nullptr, &error));
  EXPECT_EQ(error, "Buffered report sink is null.");

  WorkingTable table;
  ReportStreamingSink sink(&table, 0, 100, 1000, 1, {}, {});
  EXPECT_TRUE(FeedQueryResultToSink(QueryResult(), &sink, &error));
  EXPECT_FALSE(table.hasColumns);

  // A cell whose bytes would lie past the arena reads as an empty text.
  QueryResult result;
  ResultSet set;
  set.columns = {{"a", ""}, {"b", ""}};
  set.arena = {'o', 'k'};
  // The second ref starts at offset 1 with length 5, past the end of the two-byte arena.
  set.cells = {{0, 2}, {1, 5}};
  set.rowCount = 1;
  result.sets.push_back(set);
  ASSERT_TRUE(FeedQueryResultToSink(result, &sink, &error));
  EXPECT_EQ(GetPreparedCellText(table, 0, 0), "ok");
  EXPECT_EQ(GetPreparedCellText(table, 0, 1), "");
  ASSERT_EQ(table.rows[0][1].size(), 1u);
}

TEST(RowSink, TextsOfEveryLengthKeepTheirBytes) {
  // Held in the cell, in the row's block, and past what a cell can borrow.
  const std::vector<std::size_t> lengths = {7, 8, PreparedCell::kMaxBorrowedBytes, PreparedCell::kMaxBorrowedBytes + 1,
                                            20000};
  std::vector<std::string> texts;
  std::vector<ResultColumn> columns;
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    texts.push_back(std::string(lengths[i], static_cast<char>('a' + i)));
    columns.push_back({"c" + std::to_string(i), "TEXT"});
  }
  WorkingTable table;
  // One calculated column and a 1 MiB budget. The lengths fall on both sides of kMaxBorrowedBytes,
  // and three rows check that later rows leave the texts of earlier ones intact.
  ReportStreamingSink sink(&table, 1, 100, 1u << 20, 1, {}, {});
  wxString error;
  ASSERT_TRUE(sink.BeginResultSet(columns, &error));
  for (int r = 0; r < 3; ++r) {
    std::vector<StreamCell> cells;
    for (const std::string& text : texts) {
      StreamCell cell;
      cell.data = text.data();
      cell.length = static_cast<std::uint32_t>(text.size());
      cells.push_back(cell);
    }
    ASSERT_TRUE(sink.Row(cells.data(), static_cast<std::uint32_t>(cells.size()), &error)) << error;
  }
  ASSERT_EQ(table.rows.size(), 3u);
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t c = 0; c < texts.size(); ++c) EXPECT_EQ(table.rows[r][c].Utf8(), texts[c]) << r << " " << c;
    // The calculated column after the data columns stays empty.
    EXPECT_TRUE(table.rows[r][texts.size()].empty());
  }
}

// Release hands the row array and its capacity to the caller and leaves the container empty.
// Entries past the 1000 rows are null, and DeletePreparedRows, given the row count, frees the
// rows. made holds the same handles, compared with ==, and is not freed separately.
TEST(WorkingRows, GrowsAndHandsOverItsArray) {
  WorkingRows rows;
  std::vector<PreparedRow> made;
  for (int i = 0; i < 1000; ++i) {
    made.push_back(NewPreparedRow(1));
    made.back()[0].SetText(wxString::Format("%d", i));
    rows.push_back(made.back());
  }
  ASSERT_EQ(rows.size(), 1000u);
  EXPECT_GE(rows.capacity(), 1000u);
  std::size_t capacity = 0;
  PreparedRow* array = rows.Release(&capacity);
  EXPECT_TRUE(rows.empty());
  EXPECT_GE(capacity, 1000u);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(array[i], made[static_cast<std::size_t>(i)]);
  for (std::size_t i = 1000; i < capacity; ++i) ASSERT_EQ(array[i], nullptr);  // entries past the rows
  DeletePreparedRows(array, 1000);
}

// Indexes past the row or column counts, and negative ones, read as empty text instead of failing.
TEST(RowSink, CellTextOutsideTheTableIsEmpty) {
  WorkingTable table;
  ReportStreamingSink sink(&table, 1, 100, 1000, 1, {}, {});
  ASSERT_TRUE(Stream(sink, {SetOutline{{"a"}, {{"x"}}}}, nullptr));
  EXPECT_EQ(GetPreparedCellText(table, 0, 0), "x");
  EXPECT_EQ(GetPreparedCellText(table, 0, 1), "");  // calculated, no text yet
  EXPECT_EQ(GetPreparedCellText(table, 0, 2), "");
  EXPECT_EQ(GetPreparedCellText(table, 1, 0), "");
  EXPECT_EQ(GetPreparedCellText(table, -1, 0), "");
  EXPECT_EQ(GetPreparedCellText(table, 0, -1), "");
}

// Add refuses a charge that would pass the limit and then leaves used unchanged. 6 + 5 > 10 fails
// and 6 + 4 = 10 fits. At 10 any further charge fails, the largest uint64 included, while a charge
// of 0 still fits.
TEST(ByteBudget, RefusedChargeAddsNothing) {
  const std::uint64_t limit = 10;
  std::uint64_t used = 0;
  ByteBudget budget(limit, used);
  EXPECT_TRUE(budget.Add(6));
  EXPECT_FALSE(budget.Add(5));
  EXPECT_EQ(used, 6u);
  EXPECT_TRUE(budget.Add(4));
  EXPECT_EQ(used, 10u);
  EXPECT_FALSE(budget.Add(1));
  EXPECT_FALSE(budget.Add(~std::uint64_t{0}));
  EXPECT_EQ(used, 10u);
  EXPECT_TRUE(budget.Add(0));
}

// The cost is 2 bytes per UTF-16 unit. "abc" is 3 units, the two characters inside the BMP are 2
// units, and "a" with a character outside the BMP is 3. A row costs 4 plus 20 per column.
TEST(ByteBudget, TextCostCountsUtf16Units) {
  EXPECT_EQ(ByteBudget::TextCost(""), 0u);
  EXPECT_EQ(ByteBudget::TextCost("abc"), 6u);
  EXPECT_EQ(ByteBudget::TextCost("\xC5\x82\xE2\x82\xAC"), 4u);
  EXPECT_EQ(ByteBudget::TextCost("a\xF0\x9F\x98\x80"), 6u);
  EXPECT_EQ(ByteBudget::RowCost(0), 4u);
  EXPECT_EQ(ByteBudget::RowCost(3), 64u);
}

// The rows of a real SQLite file, streamed and buffered: a statement
// without columns first, a second result set after the one taken.
TEST(RowSink, SqliteStreamedAndBufferedAgree) {
  TempFolder folder;
  const std::string file = folder.File("rows.db");
  std::string createError;
  ASSERT_TRUE(CreateSqliteDatabase(file,
                                   "CREATE TABLE t(a TEXT, b INTEGER);"
                                   "INSERT INTO t VALUES('x', 1), (NULL, 2), ('', NULL), "
                                   "('\xF0\x9F\x98\x80\xC5\x82', 4);",
                                   &createError))
      << createError;
  EnsureDriversRegistered();
  DbConnectionInfo info;
  ASSERT_TRUE(ParseConnectionString(SqliteConnectionString(file), &info, nullptr));
  IDatabaseDriver* driver = FindDriver(info.driver);
  ASSERT_NE(driver, nullptr);
  // The UPDATE yields a statement without columns and SELECT 1, 2, 3 a second set after the one
  // taken, so both paths must pass over them. The alias "t|b" must survive as the column name.
  const wxString sql = "UPDATE t SET b = b; SELECT a, b AS \"t|b\" FROM t ORDER BY rowid; SELECT 1, 2, 3;";

  WorkingTable streamed, buffered;
  for (WorkingTable* table : {&streamed, &buffered}) {
    std::shared_ptr<IDbConnection> connection = driver->CreateConnection();
    ASSERT_TRUE(connection);
    wxString error;
    ASSERT_TRUE(connection->Connect(info, &error)) << error;
    ReportStreamingSink sink(table, 2, 100, 10000, 1, {}, {});
    // The same driver serves both runs: streaming through IDbStreamingConnection, or Execute into
    // a QueryResult handed to FeedQueryResultToSink.
    if (table == &streamed) {
      auto* streaming = dynamic_cast<IDbStreamingConnection*>(connection.get());
      ASSERT_NE(streaming, nullptr);
      ASSERT_TRUE(streaming->ExecuteStreaming(sql, &sink, nullptr, &error)) << error;
    } else {
      QueryResult result;
      ASSERT_TRUE(connection->Execute(sql, &result, &error)) << error;
      ASSERT_TRUE(FeedQueryResultToSink(result, &sink, &error)) << error;
    }
    connection->Disconnect();
  }
  for (const WorkingTable* table : {&streamed, &buffered}) {
    ASSERT_EQ(table->columns.size(), 2u);
    EXPECT_EQ(table->columns[1].name, "t|b");
    // Two data columns plus two calculated ones.
    EXPECT_EQ(table->columnCount, 4);
    ASSERT_EQ(table->rows.size(), 4u);
    const char* expected[4][2] = {{"x", "1"}, {"", "2"}, {"", ""}, {"\xF0\x9F\x98\x80\xC5\x82", "4"}};
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 2; ++c)
        EXPECT_EQ(GetPreparedCellText(*table, r, c), wxString::FromUTF8(expected[r][c])) << r << "," << c;
    // Four rows of 4 + 20 * 4 bytes; texts "x", "1", "2", "4" and 3 units.
    EXPECT_EQ(table->usedBytes, 4u * 84 + 4 * 2 + 6);
  }
}

struct SplitCase {
  const char* reference;
  const char* table;
  const char* field;
};

// The expected pairs follow one rule. When the reference splits on "|" into at least two pieces,
// the first two are table and field. Otherwise the last "." divides it, and with no "." the table
// is "data" and the field is the whole reference.
const SplitCase kSplitCases[] = {
    {"orders|id", "orders", "id"},
    {"dbo.orders.id", "dbo.orders", "id"},
    {"id", "data", "id"},
    {"a||b", "a", ""},
    {"a|b|c", "a", "b"},
    {"|b", "", "b"},
    {"||", "", ""},
    {"a|", "data", "a|"},     // one piece: falls back to the last "."
    {"s.t|", "s", "t|"},
    {"x.", "x", ""},
    {".y", "", "y"},
    {"", "data", ""},
    {"t.a|b.c", "t.a", "b.c"},
};

void PrintTo(const SplitCase& c, std::ostream* out) { *out << '"' << c.reference << '"'; }

class SplitCases : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitCases, Splits) {
  // Both outputs start as "stale", so every case checks that both are overwritten.
  wxString table = "stale";
  wxString field = "stale";
  SplitFieldReference(GetParam().reference, &table, &field);
  EXPECT_EQ(table, GetParam().table) << GetParam().reference;
  EXPECT_EQ(field, GetParam().field) << GetParam().reference;
}

INSTANTIATE_TEST_SUITE_P(SplitFieldReference, SplitCases, testing::ValuesIn(kSplitCases),
                         [](const testing::TestParamInfo<SplitCase>& info) {
                           // The names are built from the index because references contain
                           // characters that gtest does not allow in test names.
                           return "Reference" + std::to_string(info.index);
                         });

}  // namespace

