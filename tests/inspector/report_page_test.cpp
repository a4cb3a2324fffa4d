// The report page: its rows for a new report, the server type choices, and
// the changes of name, styles, connection, page settings and limits with
// their refusals.
#include <chrono>

#include <wx/ffile.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include "base/debug_log.h"
#include "inspector_fixture.h"
#include "model/drag_shape.h"
#include "model/quorvel_section.h"
#include "support/report_fixture.h"
#include "model/report_writer.h"
#include "run_support/server_types.h"

namespace inspectortest {
namespace {


// Fixture whose tests all start from the report page of the fixture's report, so Find, Text, Rows
// and Change act on its rows. The host counters (modifiedCalls, repaints, treeFills,
// rulerRefreshes) begin each test from the fixture's state.
class ReportPageTest : public InspectorTest {
 protected:
  // The base SetUp runs first because it creates the inspector and the report that
  // ShowReportProperties needs.
  void SetUp() override {
    InspectorTest::SetUp();
    inspector->ShowReportProperties();
  }
};

// A report without connection strings gets no "Active connection" row, so the page holds exactly
// these 17 rows in this order. Only the paper width and height rows carry true in the last field;
// with the A4 default those sizes are fixed by the format.
TEST_F(ReportPageTest, NewReportShowsItsRowsAndDefaults) {
  EXPECT_EQ(inspector->GetPageName(), "Quorvels");
  EXPECT_EQ(inspector->GetManager()->GetPageCount(), 1u);
  const std::vector<Row> expected = {
      {"Quorvels", "wxPropertyCategory", "null", false},
      {"Report name", "wxStringProperty", "string", false},
      {"Page", "wxPropertyCategory", "null", false},
      {"Paper format", "wxEnumProperty", "long", false},
      {"Orientation", "wxEnumProperty", "long", false},
      {"Paper width mm", "wxIntProperty", "long", true},
      {"Paper height mm", "wxIntProperty", "long", true},
      {"Margin top mm", "wxIntProperty", "long", false},
      {"Margin left mm", "wxIntProperty", "long", false},
      {"Margin right mm", "wxIntProperty", "long", false},
      {"Margin bottom mm", "wxIntProperty", "long", false},
      {"Object styles", "wxLongStringProperty", "string", false},
      {"Generation", "wxPropertyCategory", "null", false},
      {"Timeout s", "wxIntProperty", "long", false},
      {"Maximum rows", "wxIntProperty", "long", false},
      {"Maximum data MiB", "wxIntProperty", "long", false},
      {"Batch rows", "wxIntProperty", "long", false},
  };
  EXPECT_EQ(Rows(), expected);
  // The defaults follow from A4: 210 by 297 mm, with 15 mm on every margin and an empty style
  // text.
  const std::pair<const char*, const char*> texts[] = {
      {"Report name", "Sales"},   {"Paper format", "A4"},     {"Orientation", "Portrait"},
      {"Paper width mm", "210"},  {"Paper height mm", "297"}, {"Margin top mm", "15"},
      {"Margin left mm", "15"},   {"Margin right mm", "15"},  {"Margin bottom mm", "15"},
      {"Object styles", ""},      {"Timeout s", "120"},       {"Maximum rows", "500000"},
      {"Maximum data MiB", "256"}, {"Batch rows", "256"}};
  for (const auto& [row, text] : texts) EXPECT_EQ(Text(row), text) << row;
  EXPECT_EQ(Find("Report name")->GetLabel(), "Report name");
}

// The paper choices carry the toolkit's paper ids as their values, not their positions. For
// example "Custom" sits last but carries 0, and "A4" carries 3. Change passes these values, as the
// page settings test does with 0L and 3L.
TEST_F(ReportPageTest, PaperFormatChoicesCarryTheToolkitIds) {
  const wxPGChoices& choices = Find("Paper format")->GetChoices();
  const std::pair<const char*, int> expected[] = {{"A0", 117}, {"A1", 118}, {"A2", 64},     {"A3", 12},
                                                   {"A4", 3},   {"A5", 14},  {"A6", 68},     {"Letter", 1},
                                                   {"Legal", 2}, {"Custom", 0}};
  ASSERT_EQ(choices.GetCount(), std::size(expected));
  for (unsigned i = 0; i < choices.GetCount(); ++i) {
    EXPECT_EQ(choices.GetLabel(i), expected[i].first);
    EXPECT_EQ(choices.GetValue(i), expected[i].second);
  }
  // Orientation values are 1 and 2. A new report starts at 1, and 3 is refused in the refusal
  // test.
  const wxPGChoices& orientations = Find("Orientation")->GetChoices();
  ASSERT_EQ(orientations.GetCount(), 2u);
  EXPECT_EQ(orientations.GetValue(0), 1);
  EXPECT_EQ(orientations.GetValue(1), 2);
}

// The connection row exists only once the report has connection strings by server type. It is
// placed at index 2, right after the report name.
TEST_F(ReportPageTest, ActiveConnectionListsTheServerTypesWithTheMainOneSelected) {
  EXPECT_EQ(Find("Active connection"), nullptr);
  report->connectionStringByServerType["SQLite"] = "Driver=SQLite;Database=/tmp/a.db";
  report->connectionStringByServerType["PostgreSQL"] =
      "Driver=PostgreSQL;Server=127.0.0.1;Port=5432;Database=x;Uid=u";
  // Making the main connection string equal to the SQLite entry is what selects "SQLite" in the
  // row.
  report->connectionString = report->connectionStringByServerType["SQLite"];
  const wxArrayString types = CollectReportServerTypes(report.get());
  // If the fixture strings stopped parsing, the later label and index checks would compare against
  // the wrong list. Stop here instead.
  ASSERT_EQ(types.size(), 2u) << "fixture strings must parse";
  inspector->ShowReportProperties();
  wxPGProperty* row = Find("Active connection");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(Rows()[2], (Row{"Active connection", "wxEnumProperty", "long", false}));
  const wxPGChoices& choices = row->GetChoices();
  ASSERT_EQ(choices.GetCount(), 2u);
  for (unsigned i = 0; i < 2; ++i) EXPECT_EQ(choices.GetLabel(i), types[i]);
  EXPECT_EQ(row->GetValueAsString(), "SQLite");

  // Choosing the other type applies its stored string and rebuilds the page.
  const int other = types.Index("PostgreSQL");
  // The choice values equal positions in the collected type list, so the index of "PostgreSQL" is
  // the value to send.
  ASSERT_TRUE(Change("Active connection", wxVariant(static_cast<long>(other))));
  EXPECT_EQ(host.appliedType, "PostgreSQL");
  EXPECT_EQ(host.appliedConnection, report->connectionStringByServerType["PostgreSQL"]);
  // Applying a connection fills the host's tree once and marks the report modified.
  EXPECT_EQ(host.treeFills, 1);
  EXPECT_TRUE(host.modified);

  // A number that is no position in the list applies nothing but still marks the report.
  host.appliedType.clear();
  inspector->ShowReportProperties();
  // 7 is beyond both positions of a two-entry list. The event is sent directly with that value,
  // and no type is applied. The modified count reaches 2: one from the earlier choice and one from
  // this event.
  SendChanged("Active connection", wxVariant(7L));
  EXPECT_TRUE(host.appliedType.empty());
  EXPECT_EQ(host.modifiedCalls, 2);
}

// A name or style change marks the report modified and repaints once. The layout revision is not
// raised here.
TEST_F(ReportPageTest, NameAndStylesAreWrittenAndMarkTheReportModified) {
  const std::uint64_t layout = report->layoutRevision;
  ASSERT_TRUE(Change("Report name", wxVariant("Invoices")));
  EXPECT_EQ(report->name, "Invoices");
  EXPECT_EQ(host.modifiedCalls, 1);
  EXPECT_EQ(host.repaints, 1);
  // The rule text parses into one style named "Title", whose text colour #FF0000 is the toolkit's
  // red.
  ASSERT_TRUE(Change("Object styles", wxVariant("Title => font:Sans 12; color:#FF0000")));
  ASSERT_EQ(report->styles.size(), 1u);
  EXPECT_EQ(report->styles[0].name, "Title");
  EXPECT_EQ(report->styles[0].textColour, *wxRED);
  EXPECT_EQ(report->layoutRevision, layout) << "the host drops the layout when marking";
}

TEST_F(ReportPageTest, StyleRulesShowWhatWasKeptOfThem) {
  // Four lines: a rule with an unknown key "colr", a comment, a rule with no name, and a bare
  // name. Only two styles survive.
  const wxString typed = "Title => colr:red; color:#FF0000\n# a note\n=> back:#00FF00\nBody";
  ASSERT_TRUE(Change("Object styles", wxVariant(typed)));
  ASSERT_EQ(report->styles.size(), 2u);
  // The row is rewritten to the formatted form of the kept styles, so it differs from the typed
  // text and drops "colr".
  EXPECT_EQ(Text("Object styles"), FormatStyleRules(report->styles));
  EXPECT_NE(Text("Object styles"), typed);
  EXPECT_FALSE(Text("Object styles").Contains("colr"));
  EXPECT_EQ(ParseStyleRules(Text("Object styles")).size(), 2u) << "what the row shows reads back the same";
}

// Each case rebuilds the page and marks the data prepared. Refused values must leave the settings
// and the modified count untouched. Of the accepted values, only changes to the row or data limits
// drop the prepared data; the timeout and the batch size keep it.
TEST_F(ReportPageTest, GenerationLimitsAreStoredOrRefusedWithTheirMessages) {
  struct Case {
    const char* row;
    long number;
    const char* message;  // empty when accepted
    bool dropsData;
  };
  const Case cases[] = {
      {"Timeout s", -1, "Generation settings cannot be negative.", false},
      {"Maximum rows", 0, "Maximum row count must be between 1 and 5000000.", false},
      {"Timeout s", 0, "", false},
      {"Batch rows", 512, "", false},
      {"Maximum rows", 1000, "", true},
      {"Maximum data MiB", 100, "", true},
  };
  for (const Case& c : cases) {
    inspector->ShowReportProperties();
    MarkPrepared(report.get());
    host.modifiedCalls = 0;
    const GenerationSettings before = report->GetGenerationSettings();
    SeenMessage seen;
    // An empty message string, tested by its first character, marks a case that is accepted.
    if (*c.message) {
      wxTEST_DIALOG(Change(c.row, wxVariant(c.number)), ExpectMessage(&seen));
      EXPECT_EQ(seen.message, c.message) << c.row;
      EXPECT_EQ(seen.caption, "Generation settings");
      EXPECT_TRUE(seen.style & wxICON_ERROR);
      EXPECT_TRUE(report->GetGenerationSettings() == before);
      EXPECT_EQ(host.modifiedCalls, 0) << c.row;
      EXPECT_EQ(Rows().size(), 17u) << "the rebuilt page holds no rows of the old one";
      // Only timeout and maximum rows are refused in the table, so the row's shown text is the old
      // value of one of those two.
      EXPECT_EQ(Text(c.row), wxString::Format("%ld", static_cast<long>(c.row == wxString("Timeout s")
                                                                            ? before.timeoutSeconds
                                                                            : before.maxRows)));
    } else {
      ASSERT_TRUE(Change(c.row, wxVariant(c.number))) << c.row;
      EXPECT_EQ(host.modifiedCalls, 1) << c.row;
      const GenerationSettings after = report->GetGenerationSettings();
      const std::uint32_t stored = c.row == wxString("Timeout s")      ? after.timeoutSeconds
                                   : c.row == wxString("Batch rows")   ? after.batchRows
                                   : c.row == wxString("Maximum rows") ? after.maxRows
                                                                       : after.maxDataMiB;
      EXPECT_EQ(stored, static_cast<std::uint32_t>(c.number)) << c.row;
    }
    // The refused cases and the timeout and batch cases must leave dataValid set; the two limit
    // cases must clear it.
    EXPECT_EQ(report->dataValid == 0, c.dropsData) << c.row << " " << c.number;
  }
  // A number beyond the field's range is refused, never wrapped.
  SeenMessage seen;
  // 4294967297 is 2^32 + 1. Wrapped into 32 bits it would become 1, a valid row count. The value
  // is refused instead, and maxRows keeps the 1000 stored by the earlier case.
  wxTEST_DIALOG(Change("Maximum rows", wxVariant(wxLongLong(4294967297LL))), ExpectMessage(&seen));
  EXPECT_EQ(seen.message, "Maximum row count must be between 1 and 5000000.");
  EXPECT_EQ(report->GetGenerationSettings().maxRows, 1000u);
}

TEST_F(ReportPageTest, PageSettingsAreStoredAndTheCanvasGetsThePrintableSize) {
  // Value 0 is "Custom", which makes both size rows editable.
  ASSERT_TRUE(Change("Paper format", wxVariant(0L)));
  EXPECT_EQ(report->GetPaperId(), 0);
  EXPECT_FALSE(Find("Paper width mm")->HasFlag(wxPG_PROP_READONLY));
  EXPECT_FALSE(Find("Paper height mm")->HasFlag(wxPG_PROP_READONLY));
  // Width 300 with height 297 is stored as 297 by 300. The row then shows 297. The canvas gets
  // 297−15−15 = 267 by 300−15−15 = 270. The rulers have been refreshed twice, after the format
  // change and after the width change.
  ASSERT_TRUE(Change("Paper width mm", wxVariant(300L)));
  // A custom size keeps the smaller side as its width.
  EXPECT_EQ(report->GetPaperSizeMm(), wxSize(297, 300));
  EXPECT_EQ(Text("Paper width mm"), "297");
  EXPECT_EQ(host.pageSize, wxSize(267, 270));
  EXPECT_EQ(host.rulerRefreshes, 2);

  // Unlike a name change, a page setting raises the layout revision, yet the prepared data stays
  // valid.
  const std::uint64_t layout = report->layoutRevision;
  MarkPrepared(report.get());
  // Back to A4 (value 3): the size is fixed at 210 by 297 and the width row is read-only again.
  ASSERT_TRUE(Change("Paper format", wxVariant(3L)));
  EXPECT_EQ(report->GetPaperSizeMm(), wxSize(210, 297));
  EXPECT_EQ(Text("Paper width mm"), "210");
  EXPECT_TRUE(Find("Paper width mm")->HasFlag(wxPG_PROP_READONLY));
  EXPECT_NE(report->layoutRevision, layout);
  EXPECT_EQ(report->dataValid, 1) << "page settings keep the data";

  // Landscape (2) turns A4 sideways: 297−30 = 267 by 210−30 = 180.
  ASSERT_TRUE(Change("Orientation", wxVariant(2L)));
  EXPECT_EQ(report->GetOrientation(), 2);
  EXPECT_EQ(host.pageSize, wxSize(267, 180));
}

TEST_F(ReportPageTest, RefusedPageSettingsShowTheModelsMessage) {
  struct Case {
    const char* row;
    long number;
    const char* message;
  };
  const Case cases[] = {
      {"Margin left mm", 100, "Page margins leave no printable area."},
      {"Margin top mm", -1, "Page margins cannot be negative."},
      {"Orientation", 3, "Orientation must be portrait or landscape."},
  };
  inspector->ShowReportProperties();
  // A right margin of 110 on the 210 mm A4 width means a left margin of 100 uses the whole width,
  // which is refused as leaving no printable area.
  ASSERT_TRUE(Change("Margin right mm", wxVariant(110L)));
  const wxPoint bottomRight = report->GetMarginBottomRight();
  for (const Case& c : cases) {
    host.modifiedCalls = 0;
    const wxPoint topLeft = report->GetMarginTopLeft();
    SeenMessage seen;
    // Every refusal shows a "Page settings" message and leaves the margins, the orientation and
    // the modified count as they were. The left margin row returns to 15.
    wxTEST_DIALOG(Change(c.row, wxVariant(c.number)), ExpectMessage(&seen));
    EXPECT_EQ(seen.message, c.message) << c.row;
    EXPECT_EQ(seen.caption, "Page settings");
    EXPECT_EQ(report->GetMarginTopLeft(), topLeft);
    EXPECT_EQ(report->GetMarginBottomRight(), bottomRight);
    EXPECT_EQ(report->GetOrientation(), 1);
    EXPECT_EQ(host.modifiedCalls, 0);
  }
  EXPECT_EQ(Text("Margin left mm"), "15");
}

TEST_F(ReportPageTest, RebuildIsTimedInTheDebugLog) {
  TempFolder folder;
  // The log is sent to a temporary folder and enabled only around one rebuild. Both settings are
  // reset afterwards so later tests write no log there. The file path is taken after the folder is
  // set.
  SetDebugLogFolderForTesting(folder.Path());
  const wxString path = DebugLogFilePath();
  SetDebugLogEnabled(true);
  inspector->ShowReportProperties();
  SetDebugLogEnabled(false);
  SetDebugLogFolderForTesting(wxString());
  wxString log;
  wxFFile file(path, "rb");
  ASSERT_TRUE(file.IsOpened());
  ASSERT_TRUE(file.ReadAll(&log, wxConvUTF8));
  EXPECT_NE(log.Find("[UI PropertyGrid] start"), wxNOT_FOUND);
  EXPECT_NE(log.Find("[UI PropertyGrid] done elapsedMs="), wxNOT_FOUND);
}

TEST_F(ReportPageTest, ShowingAnotherPageLeavesNoRowsBehind) {
  // Showing the section page and then the report page must replace the rows, not append to them.
  // ClearPage then empties the grid.
  auto* section = new QuorvelSection("Band", 50, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
  report->sections.push_back(section);
  inspector->ShowSectionProperties(section);
  inspector->ShowReportProperties();
  EXPECT_EQ(Rows().size(), 17u);
  EXPECT_EQ(Find("Section name"), nullptr);
  EXPECT_EQ(inspector->GetManager()->GetPageCount(), 1u);
  inspector->ClearPage();
  EXPECT_TRUE(Rows().empty());
}

// The texts of the description box under the grid.
wxString DescriptionText(wxPropertyGridManager* manager) {
  wxString text;
  // The description box is read as the joined labels of the manager's static text children.
  for (wxWindow* child : manager->GetChildren()) {
    if (auto* label = dynamic_cast<wxStaticText*>(child)) text += label->GetLabel();
  }
  return text;
}

TEST_F(ReportPageTest, ANewPageDescribesNoRowOfTheOldOne) {
  auto* section = new QuorvelSection("Band", 50, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
  report->sections.push_back(section);
  wxPropertyGridManager* manager = inspector->GetManager();
  wxPropertyGrid* grid = manager->GetGrid();
  // A click on the row's label, as the user selects it.
  const auto clickRow = [&](const wxString& name) {
    wxPGProperty* row = Find(name);
    ASSERT_NE(row, nullptr);
    grid->EnsureVisible(row);
    Pump();
    const wxRect rect = grid->GetPropertyRect(row, row);
    wxUIActionSimulator mouse;
    mouse.MouseMove(grid->ClientToScreen(wxPoint(rect.x + rect.width / 8, rect.y + rect.height / 2)));
    Pump();
    mouse.MouseClick();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (grid->GetSelection() != row && std::chrono::steady_clock::now() < end) Pump();
    Pump();
  };
  inspector->ShowSectionProperties(section);
  clickRow("Hide when");
  // The box must describe the section row before the page switch, or the empty box afterwards
  // would prove nothing.
  ASSERT_TRUE(DescriptionText(manager).Contains("Hide when")) << "the box describes the selected row";
  inspector->ShowReportProperties();
  Pump();
  EXPECT_EQ(DescriptionText(manager), "");
  inspector->ShowSectionProperties(section);
  clickRow("Hide when");
  ASSERT_TRUE(DescriptionText(manager).Contains("Hide when"));
  inspector->ClearPage();
  EXPECT_EQ(DescriptionText(manager), "");
}

TEST_F(ReportPageTest, RenamingASubreportRenamesTheElementsThatNameIt) {
  // The page shows a subreport; its parent holds two elements naming it.
  Quorvel parent("Parent");
  auto* band = new QuorvelSection("Band", 50, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
  parent.sections.push_back(band);
  auto* first = new DragShape(ShapeKind::SubReport, "Sales", "", band);
  auto* second = new DragShape(ShapeKind::SubReport, "Sales", "", band);
  auto* label = new DragShape(ShapeKind::Label, "Sales", "Sales", band);
  band->shapes = {first, second, label};
  Quorvel* sub = report.release();
  sub->name = "Sales";
  sub->isSubreport = true;
  parent.subReports.push_back(sub);
  auto* other = new Quorvel("Totals");
  other->isSubreport = true;
  parent.subReports.push_back(other);
  report.reset(new Quorvel("unused"));
  host.report = sub;
  host.parent = &parent;
  inspector->ShowReportProperties();

  // Renaming the subreport renames the two subreport elements that carry its old name. The label
  // keeps its name, and the report is marked modified once.
  ASSERT_TRUE(Change("Report name", wxVariant("Sales by month")));
  EXPECT_EQ(sub->name, "Sales by month");
  EXPECT_EQ(first->name, "Sales by month");
  EXPECT_EQ(second->name, "Sales by month");
  EXPECT_EQ(label->name, "Sales") << "only subreport elements link by name";
  EXPECT_EQ(host.modifiedCalls, 1);

  SeenMessage seen;
  // "Totals" is taken by a sibling subreport. The rename is refused under a "Rename" caption, and
  // the row shows the kept name again.
  wxTEST_DIALOG(Change("Report name", wxVariant("Totals")), ExpectMessage(&seen));
  EXPECT_EQ(seen.message, "A subreport is already named \"Totals\".");
  EXPECT_EQ(seen.caption, "Rename");
  EXPECT_EQ(sub->name, "Sales by month");
  EXPECT_EQ(first->name, "Sales by month");
  EXPECT_EQ(Text("Report name"), "Sales by month");
  EXPECT_EQ(host.modifiedCalls, 1);

  // A top-level report has no elements to follow it.
  host.report = report.get();
  host.parent = nullptr;
  inspector->ShowReportProperties();
  ASSERT_TRUE(Change("Report name", wxVariant("Totals")));
  EXPECT_EQ(report->name, "Totals");
  EXPECT_EQ(first->name, "Sales by month");
}

TEST_F(ReportPageTest, AChangeForThePageOfAnotherReportIsDropped) {
  // The page was built for this report; then another tab became current.
  Quorvel other("Other");
  // The host's current report is no longer the one the page was built for. Change still succeeds
  // but writes to neither report and marks nothing. Restoring the host's report makes the same
  // change apply.
  host.report = &other;
  ASSERT_TRUE(Change("Report name", wxVariant("Typed")));
  EXPECT_EQ(other.name, "Other");
  EXPECT_EQ(report->name, "Sales");
  EXPECT_EQ(host.modifiedCalls, 0);
  host.report = report.get();
  ASSERT_TRUE(Change("Report name", wxVariant("Typed")));
  EXPECT_EQ(report->name, "Typed");
}

TEST_F(ReportPageTest, UnknownRowsOnlyFinish) {
  // A row the page does not know only marks the report modified once and writes no field.
  inspector->GetPropertyPage()->Append(new wxStringProperty("Something else", wxPG_LABEL, "x"));
  ASSERT_TRUE(Change("Something else", wxVariant("y")));
  EXPECT_EQ(host.modifiedCalls, 1);
  EXPECT_EQ(report->name, "Sales");
}

}  // namespace
}  // namespace inspectortest
