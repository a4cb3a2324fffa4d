// Rows of numbers on every page take a typed text only when it reads whole
// as their number. Anything else is refused whole with one message: nothing
// of it is written, the report stays unmodified and the row shows its value
// again.
#include <functional>
#include <string>

#include "chart/definition/chart_definition.h"
#include "inspector/real_number_property.h"
#include "inspector_fixture.h"
#include "model/drag_shape.h"
#include "model/quorvel_section.h"
#include "support/case_names.h"

namespace inspectortest {
namespace {

using namespace reportchart;

// Fails the test on any modal dialog while it lives, instead of showing it.
class NoDialogs : public GTestModalHook {
 public:
  NoDialogs() : GTestModalHook(__FILE__, __LINE__, "NoDialogs") {}
  // Expectations are checked when the object is destroyed, so the braces around each use mark
  // exactly which calls must show no dialog.
  ~NoDialogs() override { CheckUnmetExpectations(); }
};

// Which Show* call NumberRowsTest::Show makes. Group also selects the group "g_region" first.
enum class Page { Report, Section, Frame, Label, Subreport, Chart, Group };

// Formats a pair as "x; y", the separator the pair rows read, so held values compare directly with
// typed pair texts.
wxString Pair(int first, int second) { return wxString::Format("%d; %d", first, second); }
wxString Number(long value) { return wxString::Format("%ld", value); }

// What the pages show.
struct Objects {
  // Read-only view of the objects handed to the case tables' held functions. Those are captureless
  // lambdas and cannot reach the fixture, so they get this instead.
  const Quorvel* report = nullptr;
  const QuorvelSection* section = nullptr;
  const DragShape* frame = nullptr;
  const DragShape* label = nullptr;
  const DragShape* subreport = nullptr;
  const DragShape* chart = nullptr;
};

// One report with an object for every page that has rows of numbers.
class NumberRowsTest : public InspectorTest {
 protected:
  // Builds one report with a 200 × 280 page and 15 mm margins, a Details section, and a frame,
  // label, subreport and chart. Each shape sits at (10, 20) with size 200 × 100. Two groups make a
  // Level of 2 possible.
  void SetUp() override {
    InspectorTest::SetUp();
    wxString error;
    // The page settings must validate; otherwise the report-page rows would start from an unknown
    // state.
    ASSERT_TRUE(report->ValidatePageSettings(0, kOrientationPortrait, wxSize(200, 280), wxPoint(15, 15),
                                             wxPoint(15, 15), &error))
        << error;
    section = new QuorvelSection("Details", 60, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
    report->sections.push_back(section);
    host.section = section;
    frame = AddShape(ShapeKind::Frame, "frame");
    label = AddShape(ShapeKind::Label, "label");
    subreport = AddShape(ShapeKind::SubReport, "Lines");
    chart = AddShape(ShapeKind::Chart, "chart");
    // A histogram, whose single series the "chart series count" case relies on.
    chart->chart.type = ChartKind::Histogram;
    chart->chart.targetLines.resize(1);
    // A known target value, so the chart's target rows exist and have a value before any typing.
    chart->chart.targetLines[0].value = 2.5;
    for (const char* id : {"g_region", "g_city"}) {
      ReportGroup group;
      group.id = id;
      report->groups->AddGroup(group);
    }
    // Filled only after every object above exists, so no pointer in it is null.
    objects = {report.get(), section, frame, label, subreport, chart};
  }

  DragShape* AddShape(std::int32_t kind, const wxString& name) {
    auto* shape = new DragShape(kind, name, wxString(), section);
    shape->x = 10;
    shape->y = 20;
    shape->width = 200;
    shape->height = 100;
    section->shapes.push_back(shape);
    return shape;
  }

  void Show(Page page) {
    switch (page) {
      case Page::Report:
        inspector->ShowReportProperties();
        break;
      case Page::Section:
        inspector->ShowSectionProperties(section);
        break;
      case Page::Frame:
        inspector->ShowShapeProperties(frame);
        break;
      case Page::Label:
        inspector->ShowShapeProperties(label);
        break;
      case Page::Subreport:
        inspector->ShowSubreportProperties(subreport);
        break;
      case Page::Chart:
        inspector->ShowShapeProperties(chart);
        break;
      case Page::Group:
        // The group is selected before its page is shown, so the page shows "g_region".
        inspector->SetSelectedGroupId("g_region");
        inspector->ShowListItemProperties("Groups", "g_region");
        break;
    }
  }

  // A row by name; "Position.x" is the child x of the Position row.
  wxPGProperty* RowOf(const wxString& name) const {
    // BeforeFirst gives the whole name when there is no '.', so parent == name marks a plain row.
    // "Position.x" gives parent "Position" and child "x", matched against the child labels.
    const wxString parent = name.BeforeFirst('.');
    wxPGProperty* row = Find(parent);
    if (row == nullptr || parent == name) return row;
    const wxString child = name.AfterFirst('.');
    for (unsigned int i = 0; i < row->GetChildCount(); ++i) {
      if (row->Item(i)->GetLabel() == child) return row->Item(i);
    }
    return nullptr;
  }

  // Types the text into the row. With `stored`, expects the text taken and
  // `held` to give `stored` afterwards; without, expects it refused whole.
  void ExpectTyped(const wxString& row, const wxString& typed, const char* stored,
                   const std::function<wxString()>& held) {
    wxPGProperty* property = RowOf(row);
    ASSERT_NE(property, nullptr) << row.utf8_string();
    // Snapshot of the row text, the held value and the modified count, taken before typing; the
    // refused path compares against all three.
    const wxString shown = property->GetValueAsString();
    const wxString before = held();
    const int modified = host.modifiedCalls;
    if (stored != nullptr) {
      {
        // Any dialog while an accepted text is typed fails the test.
        NoDialogs none;
        Type(property, typed);
      }
      EXPECT_EQ(held(), wxString::FromUTF8(stored)) << "typed " << typed.utf8_string();
      // Requires at least one modified call, not exactly one, so an edit that notifies more than
      // once still passes.
      EXPECT_GT(host.modifiedCalls, modified);
      return;
    }
    SeenMessage seen;
    wxTEST_DIALOG(Type(property, typed), ExpectMessage(&seen));
    EXPECT_EQ(seen.count, 1);
    // A child of a pair is refused for its pair.
    EXPECT_EQ(seen.caption, row.BeforeFirst('.'));
    // The message quotes the refused text exactly as typed, blanks included.
    EXPECT_NE(seen.message.Find("\"" + typed + "\""), wxNOT_FOUND) << seen.message.utf8_string();
    // The message must carry the error icon.
    EXPECT_NE(seen.style & wxICON_ERROR, 0);
    EXPECT_EQ(held(), before) << "nothing of " << typed.utf8_string() << " is written";
    EXPECT_EQ(host.modifiedCalls, modified);
    // The row is looked up by name again instead of reusing property, so the checks read the row
    // the page shows now.
    ASSERT_NE(RowOf(row), nullptr);
    EXPECT_EQ(RowOf(row)->GetValueAsString(), shown);
    // The open editor goes back to the row's value instead of keeping the refused text.
    EXPECT_EQ(EditorText(), shown) << "the row shows its value again";
  }

  QuorvelSection* section = nullptr;
  DragShape* frame = nullptr;
  DragShape* label = nullptr;
  DragShape* subreport = nullptr;
  DragShape* chart = nullptr;
  Objects objects;
};

// Every row of numbers: one text that does not read, then one that does.
struct NumberRow {
  const char* what;
  Page page;
  const char* row;
  const char* refused;
  const char* typed;
  const char* stored;
  // A plain function pointer; the captureless lambdas in the table convert to it.
  wxString (*held)(const Objects&);
};

class NumberRowTest : public NumberRowsTest, public ::testing::WithParamInterface<NumberRow> {};

// Stored values follow from SetUp. Typing 35 in Position.x gives "35; 20" because y stays 20.
// Typing 55 in Size.height gives "200; 55". A series count of 3 stores 1 for the histogram. Level
// 2 is g_region's 0-based index 1 plus 1. "4294967296" is 2^32, beyond the maximum-rows range.
const NumberRow kNumberRows[] = {
    {"report paper width", Page::Report, "Paper width mm", "190mm", "190", "190",
     [](const Objects& o) { return Number(o.report->GetPaperSizeMm().x); }},
    {"report paper height", Page::Report, "Paper height mm", "2 50", "250", "250",
     [](const Objects& o) { return Number(o.report->GetPaperSizeMm().y); }},
    {"report top margin", Page::Report, "Margin top mm", "", "20", "20",
     [](const Objects& o) { return Number(o.report->GetMarginTopLeft().y); }},
    {"report left margin", Page::Report, "Margin left mm", "2x", "20", "20",
     [](const Objects& o) { return Number(o.report->GetMarginTopLeft().x); }},
    {"report right margin", Page::Report, "Margin right mm", "--2", "20", "20",
     [](const Objects& o) { return Number(o.report->GetMarginBottomRight().x); }},
    {"report bottom margin", Page::Report, "Margin bottom mm", "1.5", "20", "20",
     [](const Objects& o) { return Number(o.report->GetMarginBottomRight().y); }},
    {"report timeout", Page::Report, "Timeout s", "30s", "30", "30",
     [](const Objects& o) { return Number(o.report->GetGenerationSettings().timeoutSeconds); }},
    {"report maximum rows", Page::Report, "Maximum rows", "4294967296", "1000", "1000",
     [](const Objects& o) { return Number(o.report->GetGenerationSettings().maxRows); }},
    {"report maximum data", Page::Report, "Maximum data MiB", "64 MiB", "64", "64",
     [](const Objects& o) { return Number(o.report->GetGenerationSettings().maxDataMiB); }},
    {"report batch rows", Page::Report, "Batch rows", "1e2", "100", "100",
     [](const Objects& o) { return Number(o.report->GetGenerationSettings().batchRows); }},
    {"section height", Page::Section, "Height", "12mm", "45", "45",
     [](const Objects& o) { return Number(o.section->height); }},
    {"frame position", Page::Frame, "Position", "12x; 7", "30; 40", "30; 40",
     [](const Objects& o) { return Pair(o.frame->x, o.frame->y); }},
    {"frame position x", Page::Frame, "Position.x", "12x", "35", "35; 20",
     [](const Objects& o) { return Pair(o.frame->x, o.frame->y); }},
    {"frame position y", Page::Frame, "Position.y", "", "45", "10; 45",
     [](const Objects& o) { return Pair(o.frame->x, o.frame->y); }},
    {"frame size", Page::Frame, "Size", "120; 5o", "120; 50", "120; 50",
     [](const Objects& o) {
       return Pair(o.frame->width, o.frame->height);
     }},
    {"frame size width", Page::Frame, "Size.width", "1 30", "130", "130; 100",
     [](const Objects& o) {
       return Pair(o.frame->width, o.frame->height);
     }},
    {"frame size height", Page::Frame, "Size.height", "99999999999", "55", "200; 55",
     [](const Objects& o) {
       return Pair(o.frame->width, o.frame->height);
     }},
    {"frame border width", Page::Frame, "Border width", "3px", "3", "3",
     [](const Objects& o) { return Number(o.frame->borderWidth); }},
    {"label maximum lines", Page::Label, "Maximum lines", "four", "4", "4",
     [](const Objects& o) { return Number(o.label->maxLines); }},
    {"subreport position", Page::Subreport, "Position", "30; 40; 50", "30; 40", "30; 40",
     [](const Objects& o) {
       return Pair(o.subreport->x, o.subreport->y);
     }},
    {"subreport size", Page::Subreport, "Size", "150", "150; 60", "150; 60",
     [](const Objects& o) {
       return Pair(o.subreport->width, o.subreport->height);
     }},
    {"subreport border width", Page::Subreport, "Border width", "2x", "2", "2",
     [](const Objects& o) { return Number(o.subreport->borderWidth); }},
    {"chart position", Page::Chart, "Position", "; 40", "30; 40", "30; 40",
     [](const Objects& o) {
       return Pair(o.chart->x, o.chart->y);
     }},
    {"chart size", Page::Chart, "Size", "150x120", "150; 120", "150; 120",
     [](const Objects& o) {
       return Pair(o.chart->width, o.chart->height);
     }},
    {"chart category limit", Page::Chart, "Category limit", "25x", "25", "25",
     [](const Objects& o) { return Number(o.chart->chart.limit); }},
    {"chart dynamic series limit", Page::Chart, "Dynamic series limit", "5 5", "5", "5",
     [](const Objects& o) { return Number(o.chart->chart.dynamicSeriesLimit); }},
    {"chart histogram bins", Page::Chart, "Histogram bins", "", "12", "12",
     [](const Objects& o) { return Number(o.chart->chart.histogramBins); }},
    // A histogram has one series whatever is typed.
    {"chart series count", Page::Chart, "Series count", "2x", "3", "1",
     [](const Objects& o) { return Number(static_cast<long>(o.chart->chart.series.size())); }},
    {"chart target line count", Page::Chart, "Target line count", "two", "2", "2",
     [](const Objects& o) {
       return Number(static_cast<long>(o.chart->chart.targetLines.size()));
     }},
    {"chart target width", Page::Chart, "Target 1 width", "3pt", "3", "3",
     [](const Objects& o) { return Number(o.chart->chart.targetLines[0].width); }},
    {"chart target value", Page::Chart, "Target 1 value", "1,5", "1.5", "1.5",
     [](const Objects& o) { return RealNumberText(o.chart->chart.targetLines[0].value); }},
    {"chart border width", Page::Chart, "Chart border width", "-", "2", "2",
     [](const Objects& o) { return Number(o.chart->chart.borderWidth); }},
    {"group level", Page::Group, "Level", "1st", "2", "2",
     [](const Objects& o) { return Number(o.report->groups->IndexOfId("g_region") + 1); }},
    {"group rows with header", Page::Group, "Rows with header", "3 rows", "3", "3",
     [](const Objects& o) { return Number(o.report->groups->groups.front().orphanRows); }},
};

// The same row first refuses a text, then takes one, so a refusal must leave it ready for the next
// edit.
TEST_P(NumberRowTest, TakesOnlyATextThatReadsWhole) {
  const NumberRow& c = GetParam();
  Show(c.page);
  const auto held = [&] { return c.held(objects); };
  ExpectTyped(c.row, c.refused, nullptr, held);
  // The second step depends on the row being left intact by the first, so it is skipped once that
  // fails.
  if (HasFailure()) return;
  // The row takes the next edit.
  ExpectTyped(c.row, c.typed, c.stored, held);
}

INSTANTIATE_TEST_SUITE_P(EveryPage, NumberRowTest, ::testing::ValuesIn(kNumberRows), testsupport::NameFromWhat());

// Texts typed where one whole number is read.
struct WholeText {
  const char* what;
  const char* typed;
  const char* stored;  // null: refused
};

// A whole number reads in the signed 32-bit range -2147483648 to 2147483647, with an optional
// single sign and blanks only around it. Fractions, exponents, hex, inner blanks and empty text
// are refused.
const WholeText kWholeTexts[] = {
    {"digits", "30", "30"},
    {"blanks around", "  30 ", "30"},
    {"plus sign", "+30", "30"},
    {"minus sign", "-30", "-30"},
    {"leading zero", "030", "30"},
    {"largest", "2147483647", "2147483647"},
    {"smallest", "-2147483648", "-2147483648"},
    {"letters after", "12x", nullptr},
    {"letters inside", "1x2", nullptr},
    {"letters before", "x12", nullptr},
    {"blank inside", "1 2", nullptr},
    {"empty", "", nullptr},
    {"only blanks", "   ", nullptr},
    {"sign alone", "-", nullptr},
    {"two signs", "--1", nullptr},
    {"plus and minus", "+-1", nullptr},
    {"fraction", "1.5", nullptr},
    {"exponent", "1e3", nullptr},
    {"hexadecimal", "0x10", nullptr},
    {"beyond 32 bits", "2147483648", nullptr},
    {"below 32 bits", "-2147483649", nullptr},
    {"far beyond 64 bits", "99999999999999999999", nullptr},
};

class WholeTextTest : public NumberRowsTest, public ::testing::WithParamInterface<WholeText> {};

// The same texts on a plain whole-number row.
TEST_P(WholeTextTest, BorderWidth) {
  Show(Page::Frame);
  ExpectTyped("Border width", GetParam().typed, GetParam().stored, [this] { return Number(frame->borderWidth); });
}

// The same texts on Position.x. y stays at the 20 set by AddShape.
TEST_P(WholeTextTest, ChildOfAPair) {
  Show(Page::Frame);
  const char* stored = GetParam().stored;
  // Kept in a std::string that outlives the call, since ExpectTyped receives its c_str().
  const std::string pair = stored != nullptr ? std::string(stored) + "; 20" : std::string();
  ExpectTyped("Position.x", GetParam().typed, stored != nullptr ? pair.c_str() : nullptr,
              [this] { return Pair(frame->x, frame->y); });
}

// The same texts as the first half of a full pair with 7 as the second, so the first part alone
// decides.
TEST_P(WholeTextTest, FirstOfAPair) {
  Show(Page::Frame);
  const char* stored = GetParam().stored;
  const std::string pair = stored != nullptr ? std::string(stored) + "; 7" : std::string();
  ExpectTyped("Position", wxString::FromUTF8(GetParam().typed) + "; 7", stored != nullptr ? pair.c_str() : nullptr,
              [this] { return Pair(frame->x, frame->y); });
}

INSTANTIATE_TEST_SUITE_P(Texts, WholeTextTest, ::testing::ValuesIn(kWholeTexts), testsupport::NameFromWhat());

// Texts typed where a pair is read.
const WholeText kPairTexts[] = {
    {"two numbers", "30; 40", "30; 40"},
    {"no blank", "30;40", "30; 40"},
    {"blanks around", "  30 ;  40 ", "30; 40"},
    {"signs", "+3; -4", "3; -4"},
    {"extremes", "2147483647; -2147483648", "2147483647; -2147483648"},
    {"letters after the second", "12; 7x", nullptr},
    {"one number", "12", nullptr},
    {"second missing", "12;", nullptr},
    {"first missing", "; 7", nullptr},
    {"extra part", "1; 2; 3", nullptr},
    {"extra separator", "1; 2;", nullptr},
    {"only a separator", ";", nullptr},
    {"comma", "12, 7", nullptr},
    {"second beyond 32 bits", "12; 2147483648", nullptr},
};

// Pairs read as two whole numbers separated by ';', blanks allowed around either. One part, three
// parts, a missing part or a comma is refused.
class PairTextTest : public NumberRowsTest, public ::testing::WithParamInterface<WholeText> {};

TEST_P(PairTextTest, Position) {
  Show(Page::Frame);
  ExpectTyped("Position", GetParam().typed, GetParam().stored, [this] { return Pair(frame->x, frame->y); });
}

INSTANTIATE_TEST_SUITE_P(Texts, PairTextTest, ::testing::ValuesIn(kPairTexts), testsupport::NameFromWhat());

// Texts typed where a real number is read: a "." decimal point whatever
// the locale (the test locale has a decimal comma).
const WholeText kRealTexts[] = {
    {"decimal point", "1.5", "1.5"},
    {"whole", "7", "7"},
    {"negative", "-0.25", "-0.25"},
    {"exponent", "1e3", "1000"},
    {"blanks around", " 2.75 ", "2.75"},
    {"decimal comma", "1,5", nullptr},
    {"letters", "abc", nullptr},
    {"letters after", "1.5x", nullptr},
    {"empty", "", nullptr},
    {"not a number", "nan", nullptr},
    {"infinity", "inf", nullptr},
    {"beyond the range", "1e999", nullptr},
};

class RealTextTest : public NumberRowsTest, public ::testing::WithParamInterface<WholeText> {};

// Reals read with "." whatever the locale. "1,5" is refused here although the test locale's
// decimal separator is a comma. nan, inf and overflow such as 1e999 are refused.
TEST_P(RealTextTest, TargetLineValue) {
  Show(Page::Chart);
  ExpectTyped("Target 1 value", GetParam().typed, GetParam().stored,
              [this] { return RealNumberText(chart->chart.targetLines[0].value); });
}

INSTANTIATE_TEST_SUITE_P(Texts, RealTextTest, ::testing::ValuesIn(kRealTexts), testsupport::NameFromWhat());

// A value still being typed goes to the object the page shows before it
// shows another one; a text that does not read is refused there too.
TEST_F(NumberRowsTest, TextThatDoesNotReadIsRefusedWhenAnotherElementIsShown) {
  Show(Page::Frame);
  // This test edits through the grid's editor directly rather than Type, to leave an edit pending
  // without Enter.
  wxPropertyGrid* grid = inspector->GetManager()->GetGrid();
  ASSERT_TRUE(grid->SelectProperty(Find("Position"), true));
  auto* editor = dynamic_cast<wxTextCtrl*>(grid->GetEditorControl());
  ASSERT_NE(editor, nullptr);
  // SetValue changes the editor text without Enter, so the edit is only pending.
  editor->SetValue("12x; 7");
  ASSERT_TRUE(grid->IsEditorsValueModified());
  SeenMessage seen;
  // Showing the label must first commit the frame's pending text, which is refused with its
  // message.
  wxTEST_DIALOG(inspector->ShowShapeProperties(label), ExpectMessage(&seen));
  Pump();
  EXPECT_EQ(seen.caption, "Position");
  // The frame keeps its SetUp position of (10, 20).
  EXPECT_EQ(Pair(frame->x, frame->y), "10; 20");
  EXPECT_EQ(host.modifiedCalls, 0);
  // The refusal does not block the switch: the label is shown afterwards.
  EXPECT_EQ(inspector->GetCurrentElement(), label);
}

// After a refused text the row is left as it was before the typing: its
// text shows the value again and is not marked typed into, so moving on
// neither refuses the text a second time nor writes it. Refused at Enter or
// when the row is left with the text typed.
struct RefusedThenLeft {
  // One row and a text it refuses, used twice: once ended with Enter, once left pending and
  // committed as leaving the row does.
  const char* what;
  Page page;
  const char* row;
  const char* refused;
};

const RefusedThenLeft kRefusedThenLeft[] = {
    {"whole number", Page::Frame, "Border width", "3px"},
    {"child of a pair", Page::Frame, "Position.x", "12x"},
    {"pair", Page::Frame, "Size", "120; 5o"},
    {"real number", Page::Chart, "Target 1 value", "1,5"},
    {"section height", Page::Section, "Height", "12mm"},
};

class RefusedThenLeftTest : public NumberRowsTest, public ::testing::WithParamInterface<RefusedThenLeft> {};

// After each refusal the row must be left as it was, so a later commit neither shows a second
// message nor writes anything.
TEST_P(RefusedThenLeftTest, LeavesNothingTyped) {
  const RefusedThenLeft& c = GetParam();
  Show(c.page);
  wxPGProperty* row = RowOf(c.row);
  ASSERT_NE(row, nullptr);
  const wxString shown = row->GetValueAsString();
  wxPropertyGrid* grid = inspector->GetManager()->GetGrid();
  // Checks the editor text, the modified flag, a silent commit and the unchanged row value. A
  // second refusal here would show a dialog and fail under NoDialogs.
  const auto expectLeftAsItWas = [&](const char* how) {
    SCOPED_TRACE(how);
    EXPECT_EQ(EditorText(), shown);
    EXPECT_FALSE(grid->IsEditorsValueModified());
    {
      NoDialogs none;
      inspector->CommitPendingEdit();
      Pump();
    }
    ASSERT_NE(RowOf(c.row), nullptr);
    EXPECT_EQ(RowOf(c.row)->GetValueAsString(), shown);
    EXPECT_EQ(host.modifiedCalls, 0);
  };

  SeenMessage atEnter;
  wxTEST_DIALOG(Type(row, c.refused), ExpectMessage(&atEnter));
  ASSERT_EQ(atEnter.count, 1);
  expectLeftAsItWas("refused at Enter");

  auto* editor = dynamic_cast<wxTextCtrl*>(grid->GetEditorControl());
  ASSERT_NE(editor, nullptr);
  // Types the refused text again without Enter, then commits as the grid does when the row is
  // left.
  editor->SetValue(c.refused);
  ASSERT_TRUE(grid->IsEditorsValueModified());
  SeenMessage onLeaving;
  wxTEST_DIALOG(grid->CommitChangesFromEditor(), ExpectMessage(&onLeaving));
  ASSERT_EQ(onLeaving.count, 1);
  expectLeftAsItWas("refused on leaving the row");
}

INSTANTIATE_TEST_SUITE_P(Rows, RefusedThenLeftTest, ::testing::ValuesIn(kRefusedThenLeft), testsupport::NameFromWhat());

// A value taken after a refused text is what the row's open editor shows,
// at once and after every further edit, while the row stays selected. The
// row is typed into as a user does: a value, a text it refuses, then
// another value, each ended with Enter.
struct TakenAfterRefused {
  // A value, a refused text, and two more values typed one after another into the same open row.
  const char* what;
  Page page;
  const char* row;
  const char* first;
  const char* refused;
  const char* second;
  const char* third;
};

// E.g. "Target 1 value": 7 is taken, "1,5" is refused and the editor shows 7 again, then 4.5 and
// 1e3 are each taken and shown.
const TakenAfterRefused kTakenAfterRefused[] = {
    {"real number", Page::Chart, "Target 1 value", "7", "1,5", "4.5", "1e3"},
    {"whole number", Page::Frame, "Border width", "2", "3px", "4", "5"},
    {"chart whole number", Page::Chart, "Target 1 width", "2", "3pt", "4", "5"},
    {"child of a pair", Page::Frame, "Position.x", "30", "12x", "40", "50"},
    {"pair", Page::Frame, "Size", "120; 50", "120; 5o", "130; 60", "140; 70"},
    {"section height", Page::Section, "Height", "45", "12mm", "50", "55"},
};

class TakenAfterRefusedTest : public NumberRowsTest, public ::testing::WithParamInterface<TakenAfterRefused> {};

TEST_P(TakenAfterRefusedTest, EditorShowsTheValueTaken) {
  const TakenAfterRefused& c = GetParam();
  Show(c.page);
  wxPropertyGrid* grid = inspector->GetManager()->GetGrid();
  // The row must stay selected and its editor show exactly the row's value, not marked modified.
  const auto expectShown = [&](const char* when) {
    SCOPED_TRACE(when);
    wxPGProperty* row = RowOf(c.row);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(grid->GetSelection(), row) << "the row stays open";
    EXPECT_EQ(EditorText(), row->GetValueAsString());
    EXPECT_FALSE(grid->IsEditorsValueModified());
  };
  {
    NoDialogs none;
    Type(RowOf(c.row), c.first);
  }
  expectShown("first value");
  // The value after the first edit, which the refused text must not change.
  const wxString shown = RowOf(c.row)->GetValueAsString();
  SeenMessage seen;
  wxTEST_DIALOG(Type(RowOf(c.row), c.refused), ExpectMessage(&seen));
  ASSERT_EQ(seen.count, 1);
  // After the refusal the editor shows that value again.
  EXPECT_EQ(EditorText(), shown);
  const int modified = host.modifiedCalls;
  {
    NoDialogs none;
    Type(RowOf(c.row), c.second);
  }
  EXPECT_GT(host.modifiedCalls, modified) << "the value is written";
  ASSERT_NE(RowOf(c.row), nullptr);
  // The value after the refusal must differ from the one before it, proving the edit after a
  // refusal was written.
  EXPECT_NE(RowOf(c.row)->GetValueAsString(), shown);
  expectShown("value after the refused text");
  {
    NoDialogs none;
    Type(RowOf(c.row), c.third);
  }
  expectShown("next value");
}

INSTANTIATE_TEST_SUITE_P(Rows, TakenAfterRefusedTest, ::testing::ValuesIn(kTakenAfterRefused),
                         testsupport::NameFromWhat());

// The same as a user did it in a chart's first target line (the test locale
// has a decimal comma): the chart and the editor show 4.5.
TEST_F(NumberRowsTest, TargetValueAfterARefusedCommaShowsInItsEditor) {
  // Set before the page is shown, so the row starts from 1.
  chart->chart.targetLines[0].value = 1;
  Show(Page::Chart);
  Type("Target 1 value", "2.5");
  SeenMessage seen;
  // Refused because the comma is not the rows' decimal point, although the test locale uses it.
  wxTEST_DIALOG(Type("Target 1 value", "3,5"), ExpectMessage(&seen));
  ASSERT_EQ(seen.count, 1);
  EXPECT_EQ(EditorText(), "2.5");
  Type("Target 1 value", "4.5");
  // Exact comparison is sound because 4.5 is exactly representable as a double.
  EXPECT_EQ(chart->chart.targetLines[0].value, 4.5);
  EXPECT_EQ(Text("Target 1 value"), "4.5");
  EXPECT_EQ(EditorText(), "4.5");
}

}  // namespace
}  // namespace inspectortest
