// The subreport element page: its rows, the connecting-parameter choices,
// and renames and links written to the subreport.
#include "inspector/size_property.h"
#include "inspector_fixture.h"
#include "model/drag_shape.h"
#include "model/quorvel_section.h"

namespace inspectortest {
namespace {

// Fixture: one Details section holding a 300×80 subreport element "Lines" and a subreport with the
// same name, plus one report parameter, one variable and four data fields that feed the
// connecting-parameter choices.
class SubreportPageTest : public InspectorTest {
 protected:
  void SetUp() override {
    InspectorTest::SetUp();
    section = new QuorvelSection("Details", 200, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
    report->sections.push_back(section);
    // The element and the subreport are linked by name; WithoutParametersOrSubreport breaks the
    // link by renaming the subreport.
    element = new DragShape(ShapeKind::SubReport, "Lines", "", section);
    element->width = 300;
    element->height = 80;
    element->borderColor = *wxBLACK;
    section->shapes.push_back(element);
    subreport = new Quorvel("Lines");
    subreport->isSubreport = true;
    report->subReports.push_back(subreport);
    // These become the choices {?customer} and {@total}.
    report->parameters->Add("customer", "1", "");
    report->variables->Add("total", "return 5");
    // Two "orders.id" fields give a single choice, a field with no table gives {$code}, and a
    // table with no field gives none (see the label list in ParametersGetOneChoiceRowEach).
    AddDataField("orders", "id");
    AddDataField("orders", "id");
    AddDataField("", "code");
    AddDataField("orders", "");
  }

  // Adds a data-field shape with the given table and field to the Details section.
  void AddDataField(const wxString& table, const wxString& field) {
    auto* shape = new DragShape(ShapeKind::DataField, "f", "", section);
    shape->table = table;
    shape->tableField = field;
    section->shapes.push_back(shape);
  }

  QuorvelSection* section = nullptr;
  DragShape* element = nullptr;
  Quorvel* subreport = nullptr;
};

// Each subreport parameter gets an enum row named {?name}, placed between the "Connecting
// parameters" category and "Can grow".
TEST_F(SubreportPageTest, ParametersGetOneChoiceRowEach) {
  subreport->parameters->Add("id", "{??customer}", "");
  subreport->parameters->Add("sum", "{@@total}", "");
  subreport->parameters->Add("key", "{$orders.id}", "");
  subreport->parameters->Add("gone", "{??renamed}", "");
  inspector->ShowSubreportProperties(element);
  EXPECT_EQ(inspector->GetPageName(), "wxSubReport");
  EXPECT_EQ(inspector->GetCurrentElement(), element);
  const std::vector<Row> expected = {
      {"wxSubReport", "wxPropertyCategory", "null", false},
      {"Name", "wxStringProperty", "string", false},
      {"Position", "wxSizeProperty", "wxSize", false},
      {"Size", "wxSizeProperty", "wxSize", false},
      {"Border color", "wxColourProperty", "wxColour", false},
      {"Border width", "wxIntProperty", "long", false},
      {"Connecting parameters", "wxPropertyCategory", "null", false},
      {"{?id}", "wxEnumProperty", "long", false},
      {"{?sum}", "wxEnumProperty", "long", false},
      {"{?key}", "wxEnumProperty", "long", false},
      {"{?gone}", "wxEnumProperty", "long", false},
      {"Can grow", "wxBoolProperty", "bool", false},
  };
  EXPECT_EQ(Rows(), expected);
  const wxPGChoices& choices = Find("{?id}")->GetChoices();
  // Choice 0 is empty. After it come the report parameters, the variables, then the distinct data
  // fields in section order, and each choice's value equals its index.
  const char* labels[] = {"", "{?customer}", "{@total}", "{$orders.id}", "{$code}"};
  ASSERT_EQ(choices.GetCount(), std::size(labels));
  for (unsigned i = 0; i < choices.GetCount(); ++i) {
    EXPECT_EQ(choices.GetLabel(i), labels[i]);
    EXPECT_EQ(choices.GetValue(i), static_cast<int>(i));
  }
  EXPECT_EQ(Text("{?id}"), "{?customer}");
  EXPECT_EQ(Text("{?sum}"), "{@total}");
  EXPECT_EQ(Text("{?key}"), "{$orders.id}");
  // A stored link that is not among the choices shows as the empty choice, but its stored text is
  // kept, as the next line checks.
  EXPECT_EQ(Text("{?gone}"), "");
  EXPECT_EQ(subreport->parameters->GetValue(3), "{??renamed}");
  EXPECT_EQ(SizeFromVariant(Value("Size")), wxSize(300, 80));
}

// With no subreport parameters the page shows an Info row instead of enum rows. When no subreport
// has the element's name, the category stays empty and only "Can grow" follows it.
TEST_F(SubreportPageTest, WithoutParametersOrSubreport) {
  inspector->ShowSubreportProperties(element);
  ASSERT_NE(Find("Info"), nullptr);
  EXPECT_EQ(Text("Info"), "Add parameter to subreport");
  EXPECT_EQ(Find("Info")->GetHelpString(), "Add parameter to subreport");
  subreport->name = "Other";
  inspector->ShowSubreportProperties(element);
  const std::vector<Row> rows = Rows();
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[rows.size() - 2].name, "Connecting parameters");
  EXPECT_EQ(rows.back().name, "Can grow");
}

// Choosing a link stores its doubled-marker form as both value and current value. It drops only
// the subreport's prepared data and changes the parent's layout revision.
TEST_F(SubreportPageTest, ChosenLinksAreStoredInTheirSavedForm) {
  subreport->parameters->Add("id", "", "");
  // currentValues starts shorter than the parameter list, and the write grows it to one entry.
  subreport->parameters->currentValues.Clear();  // shorter list: lengthened on write
  inspector->ShowSubreportProperties(element);
  struct Case {
    long choice;
    const char* stored;
  };
  const Case cases[] = {{1, "{??customer}"}, {2, "{@@total}"}, {3, "{$orders.id}"}, {0, ""}};
  for (const Case& c : cases) {
    // Both reports are marked prepared before every change, so each pass shows which one loses its
    // data.
    MarkPrepared(subreport);
    MarkPrepared(report.get());
    const std::uint64_t layout = report->layoutRevision;
    ASSERT_TRUE(Change("{?id}", wxVariant(c.choice)));
    EXPECT_EQ(subreport->parameters->GetValue(0), c.stored);
    ASSERT_EQ(subreport->parameters->currentValues.size(), 1u);
    EXPECT_EQ(subreport->parameters->GetCurrentValue(0), c.stored);
    EXPECT_TRUE(DataDropped(subreport));
    EXPECT_EQ(report->dataValid, 1) << "the parent keeps its data";
    EXPECT_NE(report->layoutRevision, layout);
  }
  // One modification per case.
  EXPECT_EQ(host.modifiedCalls, 4);
}

// Renaming the element also renames the subreport it points to and refills the tree once. The
// other rows write position, size, border and growth straight to the element.
TEST_F(SubreportPageTest, RenamingTheElementRenamesItsSubreport) {
  inspector->ShowSubreportProperties(element);
  // "Details" is also the section's name; only another subreport's name counts as a clash.
  ASSERT_TRUE(Change("Name", wxVariant("Details")));
  EXPECT_EQ(element->name, "Details");
  EXPECT_EQ(subreport->name, "Details");
  EXPECT_EQ(host.treeFills, 1);
  ASSERT_TRUE(Change("Position", SizeToVariant(wxSize(7, 8))));
  EXPECT_EQ(element->x, 7);
  EXPECT_EQ(element->y, 8);
  ASSERT_TRUE(Change("Size", SizeToVariant(wxSize(90, 30))));
  EXPECT_EQ(element->width, 90);
  EXPECT_EQ(element->height, 30);
  SeenMessage seen;
  // A negative size component is refused with a message, and the height stays 30.
  wxTEST_DIALOG(Change("Size", SizeToVariant(wxSize(90, -1))), ExpectMessage(&seen));
  EXPECT_EQ(seen.message, "Width and height cannot be negative.");
  EXPECT_EQ(element->height, 30);
  ASSERT_TRUE(Change("Border width", wxVariant(3L)));
  EXPECT_EQ(element->borderWidth, 3);
  ASSERT_TRUE(Change("Can grow", wxVariant(true)));
  EXPECT_TRUE(element->canGrow);
  // The accepted edits are name, position, size, border width and can grow; the refused size adds
  // nothing.
  EXPECT_EQ(host.modifiedCalls, 5);
}

// A rename to another subreport's name is refused with the caption "Rename". It changes neither
// the element, either subreport nor the row.
TEST_F(SubreportPageTest, RenamingTheElementToAnotherSubreportsNameIsRefused) {
  auto* other = new Quorvel("Totals");
  other->isSubreport = true;
  report->subReports.push_back(other);
  inspector->ShowSubreportProperties(element);
  SeenMessage seen;
  wxTEST_DIALOG(Change("Name", wxVariant("Totals")), ExpectMessage(&seen));
  EXPECT_EQ(seen.message, "A subreport is already named \"Totals\".");
  EXPECT_EQ(seen.caption, "Rename");
  EXPECT_EQ(element->name, "Lines");
  EXPECT_EQ(subreport->name, "Lines");
  EXPECT_EQ(other->name, "Totals");
  EXPECT_EQ(Text("Name"), "Lines");
  EXPECT_EQ(host.modifiedCalls, 0);
  // Renaming to the current name is accepted and counted as a modification.
  ASSERT_TRUE(Change("Name", wxVariant("Lines"))) << "its own subreport's name is no clash";
  EXPECT_EQ(host.modifiedCalls, 1);
}

}  // namespace
}  // namespace inspectortest
