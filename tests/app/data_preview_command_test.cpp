// "Data preview" in the real main window over real SQLite files: the rows
// prepared behind the progress dialog, the table dialog and its limit, and
// queries that fail.
#include <gtest/gtest.h>

#include <string>

#include <wx/listctrl.h>
#include <wx/stattext.h>

#include "app/command_ids.h"
#include "app/data_preview_dialog.h"
#include "app_report_builder.h"
#include "modal_script.h"
#include "model/quorvel.h"
#include "shown_frame_fixture.h"

namespace {

// Filled by RecordPreview while the dialog is modal; items stays -1 and the vectors stay empty
// when the dialog has no list, so any count check then fails.
struct SeenPreview {
  wxString title;
  wxString name;
  wxSize size;
  long style = 0;
  std::vector<wxString> headings;
  std::vector<int> widths;
  int items = -1;
  std::vector<std::vector<wxString>> firstAndLast;  // cells of the first and last item shown
  bool hasNote = false;
  wxString note;
};

// Reads one item's text column by column, in column order; a NULL cell is expected to come back as
// an empty string.
std::vector<wxString> ItemCells(wxListCtrl* list, long item) {
  std::vector<wxString> cells;
  for (int c = 0; c < list->GetColumnCount(); ++c) cells.push_back(list->GetItemText(item, c));
  return cells;
}

// ModalScript runs this on the shown dialog; the dialog's state is copied out and the dialog is
// answered wxID_OK, which is returned even when the list is missing so the modal loop still ends.
ModalScript::Answer RecordPreview(SeenPreview* seen) {
  return [seen](wxDialog* dialog) {
    seen->title = dialog->GetTitle();
    seen->name = dialog->GetName();
    seen->size = dialog->GetSize();
    seen->style = dialog->GetWindowStyleFlag();
    auto* list = dynamic_cast<wxListCtrl*>(dialog->FindWindow("listCtrl"));
    if (!list) {
      ADD_FAILURE() << "no list in " << dialog->GetTitle();
      return static_cast<int>(wxID_OK);
    }
    EXPECT_TRUE(list->InReportView());
    for (int c = 0; c < list->GetColumnCount(); ++c) {
      wxListItem column;
      column.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_WIDTH | wxLIST_MASK_FORMAT);
      list->GetColumn(c, column);
      seen->headings.push_back(column.GetText());
      seen->widths.push_back(column.GetWidth());
      EXPECT_EQ(column.GetAlign(), wxLIST_FORMAT_LEFT);
    }
    seen->items = list->GetItemCount();
    // Only the first and last items are kept; with one item both entries hold the same row.
    if (seen->items > 0) {
      seen->firstAndLast.push_back(ItemCells(list, 0));
      seen->firstAndLast.push_back(ItemCells(list, seen->items - 1));
    }
    // The note is optional, and its presence alone is checked against the case's note.
    if (auto* note = dynamic_cast<wxStaticText*>(dialog->FindWindow("staticText"))) {
      seen->hasNote = true;
      seen->note = note->GetLabel();
    }
    return static_cast<int>(wxID_OK);
  };
}

class DataPreviewTest : public ShownFrameTest {
 protected:
  // Sends the menu command straight into the frame's event handling, as choosing the menu item
  // would.
  void RunPreview() {
    wxCommandEvent event(wxEVT_MENU, qvid::MenuDataPreview);
    event.SetEventObject(frame_);
    frame_->ProcessWindowEvent(event);
  }
  // Builds a database of `rows` rows in the test folder and hands the report to a new tab via
  // release; the returned pointer stays valid only while that tab owns it.
  Quorvel* OpenRows(int rows, const char* sql = nullptr) {
    const std::string db = apptest::MakeRowsDatabase(folder_, "rows.db", rows);
    std::unique_ptr<Quorvel> report = apptest::MakeRowsReport(db);
    if (sql) report->sql = sql;
    Quorvel* raw = report.release();
    frame_->OpenReportTab(raw, "rows");
    return raw;
  }
};

// One limit case: rows in the database, the expected title, the item count shown, the expected
// note and the name in the last shown item.
struct RowCountCase {
  int rows;
  const char* title;
  int shown;
  const char* note;  // "" for none
  const char* lastName;
};

class DataPreviewRowsTest : public DataPreviewTest, public ::testing::WithParamInterface<RowCountCase> {};

TEST_P(DataPreviewRowsTest, ShowsAtMostTheLimitAndSaysHowMany) {
  const RowCountCase c = GetParam();
  OpenRows(c.rows);
  SeenPreview seen;
  int generationDialogs = 0;
  {
    GenerationDialogsAtOnce dialogsAtOnce;
    ModalScript script;
    script.Custom(RecordPreview(&seen));
    RunPreview();
    // Read inside the block, before the script is destroyed.
    generationDialogs = script.generationDialogs;
  }
  EXPECT_EQ(generationDialogs, 1);
  EXPECT_EQ(seen.title, c.title);
  EXPECT_EQ(seen.name, "dialog");
  EXPECT_EQ(seen.size, wxSize(900, 520));
  EXPECT_TRUE(seen.style & wxRESIZE_BORDER);
  EXPECT_EQ(seen.headings.size(), 2u);
  EXPECT_EQ(seen.widths, (std::vector<int>{140, 140}));
  EXPECT_EQ(seen.items, c.shown);
  ASSERT_EQ(seen.firstAndLast.size(), 2u);
  EXPECT_EQ(seen.firstAndLast[0][0], "1");
  EXPECT_EQ(seen.firstAndLast[0][1], "row 1");
  // Ids run from 1 in order, so the last shown id equals the shown count: 12000 rows give id 5000
  // with "row 5000".
  EXPECT_EQ(seen.firstAndLast[1][0], wxString::Format("%d", c.shown));
  EXPECT_EQ(seen.firstAndLast[1][1], c.lastName);
  // A note exists exactly when the case expects a non-empty one.
  EXPECT_EQ(seen.hasNote, *c.note != '\0');
  EXPECT_EQ(seen.note, c.note);
  EXPECT_TRUE(messages_.empty());
}

// The cases straddle the limit of 5000: one row over already brings the note, exactly 5000 brings
// none.
INSTANTIATE_TEST_SUITE_P(
    Limit, DataPreviewRowsTest,
    ::testing::Values(RowCountCase{12000, "Data preview - 12000 row(s)", 5000,
                                   "Showing the first 5000 of 12000 rows.", "row 5000"},
                      RowCountCase{5001, "Data preview - 5001 row(s)", 5000, "Showing the first 5000 of 5001 rows.",
                                   "row 5000"},
                      RowCountCase{5000, "Data preview - 5000 row(s)", 5000, "", "row 5000"},
                      RowCountCase{3, "Data preview - 3 row(s)", 3, "", "row 3"}));

TEST_F(DataPreviewTest, ColumnsWithoutRowsAndNullCells) {
  // The filter matches none of the 4 rows, yet the query still has three columns for the headings.
  OpenRows(4, "SELECT id, name, NULL AS missing FROM t WHERE id > 100");
  SeenPreview empty;
  {
    ModalScript script;
    script.Custom(RecordPreview(&empty));
    RunPreview();
  }
  EXPECT_EQ(empty.title, "Data preview - 0 row(s)");
  EXPECT_EQ(empty.headings.size(), 3u);
  EXPECT_EQ(empty.items, 0);
  EXPECT_FALSE(empty.hasNote);

  // The same open report gets a new query, and the preview prepares it anew.
  frame_->GetInspectedReport()->sql = "SELECT id, NULL AS missing, name FROM t ORDER BY id";
  SeenPreview nulls;
  {
    ModalScript script;
    script.Custom(RecordPreview(&nulls));
    RunPreview();
  }
  EXPECT_EQ(nulls.items, 4);
  ASSERT_EQ(nulls.firstAndLast.size(), 2u);
  EXPECT_EQ(nulls.firstAndLast[0], (std::vector<wxString>{"1", "", "row 1"}));
  EXPECT_EQ(nulls.firstAndLast[1], (std::vector<wxString>{"4", "", "row 4"}));
}

TEST_F(DataPreviewTest, HeadingsAreTheColumnCaptions) {
  Quorvel* report = OpenRows(2);
  SeenPreview seen;
  {
    ModalScript script;
    script.Custom(RecordPreview(&seen));
    RunPreview();
  }
  // One heading per column name, each taken from the report's caption rather than the raw name.
  ASSERT_EQ(seen.headings.size(), report->columnNames.size());
  for (size_t c = 0; c < seen.headings.size(); ++c) {
    EXPECT_EQ(seen.headings[c], report->GetColumnCaption(static_cast<std::int32_t>(c)));
  }
  EXPECT_NE(seen.headings[0].Find("id"), wxNOT_FOUND) << seen.headings[0];
}

struct FailingCase {
  const char* label;
  const char* sql;
  bool missingFolder;
};

class DataPreviewFailureTest : public DataPreviewTest, public ::testing::WithParamInterface<FailingCase> {};

TEST_P(DataPreviewFailureTest, AFailingQueryIsReportedOnceAndOpensNoPreview) {
  const FailingCase c = GetParam();
  Quorvel* report = OpenRows(3, c.sql);
  // This case keeps the default query and points the connection at a file in a folder that does
  // not exist.
  if (c.missingFolder) {
    report->connectionString = SqliteConnectionString(folder_.File("no such folder/rows.db"));
  }
  std::vector<SeenMessage> seen;
  {
    ModalScript script;
    script.Message();  // the progress dialog's failure box; no preview after it
    RunPreview();
    seen = script.messages;
  }
  // Only the progress dialog's box is shown; a second message or a preview would break the script.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, "Generating report");
  EXPECT_FALSE(seen[0].message.empty());
  EXPECT_TRUE(seen[0].style & wxICON_ERROR);
  // A failed preparation must not leave the report's data marked valid.
  EXPECT_NE(report->dataValid, 1);
  // The fixture's own message log stays empty: the failure is reported only through that box.
  EXPECT_TRUE(messages_.empty());
}

// Each case is named by its label.
INSTANTIATE_TEST_SUITE_P(Queries, DataPreviewFailureTest,
                         ::testing::Values(FailingCase{"BadSql", "SELEC id FRM t", false},
                                           FailingCase{"MissingTable", "SELECT id FROM nowhere", false},
                                           // the engine refuses a statement without a result set
                                           FailingCase{"NoColumns", "DELETE FROM t WHERE id > 100", false},
                                           FailingCase{"MissingDatabaseFolder", nullptr, true}),
                         [](const auto& info) { return std::string(info.param.label); });

// No report tab is open, so the command starts no preparation and shows nothing.
TEST_F(DataPreviewTest, WithoutADesignTabNothingHappens) {
  {
    ModalScript script;
    RunPreview();
    EXPECT_EQ(script.generationDialogs, 0);
  }
  EXPECT_TRUE(messages_.empty());
}

}  // namespace
